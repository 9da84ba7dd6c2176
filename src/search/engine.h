// The Engine: the one long-lived object that thinks. It owns the board, the
// game record, the repetition key history, every search table, the hash
// tables and the opening book, so a search never allocates.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "board/board.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/perft.h"
#include "board/types.h"
#include "book/book.h"
#include "eval/evaluator.h"
#include "eval/pawns.h"
#include "search/movepicker.h"
#include "search/output.h"
#include "search/score.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/tt.h"

// Search depth is counted in quarter plies.
constexpr int OnePly = 4;

// Ply indices run 0..127; no node is entered beyond MaxSearchPly.
constexpr int MaxPly = 128;
constexpr int MaxSearchPly = 126;
constexpr int MaxPvLength = 127;
constexpr int MaxIteration = 127;

static_assert(TablebaseWinScore - MaxPly > TablebaseWinBound, "a table win at any ply stays inside the band");

// Draw score by colour to move (both 0).
inline constexpr int DrawScore[2] = {0, 0};

// Keys of earlier positions kept for repetition detection.
constexpr int KeyHistorySize = 1024;

constexpr int MaxPvLines = 32;
constexpr int InitialGameRecordCapacity = 512;

// Search modes.
constexpr int ModeFixedDepth = 0;
constexpr int ModeNodeLimit = 1;
constexpr int ModeMoveTime = 2;
constexpr int ModeClock = 3;
constexpr int ModeInfinite = 4;

// Stop reasons.
constexpr int StopNone = 0;       // running
constexpr int StopNormal = 1;     // limit reached, stop command or normal end
constexpr int StopPondering = 2;  // stopped while pondering
constexpr int StopAborted = 3;    // quit or new game during a search

// One principal variation with its score and depth.
struct PvLine {
    int32_t previousScore = 0;  // score of the line at the previous iteration
    int32_t score = 0;
    int32_t depth = 0;  // iteration that produced the line
    int32_t length = 0;
    Move line[MaxPly] = {};
};

// Calls of poll between two looks at the clock and standard input. A look
// costs about a microsecond; 4096 nodes are under a millisecond in the fast
// builds and still a few milliseconds in the sanitizer build or on a slow
// machine, so a stop or a spent budget is noticed before the clock flags.
constexpr uint32_t DefaultPollInterval = 4096;

// Milliseconds the GUI, an adapter or the network add to every move between
// the engine's answer and the clock's stop. On the clock the budget never
// plans past half the remaining time less this overhead, so a low clock is
// spent slowly instead of being drained by latency to a loss on time; the
// time shares assume the default, and a larger overhead is charged for
// every move the budget plans ahead.
constexpr int DefaultMoveOverhead = 20;
constexpr int MaxMoveOverhead = 5000;

// What the next search may spend and search. A front end reads the current
// limits, changes what its command says and hands them back with setLimits;
// fields a command does not mention keep their values.
struct SearchLimits {
    int32_t searchMode = ModeMoveTime;
    int32_t depthLimit = 0;
    uint64_t nodeLimit = 0;
    int32_t moveTime = 0;  // microseconds
    int32_t movesToGo = 0;
    int32_t increment[2] = {0, 0};  // milliseconds, by colour
    float clock[2] = {0.0f, 0.0f};  // milliseconds, by colour
    int32_t mateLimit = 0;          // stop once a mate in this many moves is proven (0: no)
    int32_t searchMoveCount = 0;    // when nonzero, only these root moves are searched
    Move searchMoves[MaxMoves] = {};
};

class Engine {
public:
    Engine();
    virtual ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- Position and evaluation ----
    Board board{};
    Evaluator evaluator{};

    // ---- Search tables ----
    Move killers[MaxPly][2] = {};
    HistoryTable history = {};
    TranspositionTable tt{};
    PawnHashTable pawnHash{};
    int32_t keyHistoryCount = 0;
    uint64_t keyHistory[KeyHistorySize] = {};
    MovePicker pickers[MaxPly + 1];  // one per ply; the last holds the root list
    int32_t pvLength[MaxPly] = {};
    Move pv[MaxPly][MaxPly] = {};

    // Makes a pseudo-legal move inside the search. When it leaves the own
    // king attacked it is taken back at once and 0 is returned; otherwise the
    // key of the position before it is recorded for repetition tests, the
    // node is counted and 1 is returned. The per-side make and unmake bodies
    // are inlined here (the hottest calls of the search); like the null
    // move they assert the board's invariants in builds with assertions,
    // so every position the search visits is checked there.
    int makeSearchMove(Move move, UndoInfo& undo) {
        if (!makeLegalMove(board, move, undo)) return 0;
        // The usual append is done here; pushKey makes room in a full history.
        if (keyHistoryCount < KeyHistorySize)
            keyHistory[keyHistoryCount++] = undo.key;
        else
            pushKey(undo.key);
        ++nodes;
        return 1;
    }
    void unmakeSearchMove(Move move, const UndoInfo& undo) {
        unmakeLegalMove(board, move, undo);
        popKey();
    }

