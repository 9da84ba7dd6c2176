// The UCI front end: UciProtocol reads the GUI's commands, UciOutput writes
// the search's reports as UCI "info" and "bestmove" lines.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "protocol/handler.h"
#include "protocol/linequeue.h"
#include "protocol/output.h"
#include "protocol/settings.h"

class Engine;
struct SearchLimits;

// Longest bestmove line ("bestmove e7e8q ponder e2e1q" and its terminator).
inline constexpr int BestMoveTextSize = 32;

class UciOutput : public EngineOutput {
public:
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

// The state of one UCI session, kept by its handler from command to command.
struct UciSessionState {
    int ponderOption = 0;    // the GUI allows pondering (option Ponder)
    int ponderSearch = 0;    // the current or last search is a ponder search
    int infiniteSearch = 0;  // the current or last search has no limits (analysis)
    int newGamePending = 0;  // ucinewgame came during a search: reset when it returns
    Move expectedMove = 0;   // the reply the last bestmove predicted
    // The last position command was not applied whole (too long, no room
    // while a search ran, a rejected FEN or an illegal move): go answers
    // "bestmove 0000" until a position is read.
    bool positionLost = false;

    // ---- The current search ----
    // The GUI ended the running search (stop, quit, ucinewgame, or a command
    // that had to wait for the search).
    int stopRequested = 0;
    // A ponder or infinite search ended on its own. UCI lets the engine name
    // its move only after "ponderhit" or "stop", so the lines are kept until
    // then: heldStopText answers "stop", heldHitText answers "ponderhit".
    int resultHeld = 0;
    char heldStopText[BestMoveTextSize] = {};
    char heldHitText[BestMoveTextSize] = {};
};

class UciProtocol : public ProtocolHandler {
public:
    UciProtocol(Engine* engine, EngineSettings* settings);
    ~UciProtocol() override = default;

    void attach() override;
    int handleLine(const char* line) override;
    void rejectLongLine(const char* start) override;
    void reportOption(const char* text) override;
    void setPonderOption(int on) override;

    UciOutput output;
    UciSessionState session;

private:
    // Commands that must not run while a search uses the board and the
    // tables wait here until the search has returned (in arrival order).
    static constexpr int DeferredCapacity = 8;
    static constexpr size_t DeferredBytes = 2 * static_cast<size_t>(InputLineLimit);
    LineQueue deferred;

    int handleGo(const char* line);
    void handlePosition(const char* line);
    void handlePonderHit();
    int handleQuit();
    void handleIdentification();
    void handleNewGame();
    void handleStop();
    void handlePerft(const char* line, int kind);
    void handleSetOption(const char* line);
    void handleEval();
    void handlePrintHashKey();
    void handlePrintFen();
    void addSearchMove(SearchLimits& limits, const char* word);

    // Runs one search with think, answers it (finishSearch, or the null
    // move when there was no legal move), then carries out the commands that
    // waited for it.
    void runSearch(int ponder);
    // The end of a search that had a legal move, with the Engine's stop reason.
    void finishSearch(int stopReason);
    void runDeferred();
    // Keeps a command for after the search; with stopFirst the search is
    // asked to end now, as "stop" would.
    void defer(const char* line, bool stopFirst);
    void requestStop();
    // Sends a held result as the answer to "stop" and forgets it.
    void releaseHeldResult();
};

// ---- Texts of the info and bestmove lines (also used by the tests) ----

// Score kind and value: "mate" with moves to mate (negative when the side to
// move is mated) for mate scores, else "cp" with the centipawn score.
const char* uciScoreKind(int score);
int uciScoreValue(int score);
// "" for an exact score, "upperbound " for bound 1, "lowerbound " for bound 2.
const char* uciBoundText(int bound);
// One info line of a finished iteration into out (LineBufferSize bytes);
// multiPvIndex 0 gives the single-line form without "multipv".
void formatUciInfo(char* out, int multiPvIndex, int depth, int score, const Move* pv, int pvLength, uint64_t nodes,
                   double elapsedMicros, unsigned selDepth, int bound, int chess960);
// "bestmove <move>" and, when ponder is not the null move, " ponder <move>";
// the null move is written 0000. out holds BestMoveTextSize bytes.
void formatBestMove(char* out, Move best, Move ponder, int chess960);
