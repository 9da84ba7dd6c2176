// XboardProtocol: the commands of the XBoard front end and the sequencing of
// its searches (see xboard.h).
#include "protocol/xboard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/identity.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/move.h"
#include "eval/strength.h"
#include "log/logger.h"
#include "modes/perftreport.h"
#include "protocol/commandtext.h"
#include "protocol/console.h"
#include "protocol/guimoves.h"
#include "protocol/options.h"
#include "search/engine.h"
#include "search/tablebase.h"
#include "search/tables.h"

namespace {

constexpr int MovesPerControlAtStart = 40;

// The decimal number after the line's first blank (0 when there is none).
long numberAfterBlank(const char* line) {
    const char* blank = std::strchr(line, ' ');
    return blank == nullptr ? 0 : std::strtol(blank + 1, nullptr, 10);
}

// Reads an unsigned decimal number made of digits only; returns the position
// after it, or nullptr when the text does not start with a digit.
const char* readDigits(const char* text, unsigned& value) {
    if (*text < '0' || *text > '9') return nullptr;
    unsigned result = 0;
    while (*text >= '0' && *text <= '9') result = result * 10u + static_cast<unsigned>(*text++ - '0');
    value = result;
    return text;
}

// The predicted reply is announced and played only when it is a legal move
// of the position after the engine's move.
bool isLegalReply(Engine& engine, Move move) {
    MoveList list;
    const int count = generateLegalMoves(engine.board, list.moves, isInCheck(engine.board));
    for (int i = 0; i < count; ++i)
        if (list.moves[i].move == move) return true;
    return false;
}

// The wing of a castling move: the king castles towards its rook.
int castlingWing(Move move) { return fileOf(moveTo(move)) > fileOf(moveFrom(move)) ? KingSide : QueenSide; }

}  // namespace

// ---------------------------------------------------------------------------
// Helpers shared with the tests
// ---------------------------------------------------------------------------

int isMoveLine(const char* line) {
    const auto isFile = [](char c) { return c >= 'a' && c <= 'h'; };
    const auto isRank = [](char c) { return c >= '1' && c <= '8'; };
    // The checks stop at the first failing character, so a short line is
    // never read past its terminator.
    if (isFile(line[0]) && isRank(line[1]) && isFile(line[2]) && isRank(line[3])) return 1;
    return castlingLineWing(line) >= 0 ? 1 : 0;
}

int castlingLineWing(const char* line) {
    int wing = -1;
    const char* rest = line;
    if (std::strncmp(line, "O-O-O", 5) == 0) {
        wing = QueenSide;
        rest += 5;
    } else if (std::strncmp(line, "O-O", 3) == 0) {
        wing = KingSide;
        rest += 3;
    } else {
        return -1;
    }
    // GUIs that write castling in algebraic notation may add the sign.
    if (*rest == '+' || *rest == '#') ++rest;
    return *rest == '\0' ? wing : -1;
}

char* guiMoveText(Move move, int chess960, char* text) {
    if (chess960 && isCastle(move)) {
        std::snprintf(text, MoveTextSize, "%s", castlingWing(move) == KingSide ? "O-O" : "O-O-O");
        return text;
    }
    return moveToText(move, chess960, text);
}

int parseLevel(const char* text, int& movesPerControl, unsigned& baseMilliseconds, int& incrementMilliseconds) {
    unsigned moves = 0;
    char base[64] = {};
    float increment = 0.0f;
    const int fields = std::sscanf(text, "%u %63s %f", &moves, base, &increment);
    if (fields < 2 || text[0] < '0' || text[0] > '9') return 0;
    if (fields < 3) increment = 0.0f;

    // Base time: minutes, or minutes and seconds around a colon.
    unsigned minutes = 0;
    unsigned seconds = 0;
    const char* rest = readDigits(base, minutes);
    if (rest == nullptr) return 0;
    if (*rest == ':') {
        rest = readDigits(rest + 1, seconds);
        if (rest == nullptr) return 0;
    }
    if (*rest != '\0') return 0;

    movesPerControl = static_cast<int>(moves);
    baseMilliseconds = (minutes * 60u + seconds) * 1000u;
    // A negative, absurd or not-a-number increment must not overflow the
    // conversion: keep it between none and a day per move.
    if (!(increment >= 0.0f)) increment = 0.0f;
    if (increment > 86400.0f) increment = 86400.0f;
    incrementMilliseconds = static_cast<int>(1000.0f * increment);
    return 1;
}