    // ---- Game record ----
    UndoInfo* gameRecord = nullptr;
    OpeningBook book{};
    int32_t gameRecordCount = 0;
    int32_t gameRecordCapacity = 0;

    // ---- Search state and results ----
    int32_t rootMoveCount = 0;
    int32_t searching = 0;
    int32_t stopReason = StopNone;
    int32_t rootReply = 0;
    Move lastMove = 0;
    int32_t multiPv = 1;
    int32_t pvLineCount = 0;
    int32_t excludedCount = 0;
    Move excludedMoves[MaxPvLines] = {};
    PvLine pvLines[MaxPvLines];
    // The move the last search chose in the position it searched (0 when
    // it had none), whatever became of the board afterwards.
    Move resultMove = 0;
    // The last search stopped because it proved the mate mateLimit asked for.
    int32_t mateFound = 0;

    // ---- Limits and time control (written by the front ends) ----
    int32_t ponderEnabled = 0;
    int32_t pondering = 0;
    Move ponderMove = 0;
    int32_t searchMode = ModeMoveTime;
    uint32_t timeBudget = 20;
    int64_t searchStart[2] = {0, 0};  // wall clock seconds, microseconds
    uint32_t pollInterval = DefaultPollInterval;
    uint32_t pollCounter = 0;
    int32_t hashMegabytes = 32;
    int32_t moveTime = 5000000;
    uint64_t nodeLimit = 2000000;
    int32_t movesToGo = 40;
    int32_t increment[2] = {0, 0};  // milliseconds, by colour
    uint64_t nodes = 0;
    int32_t searchCount = 0;
    int32_t depthLimit = 0;
    int32_t initialClock = 0;
    int32_t completedDepth = 0;
    int32_t selDepth = 0;
    int32_t reportingCurrentMove = 0;
    uint8_t useNullMove = 1;
    uint8_t useLmr = 1;
    float clock[2] = {0.0f, 0.0f};               // milliseconds, by colour
    int32_t moveOverhead = DefaultMoveOverhead;  // milliseconds, 0..MaxMoveOverhead
    // Stop once a mate in at most this many moves is proven (0: no such stop).
    int32_t mateLimit = 0;
    // When nonzero, only these root moves are searched.
    int32_t searchMoveCount = 0;
    Move searchMoves[MaxMoves] = {};
    uint8_t testSuiteRunning = 0;

    // ---- Endgame tablebases ----
    // Probed in the tree from this remaining depth (plies) on, in positions
    // of at most tbProbeLimit pieces; the fifty-move rule turns cursed wins
    // and blessed losses into draws when tbFiftyMoveRule is set.
    int32_t tbProbeDepth = 1;
    int32_t tbProbeLimit = 7;
    uint8_t tbFiftyMoveRule = 1;
    // Most pieces of a position probed in this search: the smaller of the
    // loaded tables' and tbProbeLimit, 0 when nothing is probed. Set when a
    // search starts.
    int32_t tbPieces = 0;
    // Successful probes of this search by this thread.
    uint64_t tbHits = 0;
    // The root moves were ranked from the tables; rootTbScore is then the
    // tables' value of the root (see tablebaseScore at ply 0).
    int32_t rootTbRanked = 0;
    int32_t rootTbScore = 0;

    uint8_t useBook = 1;
    int32_t bookDepth = 0;
    EngineOutput* output = nullptr;  // never null: the own NullOutput by default
    PerftTester perftTester{};

    NullOutput nullOutput{};

    // ---- Commands: the only way a front end steers a search ----
    // (commands.cpp). A running search reads the flags they set at its next
    // poll; the rest applies to the next search.

    // The limits in force, and new ones for the next search.
    SearchLimits limits() const;
    void setLimits(const SearchLimits& limits);

    // Ends the running search at its next poll with its best move (a ponder
    // search instead takes its guess back). Does nothing when no search runs
    // or a stop is already on its way.
    void requestStop();
    // Ends the running search without a move: nothing is played or reported
    // as a move (quit, a new game).
    void abortSearch();
    // The opponent played the ponder move: the ponder search goes on as the
    // real search, its limits measured from its start, checked at once.
    void ponderHit();
    // A ponder search that ended without a move leaves the Engine pondering
    // no more.
    void cancelPonder();
    // Whether the GUI allows pondering; forbidding it also forgets any
    // ponder state.
    void setPonderAllowed(int allowed);

