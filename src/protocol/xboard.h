// The XBoard (WinBoard) front end: XboardProtocol reads the GUI's commands
// and keeps the game itself (the GUI sends the opponent's moves one by one),
// XboardOutput writes the engine's moves, hints and thinking lines.
//
// Searches never nest: a search that a command or the end of another search
// asks for (the reply to a move, the ponder search after a hint, the restart
// of an analysis) is queued and run by the outermost handleLine call once
// everything above it has returned. Commands that would change the position
// or start a search while one runs are kept, the search is stopped, and they
// are handled in their order after it has returned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/types.h"
#include "protocol/handler.h"
#include "protocol/linequeue.h"
#include "protocol/output.h"
#include "protocol/settings.h"

class Engine;
struct EngineSettings;

class XboardOutput : public EngineOutput {
public:
    // Thinking lines are sent (post) or not (nopost).
    int postThinking = 1;

    void reportBestMove(int stopReason) override;
    void reportPv(int depth, int score, const Move* pv, int pvLength, uint64_t nodes, double elapsedMicros,
                  unsigned selDepth, int bound) override;
    void reportMultiPv(int index, int depth, int score, const Move* pv, int pvLength, uint64_t nodes,
                       double elapsedMicros, unsigned selDepth, int bound) override;
    void reportHashFull(int permille) override;
    void reportDepth(int depth) override;
    bool inputWaiting() override;
    void pollInput() override;
    void reportCurrentMove(Move move, int moveNumber) override;
    void reportRootScore(int score) override;
    void reportString(const char* text) override;
};

// Kinds of search the front end runs.
enum XboardSearchKind : int {
    XboardNoSearch = 0,
    XboardNormalSearch = 1,    // the engine's own move
    XboardPonderSearch = 2,    // on the predicted reply, already on the board
    XboardAnalysisSearch = 3,  // infinite search of analyze mode
};

// Lines kept while a search is being stopped: at most this many, of at
// most XboardDeferredBytes characters in all.
inline constexpr int XboardDeferredCapacity = 16;
inline constexpr size_t XboardDeferredBytes = 2 * static_cast<size_t>(InputLineLimit);

// Pings held until the engine's move has gone out.
inline constexpr int XboardHeldPingCapacity = 16;

// Thinking-line scores at least this large in magnitude are mates:
// XboardMateScore + N is mate in N moves, its negative being mated in N.
inline constexpr int XboardMateScore = 100000;

// The state of one XBoard session: the game as the front end keeps it
// between commands (the GUI sends the opponent's moves one by one).
struct XboardSessionState {
    int protocolVersion = 0;  // number given by protover
    int forceMode = 0;        // moves are recorded without answering
    int clockStarted = 0;     // the first go after a new game was seen
    int movesReceived = 0;    // move lines received since the last new game
    int movesLeft = 0;        // moves left before the next time control
    int movesPerControl = 0;  // moves per time control (level)
    // The clocks as the GUI gives them, in milliseconds: "time" is always
    // the engine's and "otim" the opponent's, whichever side is to move when
    // they arrive. They become the Engine's clocks by colour when a search
    // of the game starts (see runSearch).
    float ownClock = 0.0f;
    float opponentClock = 0.0f;

    // ---- Pondering ----
    int ponderOption = 0;           // the GUI allows pondering (hard/easy)
    int ponderSearch = 0;           // the current or last search is a ponder search
    Move expectedMove = 0;          // the opponent's reply the last move predicted
    char opponentMoveText[8] = {};  // the opponent's move when it missed the ponder guess
    int opponentMoveKept = 0;       // opponentMoveText waits to be played after the ponder search