// ---------------------------------------------------------------------------
// Handler
// ---------------------------------------------------------------------------

XboardProtocol::XboardProtocol(Engine* engineRef, EngineSettings* settingsRef)
    : ProtocolHandler(engineRef, settingsRef), deferred(XboardDeferredCapacity, XboardDeferredBytes) {
    output.bind(engine, this, settings);
}

void XboardProtocol::attach() {
    output.bind(engine, this, settings);
    attachEngineOutput(engine, &output);
}

int XboardProtocol::handleLine(const char* line) {
    ++callDepth;
    int result = 1;
    if (!engine->searching || equals(line, "quit")) {
        result = dispatch(line);
    } else if (mustWaitForSearch(line) || searchEndsForKeptLines) {
        // Handled once the search has returned, in the order received.
        deferLine(line);
        searchEndsForKeptLines = true;
        stopSearch(1);
    } else if (appliesAfterSearch(line) || (deferred.count() > 0 && followsKeptLines(line))) {
        // Limits, the thread count and the table size change what the
        // next search does; the running one keeps what it started with.
        // An analysis is restarted so that the change applies to it at
        // once. Clocks and pings behind such a line wait with it, so that
        // they are handled in their order.
        deferLine(line);
        if (session.infiniteSearch && session.analyzeMode) {
            stopSearch(1);
            requestSearch(XboardAnalysisSearch);
        }
    } else {
        result = dispatch(line);
    }
    // Only the outermost call runs queued work: by then every search and
    // handler call above it has returned, so the stack stays flat.
    if (callDepth == 1 && result != 0) result = runPendingWork();
    --callDepth;
    return result;
}