    // Search options; a running EPD suite also reports every failed
    // aspiration window.
    void setMultiPv(int lines);
    void setMoveOverhead(int milliseconds);
    void setNullMovePruning(int on);
    void setLateMoveReduction(int on);
    void setTestSuiteRunning(int on);
    // Tablebase options: the depth (plies) from which the tree probes, the
    // most pieces probed, whether the fifty-move rule counts.
    void setTablebaseProbeDepth(int plies);
    void setTablebaseProbeLimit(int pieces);
    void setTablebaseFiftyMoveRule(int on);
    // Loads the tables of a path list (see loadTablebases); only while no
    // search runs, as every command that waits for the search's end.
    TablebaseLoad loadTablebasePath(const char* path);

    // The position: the start position with an empty game record, or the
    // game record alone emptied (the board kept); Chess960 castling rules.
    void setStartPosition();
    void clearGameRecord();
    void setChess960(int on);

    // Hash and book: empties the transposition table; reallocates it with
    // the largest size up to `megabytes` that memory allows (returned); turns
    // the book off and frees it.
    void clearHash();
    int resizeHash(int megabytes);
    void disableBook();

    // The front end's output; every report of the search goes there.
    void attachOutput(EngineOutput* newOutput);

    // Threads of the search, 1..MaxSearchThreads, the Engine's own included;
    // the helpers are started here, once, and reused by every search. A
    // request outside the range is taken as its nearer end. Returns the
    // number in force afterwards, always threadCount(): the request when
    // every helper started, fewer (at least 1) when memory or the system
    // refused one; the helpers started are kept and the log says how many
    // threads are in force. Never fails otherwise.
    // A search with limited strength uses only the Engine's own thread.
    int setThreads(int count);
    int threadCount() const { return helpers ? helpers->count() + 1 : 1; }

    // ---- Game control ----

    // Builds the tables and (re)allocates the hash tables; see eval/init.h.
    void initTables(int hashMegabytes);

    // Reset for a new game: limits, clocks, record, tables, start position.
    void newGame();

    // Frees the hash tables and clears the ponder state and the board.
    void releaseTables();

    // One complete search of the position on the board; plays the move
    // (except after analysis or pondering) and reports it. Returns 1.
    int think(int ponder);

    // Called before every child node: enforces limits and reads input.
    // Returns 1 to go on, 0 to stop. The common path (a counter increment
    // and compare, and the node limit, tested here so that it stops the
    // search exactly) is inline since it runs at every node; once per
    // pollInterval calls pollClockAndInput looks at the clock and input.
    int poll() {
        ++pollCounter;
        if (pollCounter < pollInterval) {
            if (pondering) return 1;
            if (searchMode == ModeNodeLimit && nodes >= nodeLimit) {
                stopReason = StopNormal;
                return 0;
            }
            return 1;
        }
        return pollClockAndInput();
    }
    int pollClockAndInput();

    // ---- Opening book ----

    // Loads the book file, a Vexlor or a Polyglot book (useBook on,
    // bookDepth back to its value after a load, the choice of moves
    // reseeded). Returns the book's load result.
    int loadBook(const char* fileName);

    // The book move for the board, 0 for none: only while useBook is set and
    // the game record is shorter than bookDepth.
    Move probeBook();

    // ---- Time control ----

    // Sets timeBudget for the search about to start (see timecontrol.cpp).
    void computeTimeBudget();

    // Highest iteration of the search: depthLimit in mode 0, else 127.
    int iterationLimit() const;

    // Microseconds since searchStart.
    double elapsedMicroseconds() const;

    // Nodes of this search: the Engine's own and, when the helpers search
    // beside it, theirs as last published. A node limit counts the Engine's
    // own alone.
    uint64_t searchedNodes() const { return helpersInSearch ? nodes + helpers->nodes() : nodes; }
    // Tablebase hits of this search, the helpers' as last published included.
    uint64_t searchedTbHits() const { return helpersInSearch ? tbHits + helpers->tbHits() : tbHits; }

    // Sets searchStart to the wall clock.
    void startClock();

    // ---- Key history (repetition detection) ----

    // Appends a key. When the array is full the oldest keys are discarded,
    // so the newest entries (all a repetition test can reach) stay valid.
    void pushKey(uint64_t key);
    void popKey() {
        if (keyHistoryCount > 0) --keyHistoryCount;
    }

    // ---- Game record ----

    // Makes sure a record slot exists at gameRecordCount, doubling the
    // capacity when full. Returns 0 (record unchanged) when memory is short.
    int reserveGameRecord();

    // Plays a move on the board as a game move: pushes the key, makes it,
    // stores its UndoInfo. Refuses (returns 0, nothing changed) the null
    // move, a move that leaves the own king attacked, or any move when the
    // record cannot grow. Any other move must be pseudo-legal.
    int playGameMove(Move move);