    // ---- Analysis and searches ended from outside ----
    int infiniteSearch = 0;      // the current or last search is an analysis search
    int analyzeMode = 0;         // between analyze and exit/result/new
    int modeBeforeAnalysis = 2;  // search mode restored when analysis ends
    int restoreModePending = 0;  // restore it once the running search has returned
    int newGamePending = 0;      // new came during a search: reset when it returns
    int heldPingCount = 0;       // pings that arrived during the engine's own search
    long heldPings[XboardHeldPingCapacity] = {};
};

class XboardProtocol : public ProtocolHandler {
public:
    XboardProtocol(Engine* engine, EngineSettings* settings);
    ~XboardProtocol() override = default;

    void attach() override;
    // Returns 0 for quit, else 1.
    int handleLine(const char* line) override;
    // "telluser" with the text.
    void reportOption(const char* text) override;

    XboardOutput output;
    XboardSessionState session;

    // ---- Sequencing of searches ----
    int pendingSearch = XboardNoSearch;
    int callDepth = 0;   // nesting of handleLine (1 = from the command loop)
    LineQueue deferred;  // lines that wait for the running search
    // A kept line has stopped the running search: every line after it is
    // kept too, so that all run in their order once it has returned.
    bool searchEndsForKeptLines = false;

    // Asks for a search; it starts once the current call stack has unwound.
    void requestSearch(int kind);

    // The reset of a new game (Engine, analysis flag, move counters).
    void resetGame();

    // The end of a search that had a legal move, with the Engine's stop
    // reason: the move, the hint and the ponder search that follow it.
    void finishSearch(int stopReason);

private:
    int dispatch(const char* line);
    int runPendingWork();
    void runSearch(int kind);
    void cancelPendingSearch();
    int mustWaitForSearch(const char* line) const;
    int appliesAfterSearch(const char* line) const;
    int followsKeptLines(const char* line) const;
    int cancelsPendingSearch(const char* line) const;
    int ponderTestApplies() const;
    void leaveAnalysis();
    void deferLine(const char* line);
    void stopSearch(int abort);
    void setSearchMode(int mode);
    void setMovesToGo(int moves);
    void answerHeldPings();

    // Commands.
    void startProtocol();
    void opponentMove(const char* line);
    void setClock(const char* line, int ownClock);
    void go();
    int quit();
    void undo();
    void remove();
    void force();
    void endSearchOrAnalysis();
    void analyze();
    void setBoard(const char* line);
    void moveNow();
    void newGame();
    void easy();
    void hard();
    void protover(const char* line);
    void ping(const char* line);
    void variant(const char* line);
    void level(const char* line);
    void option(const char* line);
    void setNumberOption(const char* optionName, const char* line);
};

// ---- Helpers shared with the tests ----

// 1 when the first four characters are file, rank, file, rank (a..h, 1..8),
// or the line is castling notation (see castlingLineWing).
int isMoveLine(const char* line);

// The wing a castling line names: "O-O" (KingSide) or "O-O-O" (QueenSide),
// alone or with the check or mate sign of algebraic notation ("O-O+",
// "O-O-O#"); -1 for any other line.
int castlingLineWing(const char* line);

// The text of the engine's own moves: the coordinate form, except that in
// Chess960 castling is written "O-O" or "O-O-O", the form XBoard GUIs use
// for it there. Writes into text (at least MoveTextSize bytes), returns it.
char* guiMoveText(Move move, int chess960, char* text);

// The score of a thinking line: centipawns, mates as XboardMateScore plus
// the moves to mate (negative when the engine is being mated).
int thinkingScore(int score);

// The time control of a level command: moves per control, base time in
// milliseconds, increment in milliseconds. Returns 0 (fields untouched)
// when the moves or the base time ("m", "m:s") do not parse.
int parseLevel(const char* text, int& movesPerControl, unsigned& baseMilliseconds, int& incrementMilliseconds);

// The thinking line "depth score centiseconds nodes pv" (LineBufferSize bytes).
void formatThinkingLine(char* out, int depth, int score, const Move* pv, int pvLength, uint64_t nodes,
                        double elapsedMicros, int chess960);