int XboardProtocol::dispatch(const char* line) {
    if (isMoveLine(line)) {
        opponentMove(line);
    } else if (startsWith(line, "time ")) {
        setClock(line, 1);
    } else if (startsWith(line, "otim ")) {
        setClock(line, 0);
    } else if (equals(line, "go")) {
        go();
    } else if (equals(line, "quit")) {
        return quit();
    } else if (equals(line, "xboard")) {
        startProtocol();
    } else if (equals(line, "undo")) {
        undo();
    } else if (equals(line, "remove")) {
        remove();
    } else if (equals(line, "force")) {
        force();
    } else if (equals(line, "result") || equals(line, "exit")) {
        endSearchOrAnalysis();
    } else if (equals(line, "analyze")) {
        analyze();
    } else if (startsWith(line, "setboard ")) {
        setBoard(line);
    } else if (equals(line, "?")) {
        moveNow();
    } else if (equals(line, "new")) {
        newGame();
    } else if (equals(line, "easy")) {
        easy();
    } else if (equals(line, "hard")) {
        hard();
    } else if (equals(line, "post")) {
        output.postThinking = 1;
    } else if (equals(line, "nopost")) {
        output.postThinking = 0;
    } else if (startsWith(line, "accepted ")) {
        // Answer to our features: nothing to do.
    } else if (startsWith(line, "protover ")) {
        protover(line);
    } else if (startsWith(line, "ping ")) {
        ping(line);
    } else if (startsWith(line, "variant ")) {
        variant(line);
    } else if (startsWith(line, "st ")) {
        const auto micros = static_cast<int32_t>(static_cast<uint32_t>(numberAfterBlank(line)) * 1000000u);
        SearchLimits limits = engine->limits();
        limits.searchMode = ModeMoveTime;
        limits.moveTime = micros < 0 ? 0 : micros;
        engine->setLimits(limits);
    } else if (startsWith(line, "sd ")) {
        const long depth = numberAfterBlank(line);
        SearchLimits limits = engine->limits();
        limits.searchMode = ModeFixedDepth;
        limits.depthLimit = depth < 1 ? 1 : depth > MaxIteration ? MaxIteration : static_cast<int>(depth);
        engine->setLimits(limits);
    } else if (startsWith(line, "level ")) {
        level(line);
    } else if (equals(line, "#") || equals(line, ".") || equals(line, "computer")) {
        // Ignored.
    } else if (equals(line, "printBoard")) {
        printBoard(engine->board);
    } else if (startsWith(line, "eval")) {
        const int score = engine->evaluator.evaluateLazy(engine->board, -MateScore, MateScore);
        sendToGui("eval = %.2f", score * 0.01);
    } else if (startsWith(line, "printHashKey")) {
        sendToGui("%016llx", static_cast<unsigned long long>(engine->board.key));
    } else if (startsWith(line, "printFEN")) {
        char fen[FenBufferSize];
        positionToFen(*engine, fen);
        sendLine(fen);
    } else if (startsWith(line, "perftd ")) {
        perftDetailed(engine->perftTester, static_cast<int>(numberAfterBlank(line)));
    } else if (startsWith(line, "perft ")) {
        perft(engine->perftTester, static_cast<int>(numberAfterBlank(line)));
    } else if (startsWith(line, "divide ")) {
        divide(engine->perftTester, static_cast<int>(numberAfterBlank(line)));
    } else if (startsWith(line, "option ")) {
        option(line);
    } else if (startsWith(line, "cores ")) {
        setNumberOption("Threads", line);
    } else if (startsWith(line, "memory ")) {
        setNumberOption("Hash", line);
    } else if (startsWith(line, "egtpath ")) {
        egtPath(line);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Sequencing: queued searches and lines kept while a search stops
// ---------------------------------------------------------------------------

void XboardProtocol::requestSearch(int kind) { pendingSearch = kind; }

int XboardProtocol::runPendingWork() {
    while (!settings->quitRequested) {
        if (deferred.count() > 0) {
            std::string line;
            deferred.pop(line);
            if (cancelsPendingSearch(line.c_str())) cancelPendingSearch();
            if (dispatch(line.c_str()) == 0) {
                deferred.clear();
                return 0;
            }
            continue;
        }
        // Every kept line has been handled.
        searchEndsForKeptLines = false;
        if (pendingSearch == XboardNoSearch) break;
        const int kind = pendingSearch;
        pendingSearch = XboardNoSearch;
        runSearch(kind);
    }
    return 1;
}

void XboardProtocol::runSearch(int kind) {
    SearchLimits limits = engine->limits();
    if (kind == XboardAnalysisSearch) {
        session.infiniteSearch = 1;
        limits.searchMode = ModeInfinite;
    } else {
        // Every search of a game budgets for the moves left in the current
        // time control, also the ones that start from a ponder guess. The
        // engine plays the side to move at the root of every search of the
        // game: a reply to the opponent's move, a go, and a ponder search
        // (which starts with the guessed reply on the board, the engine to
        // move).
        limits.movesToGo = session.movesLeft;
        const int engineColour = engine->board.sideToMove;
        limits.clock[engineColour] = session.ownClock;
        limits.clock[flipColor(engineColour)] = session.opponentClock;
    }
    engine->setLimits(limits);
    engine->think(kind == XboardPonderSearch ? 1 : 0);
    // The search reports its end exactly when the position had a legal move.
    const bool reported = engine->rootMoveCount > 0;
    if (reported) finishSearch(engine->stopReason);
    // The move (if any) has gone out: pings that came during the search are
    // answered now, also when it ended without a move.
    answerHeldPings();
    if (session.restoreModePending) {
        session.restoreModePending = 0;
        setSearchMode(session.modeBeforeAnalysis);
    }
    if (kind == XboardPonderSearch && !reported) {
        // The guessed reply leaves the engine without a move (mate or
        // stalemate): take the guess back and wait for the real reply.
        engine->cancelPonder();
        engine->takeBackGameMove();
    }
}

void XboardProtocol::cancelPendingSearch() {
    if (pendingSearch == XboardPonderSearch) {
        // The guessed reply was played for that search: take it back.
        engine->takeBackGameMove();
        session.ponderSearch = 0;
    }
    pendingSearch = XboardNoSearch;
}

// A line that changes the position or starts a search of its own makes a
// search asked for before it void.
int XboardProtocol::cancelsPendingSearch(const char* line) const {
    return isMoveLine(line) || equals(line, "undo") || equals(line, "remove") || startsWith(line, "setboard ") ||
           startsWith(line, "variant ") || equals(line, "go") || equals(line, "analyze") ||
           equals(line, "xboard") || equals(line, "new");
}

// The opponent's move is tested against the ponder guess.
int XboardProtocol::ponderTestApplies() const {
    return session.ponderOption && session.ponderSearch && session.expectedMove != 0 && !session.analyzeMode;
}

// Commands that change the board, the game record or the tables, or start a
// search: they must wait until the running search has returned.
int XboardProtocol::mustWaitForSearch(const char* line) const {
    if (isMoveLine(line))
        // A move during a ponder search is the ponder test of opponentMove.
        return !ponderTestApplies();
    return equals(line, "undo") || equals(line, "remove") || startsWith(line, "setboard ") ||
           startsWith(line, "variant ") || equals(line, "go") || equals(line, "analyze") ||
           equals(line, "xboard") || startsWith(line, "perft ") || startsWith(line, "perftd ") ||
           startsWith(line, "divide ");
}

// Commands that change what the next search does without touching the
// position: during a search they are kept until it has returned.
int XboardProtocol::appliesAfterSearch(const char* line) const {
    return startsWith(line, "sd ") || startsWith(line, "st ") || startsWith(line, "level ") ||
           startsWith(line, "cores ") || startsWith(line, "memory ") || startsWith(line, "egtpath ");
}

int XboardProtocol::followsKeptLines(const char* line) const {
    return startsWith(line, "ping ") || startsWith(line, "time ") || startsWith(line, "otim ");
}

void XboardProtocol::deferLine(const char* line) {
    if (!deferred.push(line))
        logger.logWrite(LogError, "xboard: too many commands during a search, '%.200s' dropped", line);
}

// Stops a running search. A ponder search ends with reason 2, so that the
// guessed reply is taken back; otherwise "move now" ends with reason 1 (the
// best move is played) and an abort with 3 (nothing is played or sent).
void XboardProtocol::stopSearch(int abort) {
    if (!engine->searching || engine->stopReason != StopNone) return;
    if (abort && !engine->pondering)
        engine->abortSearch();
    else
        engine->requestStop();
}

// The search mode alone (st, sd, level and analysis change it).
void XboardProtocol::setSearchMode(int mode) {
    SearchLimits limits = engine->limits();
    limits.searchMode = mode;
    engine->setLimits(limits);
}

void XboardProtocol::setMovesToGo(int moves) {
    SearchLimits limits = engine->limits();
    limits.movesToGo = moves;
    engine->setLimits(limits);
}

void XboardProtocol::answerHeldPings() {
    for (int i = 0; i < session.heldPingCount; ++i) sendToGui("pong %d", static_cast<int>(session.heldPings[i]));
    session.heldPingCount = 0;
}

void XboardProtocol::finishSearch(int stopReason) {
    const int keptMove = session.opponentMoveKept;
    session.opponentMoveKept = 0;

    // 1. Aborted: nothing was played, so nothing is announced.
    if (stopReason == StopAborted) {
        if (session.newGamePending) {
            session.newGamePending = 0;
            resetGame();
        } else if (session.infiniteSearch) {
            session.infiniteSearch = 0;  // end of analysis
        }
        return;
    }

    // 2. A ponder search was stopped and has taken its guess back. When the
    //    opponent's real move stopped it, that move is played now and
    //    answered; otherwise (stopped by a command, or it ended by itself)
    //    the engine waits for the opponent's move.
    if (stopReason == StopPondering) {
        if (!keptMove) {
            if (!session.ponderOption) session.ponderSearch = 0;
            return;
        }
        if (applyMoveText(*engine, session.opponentMoveText)) {
            session.ponderSearch = 0;
            if (!session.forceMode) requestSearch(XboardNormalSearch);
        }
        return;
    }

    // An analysis search that ended by itself or by "move now" has played
    // nothing on the board: no move, no hint.
    if (session.infiniteSearch) {
        session.infiniteSearch = 0;
        return;
    }

    // 3. The engine's move.
    char moveText[MoveTextSize];
    guiMoveText(engine->lastMove, engine->board.chess960, moveText);
    session.expectedMove = session.ponderOption ? engine->ponderMove : 0;
    if (session.expectedMove != 0 && !isLegalReply(*engine, session.expectedMove)) session.expectedMove = 0;
    if (stopReason <= StopNormal && session.movesPerControl != 0) {
        // Time-control countdown: a new control starts after the last move.
        if (session.movesLeft == 1)
            session.movesLeft = session.movesPerControl;
        else
            --session.movesLeft;
    }
    sendToGui("move %s", moveText);

    // 4. Hint and ponder search on the predicted reply.
    if (session.ponderOption) {
        session.ponderSearch = 0;
        if (session.expectedMove != 0) {
            char hintText[MoveTextSize];
            guiMoveText(session.expectedMove, engine->board.chess960, hintText);
            sendToGui("Hint: %s", hintText);
            if (applyMoveText(*engine, hintText)) {
                session.ponderSearch = 1;
                requestSearch(XboardPonderSearch);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

void XboardProtocol::resetGame() {
    engine->newGame();
    // Every game is standard chess until a variant command says otherwise.
    engine->setChess960(0);
    session.ownClock = static_cast<float>(engine->initialClock);
    session.opponentClock = session.ownClock;
    session.infiniteSearch = 0;
    session.movesLeft = MovesPerControlAtStart;
    session.movesPerControl = MovesPerControlAtStart;
    session.movesReceived = 0;
    session.clockStarted = 0;
    setMovesToGo(MovesPerControlAtStart);
    session.opponentMoveKept = 0;
    session.analyzeMode = 0;
    session.restoreModePending = 0;
    pendingSearch = XboardNoSearch;
}

void XboardProtocol::startProtocol() {
    // 1. Tables and a fresh game, forty moves per control until a level
    //    command says otherwise.
    initTables(*engine, settings->Hash);
    resetGame();

    // 2. Opening book.
    if (settings->Book == 1 && !engine->loadBook(settings->BookFile)) settings->Book = 0;

    // 3. Strength limitation, search switches and move overhead from the
    //    configuration.
    applyConfiguredOptions(*this);

    // 4. Not in force mode: the engine answers when it is on move.
    session.forceMode = 0;
}

void XboardProtocol::opponentMove(const char* line) {
    ++session.movesReceived;
    const Move expected = session.expectedMove;

    if (ponderTestApplies()) {
        // The engine is pondering, or has pondered, on the expected reply.
        // It counts as played when squares and promotion piece agree, or
        // when both castle on the same wing.
        char expectedText[MoveTextSize];
        moveToText(expected, engine->board.chess960, expectedText);
        const bool promotes = expectedText[4] != '\0';
        const bool predicted = (std::strncmp(line, expectedText, 4) == 0 &&
                                (!promotes || (std::strlen(line) == 5 && line[4] == expectedText[4]))) ||
                               (isCastle(expected) && castlingLineWing(line) == castlingWing(expected));
        if (predicted) {
            if (engine->searching) {
                // The ponder search goes on as the real search; its limits
                // apply from now on, measured from its start.
                session.ponderSearch = 0;
                engine->ponderHit();
            } else if (applyMoveText(*engine, line)) {
                session.ponderSearch = 1;
                requestSearch(XboardNormalSearch);
            }
            return;
        }
        // Another reply: it is played once the ponder search has taken the
        // guess back (reportBestMove with reason 2). At most 7 characters
        // are kept; a move text longer than that is not five characters
        // long, so its first four characters are all that count anyway.
        std::snprintf(session.opponentMoveText, sizeof session.opponentMoveText, "%s", line);
        if (engine->searching) {
            session.opponentMoveKept = 1;
            engine->requestStop();
        } else if (applyMoveText(*engine, line)) {
            session.ponderSearch = 0;
            requestSearch(XboardNormalSearch);
        }
        return;
    }

    if (!applyMoveText(*engine, line)) return;  // "Illegal move: ..." has gone out
    if (session.analyzeMode) {
        requestSearch(XboardAnalysisSearch);
        return;
    }
    if (countLegalMoves(engine->board) == 0) return;  // mate or stalemate: no answer
    if (session.forceMode) return;
    setMovesToGo(session.movesLeft);
    requestSearch(XboardNormalSearch);
}

void XboardProtocol::setClock(const char* line, int own) {
    // Centiseconds to milliseconds in 32-bit arithmetic.
    const auto centis = static_cast<int32_t>(static_cast<uint32_t>(numberAfterBlank(line)) * 10u);
    const float milliseconds = static_cast<float>(centis);
    // Which colour the engine plays is known only when its search starts:
    // the GUI sends the clocks before the opponent's move, but also in force
    // mode before a go with the engine to move.
    if (own)
        session.ownClock = milliseconds;
    else
        session.opponentClock = milliseconds;
}

void XboardProtocol::go() {
    // 1. The first go of a game: moves already played count against the
    //    current time control.
    if (!session.clockStarted) {
        session.clockStarted = 1;
        if (session.movesLeft != 0) {
            session.movesLeft -= session.movesReceived / 2;
            setMovesToGo(session.movesLeft);
        }
    }
    // 2., 3.
    session.forceMode = 0;
    requestSearch(XboardNormalSearch);
}

int XboardProtocol::quit() {
    engine->setPonderAllowed(0);
    session.ponderOption = 0;
    engine->abortSearch();
    pendingSearch = XboardNoSearch;
    return 0;
}

void XboardProtocol::undo() {
    engine->takeBackGameMove();
    if (session.analyzeMode) requestSearch(XboardAnalysisSearch);
}

// The user takes back a move of the game: the engine's last move and the
// user's move before it. A prediction made after them belongs to no
// position any more.
void XboardProtocol::remove() {
    engine->takeBackGameMove();
    engine->takeBackGameMove();
    session.ponderSearch = 0;
    session.expectedMove = 0;
    if (session.analyzeMode) requestSearch(XboardAnalysisSearch);
}

void XboardProtocol::force() {
    session.forceMode = 1;
    // No thinking and no prediction in force mode: a search of a game move
    // ends without a move, a ponder search takes its guess back, and the
    // moves that follow are recorded as they come.
    if (engine->searching && !session.infiniteSearch) stopSearch(1);
    session.ponderSearch = 0;
    session.expectedMove = 0;
}

// Analysis mode ends; the search mode it replaced comes back once no
// search runs any more (the running one ends as an analysis).
void XboardProtocol::leaveAnalysis() {
    if (!session.analyzeMode) return;
    session.analyzeMode = 0;
    if (engine->searching)
        session.restoreModePending = 1;
    else
        setSearchMode(session.modeBeforeAnalysis);
}

void XboardProtocol::endSearchOrAnalysis() {
    leaveAnalysis();
    if (engine->searching) {
        if (engine->pondering) {
            // The game is over: the ponder search ends and its guess is
            // taken back; nothing is played afterwards.
            session.ponderSearch = 0;
            session.expectedMove = 0;
            stopSearch(1);
        } else if (engine->stopReason == StopNone) {
            engine->abortSearch();
        }
    } else {
        session.infiniteSearch = 0;
    }
}

void XboardProtocol::analyze() {
    if (!session.analyzeMode) {
        session.analyzeMode = 1;
        if (!session.restoreModePending) session.modeBeforeAnalysis = engine->searchMode;
        session.restoreModePending = 0;
    }
    // The prediction of a game played before belongs to no position now.
    session.ponderSearch = 0;
    session.expectedMove = 0;
    session.infiniteSearch = 1;
    setSearchMode(ModeInfinite);
    requestSearch(XboardAnalysisSearch);
}

// A rejected position leaves the board as it was (the FEN reader checks
// everything before it changes the board); the GUI is told and the session
// goes on.
void XboardProtocol::setBoard(const char* line) {
    const char* fen = std::strchr(line, ' ') + 1;
    if (!setPositionFromFen(*engine, fen)) {
        logger.logWrite(LogError, "xboard: setboard position rejected, position kept: '%s'", fen);
        sendLine("tellusererror Illegal position");
    }
    if (session.analyzeMode) requestSearch(XboardAnalysisSearch);
}

void XboardProtocol::moveNow() { engine->requestStop(); }

void XboardProtocol::newGame() {
    session.ponderOption = 0;
    engine->setPonderAllowed(0);
    session.expectedMove = 0;
    if (engine->searching) {
        engine->abortSearch();
        session.newGamePending = 1;
        session.analyzeMode = 0;
        session.restoreModePending = 0;
        session.opponentMoveKept = 0;
    } else {
        resetGame();
    }
    session.forceMode = 0;
}

// Pondering off: a ponder search ends (and takes its guess back); the
// engine's own search goes on.
void XboardProtocol::easy() {
    if (engine->searching && engine->pondering) engine->requestStop();
    session.ponderOption = 0;
    session.expectedMove = 0;
}

void XboardProtocol::hard() {
    engine->setPonderAllowed(1);
    session.ponderOption = 1;
}

void XboardProtocol::protover(const char* line) {
    session.protocolVersion = static_cast<int>(numberAfterBlank(line));
    char name[ValueBufferSize];
    std::snprintf(name, sizeof name, "feature myname=\"%s %s %s\"", EngineName, EngineVersion,
                  settings->buildText);
    sendLine(name);
    sendLine("feature setboard=1");
    sendLine("feature analyze=1");
    sendLine("feature ping=1");
    sendLine("feature draw=0");
    sendLine("feature sigint=0");
    sendLine("feature sigterm=0");
    sendLine("feature colors=0");
    sendLine("feature variants=\"normal,fischerandom\"");
    sendXboardOptionFeatures(*settings);
    sendLine("feature smp=1");
    sendLine("feature memory=1");
    if (tablebasesBuiltIn()) sendLine("feature egt=\"syzygy\"");
    sendLine("feature done=1");
}

// "pong" confirms that everything sent before the ping has been handled.
// During the engine's own search that includes the move it is thinking on,
// so the answer waits for the move; while pondering or analysing no move is
// due and it goes out at once.
void XboardProtocol::ping(const char* line) {
    const long number = numberAfterBlank(line);
    const bool ownSearch = engine->searching && !engine->pondering && !session.infiniteSearch;
    if (!ownSearch) {
        sendToGui("pong %d", static_cast<int>(number));
        return;
    }
    if (session.heldPingCount == XboardHeldPingCapacity) {
        // The GUI waits for its latest ping: keep that one.
        logger.logWrite(LogWarning, "xboard: too many pings during a search, pong %d dropped",
                        static_cast<int>(session.heldPings[session.heldPingCount - 1]));
        --session.heldPingCount;
    }
    session.heldPings[session.heldPingCount++] = number;
}

// The GUI sends the variant after new (which starts standard chess) and
// before the position and the first move.
void XboardProtocol::variant(const char* line) {
    const char* name = line + std::strlen("variant ");
    if (equals(name, "fischerandom"))
        engine->setChess960(1);
    else if (equals(name, "normal"))
        engine->setChess960(0);
    else
        sendToGui("Error (unsupported variant): %s", name);
}

void XboardProtocol::level(const char* line) {
    int moves = 0;
    unsigned baseMilliseconds = 0;
    int incrementMilliseconds = 0;
    if (!parseLevel(std::strchr(line, ' ') + 1, moves, baseMilliseconds, incrementMilliseconds)) {
        logger.logWrite(LogWarning, "xboard: time control not understood, kept: '%s'", line);
        return;
    }
    session.movesPerControl = moves;
    session.movesLeft = moves;
    // Both players start the control with the base time, until time and
    // otim tell otherwise.
    session.ownClock = static_cast<float>(baseMilliseconds);
    session.opponentClock = session.ownClock;
    SearchLimits limits = engine->limits();
    limits.movesToGo = moves;
    limits.searchMode = ModeClock;
    limits.increment[Black] = incrementMilliseconds;
    limits.increment[White] = incrementMilliseconds;
    engine->setLimits(limits);
}

// option NAME[=VALUE], for the options offered in the features.
void XboardProtocol::option(const char* line) {
    const char* name = line + std::strlen("option ");
    const char* equalsSign = std::strchr(name, '=');
    const std::size_t length =
        equalsSign != nullptr ? static_cast<std::size_t>(equalsSign - name) : std::strlen(name);
    const EngineOption* found = findOption(name, length);
    if (found == nullptr || !found->offeredToXboard) {
        logger.logWrite(LogWarning, "xboard: no option named '%.*s'", static_cast<int>(length), name);
        return;
    }
    if (equalsSign == nullptr && found->kind != OptionKind::Button) return;
    const char* value = equalsSign != nullptr ? equalsSign + 1 : "";
    if (found->kind == OptionKind::Check) value = equals(value, "1") ? "true" : "false";
    setOption(*this, *found, value);
}

// egtpath syzygy PATH: the folders of the Syzygy tables (the SyzygyPath
// option); other kinds of tables are not known here.
void XboardProtocol::egtPath(const char* line) {
    const char* kind = line + std::strlen("egtpath ");
    const EngineOption* found = findOption("SyzygyPath", std::strlen("SyzygyPath"));
    if (!startsWith(kind, "syzygy ") || found == nullptr) {
        logger.logWrite(LogWarning, "xboard: tablebases not known here: '%s'", line);
        return;
    }
    setOption(*this, *found, kind + std::strlen("syzygy "));
}

// cores N and memory N: the number after the command sets the option.
void XboardProtocol::setNumberOption(const char* optionName, const char* line) {
    const EngineOption* found = findOption(optionName, std::strlen(optionName));
    const char* blank = std::strchr(line, ' ');
    if (found != nullptr && blank != nullptr) setOption(*this, *found, blank + 1);
}

void XboardProtocol::reportOption(const char* text) { sendToGui("telluser %s", text); }