    // Takes back the last game move; lastMove becomes the move before it
    // (0 if none). Returns 0 when the record is empty.
    int takeBackGameMove();

    // ---- Search (alphabeta.cpp, quiesce.cpp, think.cpp) ----

    int alphaBeta(int alpha, int beta, int depth, int ply, int nullAllowed, int pvNode, int inCheck);
    int alphaBetaChild(int alpha, int beta, int depth, int ply, int nullAllowed, int pvNode, int inCheck);
    int quiesce(int alpha, int beta, int qDepth, int ply, int pvNode, int inCheck);
    int quiesceChild(int alpha, int beta, int qDepth, int ply, int pvNode, int inCheck);

    // The line at `ply` becomes `move` followed by the line of ply + 1.
    void updatePv(int ply, Move move) {
        pv[ply][0] = move;
        const int childLength = pvLength[ply + 1];
        const int copied = childLength < MaxPvLength - 1 ? childLength : MaxPvLength - 1;
        for (int j = 0; j < copied; ++j) pv[ply][j + 1] = pv[ply + 1][j];
        pvLength[ply] = copied + 1;
    }

    // Killer and history update after a quiet move's beta cutoff.
    void recordCutoff(Move move, int ply, int depthPlies, int colour);

    // The position repeats one seen within the half-move clock: keys of the
    // same side to move, from four plies back (the nearest a position can
    // recur). Inline, since every node asks.
    bool isRepetition() const {
        const int clockPlies = board.halfMoveClock;
        if (clockPlies < 4) return false;
        const int n = keyHistoryCount;
        const int oldest = n - 1 - clockPlies > 0 ? n - 1 - clockPlies : 0;
        for (int i = n - 4; i >= oldest; i -= 2)
            if (keyHistory[i] == board.key) return true;
        return false;
    }

    // ---- A helper thread's Engine (threads.cpp) ----

    // Makes this Engine a helper: its own pawn hash, no output, stopped by
    // `stop`, keeping ahead of the main search's `mainSearchIteration`,
    // publishing its node count in `published`. Returns 0 when the pawn
    // hash cannot be allocated.
    int becomeHelper(const std::atomic<bool>* stop, const std::atomic<int>* mainSearchIteration,
                     std::atomic<uint64_t>* published, std::atomic<uint64_t>* publishedTbHits);
    // Takes the main search's root: board, key history, ordered root moves,
    // search switches and the shared table; fresh ordering tables and lines.
    void copyRootFrom(const Engine& main);
    // Iterative deepening on the root, `lead` iterations ahead of the main
    // search, until stopped; one line, no reports, no time control.
    void searchAsHelper(int lead);

    // Neither side has a pawn and the material adds up to 325 or less.
    bool isInsufficientMaterial() const {
        return (board.pieceBB[White][Pawn] | board.pieceBB[Black][Pawn]) == 0 &&
               board.material[White] + board.material[Black] <= 325;
    }

private:
    // Helper threads of the search (null with one thread), and for a helper
    // Engine the flag that stops it and where its node count goes.
    std::unique_ptr<HelperThreads> helpers;
    const std::atomic<bool>* helperStop = nullptr;
    const std::atomic<int>* mainIteration = nullptr;
    std::atomic<uint64_t>* helperNodes = nullptr;
    std::atomic<uint64_t>* helperTbHits = nullptr;
    int helperIteration = 0;
    bool helpersInSearch = false;       // the helpers were started for this search
    bool clearHashAfterSearch = false;  // a Clear Hash that came during a threaded search
    void startHelpers();
    void stopHelpers();

    // Root search helpers (think.cpp).
    void restrictRootMoves();
    void rankRootByTablebases();
    int reportedScore(int score) const;
    int reportedBound(int score, int bound) const;
    int playBookMove();
    void prepareIterations();
    int searchLine(int iteration, int line, int inCheck, double& elapsed);
    void checkIterationStops(int iteration, int lastScore, double elapsed);
    Move bestLineToFront();
    void orderRootMoves();
    int searchRootWindow(int iteration, int low, int high, int inCheck);
    void sortPvLines();
    void reportLines(int bound, double elapsed);
    void reportExact(int score, int line, double elapsed);
    void finish(Move bestMove);
};

// Sets the Engine's position from a FEN: as setBoardFromFen on its board, and
// on success also empties the game record and the key history and forgets
// the last move. Returns 1 on success, 0 (board unchanged) otherwise.
int setPositionFromFen(Engine& engine, const char* fen);

// Writes the Engine's position as FEN into buffer (FenBufferSize bytes); the
// last field is the game record's length. Returns 1.
int positionToFen(const Engine& engine, char* buffer);
