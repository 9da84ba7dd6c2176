// UciProtocol: the commands of a UCI GUI, plus a few testing commands
// (perft, divide, board, evaluation, hash key and FEN printing).
#include "protocol/uci.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/identity.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "eval/strength.h"
#include "log/logger.h"
#include "modes/perftreport.h"
#include "protocol/commandtext.h"
#include "protocol/console.h"
#include "protocol/guimoves.h"
#include "protocol/options.h"
#include "search/engine.h"

namespace {

// The commands, in the order a line is tested against them.
enum class UciCommand {
    Go,             // begins with "go "
    IsReady,        // "isready"
    Position,       // begins with "position "
    PonderHit,      // "ponderhit"
    Quit,           // "quit"
    Uci,            // "uci"
    NewGame,        // "ucinewgame"
    Stop,           // "stop"
    PerftDetailed,  // begins with "perftd"
    Perft,          // begins with "perft"
    Divide,         // begins with "divide"
    Debug,          // begins with "debug "
    SetOption,      // begins with "setoption "
    PrintBoard,     // begins with "printBoard"
    Eval,           // begins with "eval"
    PrintHashKey,   // begins with "printHashKey"
    PrintFen,       // begins with "printFEN"
    Unknown,
};

// The text starts with this whole word (followed by a blank or the end).
bool wordIs(const char* text, const char* word) {
    const size_t length = std::strlen(word);
    return std::strncmp(text, word, length) == 0 && (text[length] == ' ' || text[length] == '\0');
}

UciCommand classify(const char* line) {
    if (startsWith(line, "go ") || equals(line, "go")) return UciCommand::Go;
    if (equals(line, "isready")) return UciCommand::IsReady;
    if (startsWith(line, "position ")) return UciCommand::Position;
    if (equals(line, "ponderhit")) return UciCommand::PonderHit;
    if (equals(line, "quit")) return UciCommand::Quit;
    if (equals(line, "uci")) return UciCommand::Uci;
    if (equals(line, "ucinewgame")) return UciCommand::NewGame;
    if (equals(line, "stop")) return UciCommand::Stop;
    if (startsWith(line, "perftd")) return UciCommand::PerftDetailed;
    if (startsWith(line, "perft")) return UciCommand::Perft;
    if (startsWith(line, "divide")) return UciCommand::Divide;
    if (startsWith(line, "debug ")) return UciCommand::Debug;
    if (startsWith(line, "setoption ")) return UciCommand::SetOption;
    if (startsWith(line, "printBoard")) return UciCommand::PrintBoard;
    if (startsWith(line, "eval")) return UciCommand::Eval;
    if (startsWith(line, "printHashKey")) return UciCommand::PrintHashKey;
    if (startsWith(line, "printFEN")) return UciCommand::PrintFen;
    return UciCommand::Unknown;
}

int readInt(const char* text) { return clampToInt(readInt64(text)); }

int clampInt(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// The word at text (up to the next blank or the end, at most 255
// characters) as a number; returns where the word ends.
const char* readValueWord(const char* text, int64_t& value) {
    char word[ValueBufferSize];
    size_t length = 0;
    while (text[length] != '\0' && text[length] != ' ') ++length;
    const size_t kept = length < sizeof word - 1 ? length : sizeof word - 1;
    std::memcpy(word, text, kept);
    word[kept] = '\0';
    value = readInt64(word);
    return text + length;
}

// Commands that change the position or the tables, start a search or run a
// long computation on the board: while a search runs they wait for its end.
// The first group also ends the running search (a GUI that sends a new
// position or search has no use for the old one).
bool waitsForSearch(UciCommand command) {
    switch (command) {
    case UciCommand::Go:
    case UciCommand::Position:
    case UciCommand::Uci:
    case UciCommand::PerftDetailed:
    case UciCommand::Perft:
    case UciCommand::Divide:
    case UciCommand::SetOption:
    case UciCommand::PrintBoard:
    case UciCommand::Eval:
    case UciCommand::PrintHashKey:
    case UciCommand::PrintFen: return true;
    default: return false;
    }
}

bool endsSearch(UciCommand command) {
    return command == UciCommand::Go || command == UciCommand::Position || command == UciCommand::Uci;
}

}  // namespace

UciProtocol::UciProtocol(Engine* engineRef, EngineSettings* settingsRef)
    : ProtocolHandler(engineRef, settingsRef), deferred(DeferredCapacity, DeferredBytes) {
    output.bind(engine, this, settings);
}

void UciProtocol::attach() {
    output.bind(engine, this, settings);
    attachEngineOutput(engine, &output);
}

int UciProtocol::handleLine(const char* line) {
    const UciCommand command = classify(line);
    if (engine->searching && waitsForSearch(command)) {
        defer(line, endsSearch(command));
        return 1;
    }

    switch (command) {
    case UciCommand::Go: return handleGo(line);
    case UciCommand::IsReady: sendLine("readyok"); return 1;
    case UciCommand::Position: handlePosition(line); return 1;
    case UciCommand::PonderHit: handlePonderHit(); return 1;
    case UciCommand::Quit: return handleQuit();
    case UciCommand::Uci: handleIdentification(); return 1;
    case UciCommand::NewGame: handleNewGame(); return 1;
    case UciCommand::Stop: handleStop(); return 1;
    case UciCommand::PerftDetailed: handlePerft(line, 0); return 1;
    case UciCommand::Perft: handlePerft(line, 1); return 1;
    case UciCommand::Divide: handlePerft(line, 2); return 1;
    case UciCommand::Debug: return 1;
    case UciCommand::SetOption: handleSetOption(line); return 1;
    case UciCommand::PrintBoard: printBoard(engine->board); return 1;
    case UciCommand::Eval: handleEval(); return 1;
    case UciCommand::PrintHashKey: handlePrintHashKey(); return 1;
    case UciCommand::PrintFen: handlePrintFen(); return 1;
    case UciCommand::Unknown: return 1;
    }
    return 1;
}

// go: limits from the words after "go", then one search. The last keyword
// that sets a mode decides it; without one the search runs until "stop".
// Every go states its whole search: no mode, increment, mate limit or move
// list of an earlier go stays in force. Clock times not mentioned keep
// their values.
int UciProtocol::handleGo(const char* line) {
    Engine& e = *engine;
    releaseHeldResult();
    if (session.positionLost) {
        // The GUI's last position was not read whole: searching what the
        // board holds could answer for another position or the wrong side.
        sendLine("info string error: the last position command could not be read whole; no search");
        sendLine("bestmove 0000");
        return 1;
    }
    session.ponderSearch = 0;
    SearchLimits limits = e.limits();
    limits.searchMode = ModeInfinite;
    limits.movesToGo = 0;
    limits.increment[White] = limits.increment[Black] = 0;
    limits.mateLimit = 0;
    limits.searchMoveCount = 0;

    static constexpr const char* ValueKeywords[] = {"wtime ",     "btime ", "winc ",  "binc ", "movetime ",
                                                    "movestogo ", "depth ", "nodes ", "mate "};
    constexpr int ValueKeywordCount = sizeof ValueKeywords / sizeof ValueKeywords[0];
    const char* p = line + 2;
    bool readingMoves = false;
    while (*p != '\0') {
        while (*p == ' ') ++p;
        if (*p == '\0') break;

        int keyword = -1;
        for (int k = 0; k < ValueKeywordCount && keyword < 0; ++k)
            if (startsWith(p, ValueKeywords[k])) keyword = k;
        const bool isPonder = wordIs(p, "ponder");
        const bool isInfinite = wordIs(p, "infinite");
        const bool isSearchMoves = wordIs(p, "searchmoves");
        if (keyword >= 0 || isPonder || isInfinite || isSearchMoves) readingMoves = isSearchMoves;

        if (keyword < 0) {
            if (isPonder) {
                session.ponderSearch = 1;
            } else if (isInfinite) {
                limits.searchMode = ModeInfinite;
            } else if (readingMoves && !isSearchMoves) {
                addSearchMove(limits, p);
            }
            // A word without a value: go on after it.
            while (*p != '\0' && *p != ' ') ++p;
            continue;
        }

        int64_t value = 0;
        p = readValueWord(p + std::strlen(ValueKeywords[keyword]), value);
        if (*p == ' ') ++p;
        switch (keyword) {
        case 0:
            limits.clock[White] = static_cast<float>(clampToInt(value));
            limits.searchMode = ModeClock;
            break;
        case 1:
            limits.clock[Black] = static_cast<float>(clampToInt(value));
            limits.searchMode = ModeClock;
            break;
        case 2: limits.increment[White] = clampToInt(value); break;
        case 3: limits.increment[Black] = clampToInt(value); break;
        case 4: {
            // Microseconds; a time beyond the 32-bit range is capped
            // rather than wrapped into a negative (instant) one.
            const int64_t micros = value > INT_MAX / 1000 ? INT_MAX : value * 1000;
            limits.moveTime = micros < 0 ? 0 : static_cast<int>(micros);
            limits.searchMode = ModeMoveTime;
            break;
        }
        case 5:
            // A negative count means nothing sensible; sudden death.
            limits.movesToGo = value < 0 ? 0 : clampToInt(value);
            limits.searchMode = ModeClock;
            break;
        case 6:
            limits.searchMode = ModeFixedDepth;
            limits.depthLimit = clampInt(clampToInt(value), 1, MaxIteration);
            break;
        case 7:
            limits.searchMode = ModeNodeLimit;
            limits.nodeLimit = value < 0 ? 0 : static_cast<uint64_t>(value);
            break;
        case 8:
            // Mate in at most this many moves; the search otherwise
            // runs as without limits.
            limits.mateLimit = clampInt(clampToInt(value), 1, MaxIteration);
            break;
        default: break;
        }
    }
    e.setLimits(limits);
    session.infiniteSearch = e.searchMode == ModeInfinite ? 1 : 0;

    runSearch(session.ponderSearch);
    return 1;
}

// One word after "searchmoves": a legal move of the position in coordinate
// text is added to the root moves to search; anything else is ignored.
void UciProtocol::addSearchMove(SearchLimits& limits, const char* word) {
    Engine& e = *engine;
    size_t length = 0;
    while (word[length] != '\0' && word[length] != ' ') ++length;
    MoveList legal;
    const int count = generateLegalMoves(e.board, legal.moves, isInCheck(e.board));
    for (int k = 0; k < count; ++k) {
        char text[MoveTextSize];
        moveToText(legal.moves[k].move, e.board.chess960, text);
        if (std::strlen(text) == length && std::strncmp(text, word, length) == 0) {
            if (limits.searchMoveCount < MaxMoves)
                limits.searchMoves[limits.searchMoveCount++] = legal.moves[k].move;
            return;
        }
    }
    logger.logWrite(LogWarning, "searchmoves: '%.*s' is not a legal move here, ignored", static_cast<int>(length),
                    word);
}

// A line too long to read reaches the GUI as an error; when it was a new
// position, no search may run on the old one until a position is read.
void UciProtocol::rejectLongLine(const char* start) {
    sendToGui("info string error: input line longer than %d characters ignored", settings->lineBufferCapacity - 1);
    if (startsWith(start, "position")) session.positionLost = true;
}

// position: the start position or a FEN, then the moves after "moves ".
void UciProtocol::handlePosition(const char* line) {
    Engine& e = *engine;
    releaseHeldResult();
    const char* text = std::strchr(line, ' ') + 1;

    if (startsWith(text, "startpos")) {
        e.setStartPosition();
        session.positionLost = false;
        if (startsWith(text, "startpos moves "))
            session.positionLost = !applyMoveList(e, text + std::strlen("startpos moves "));
        return;
    }
    if (!startsWith(text, "fen ")) return;

    const char* fenStart = text + 4;
    const char* moves = std::strstr(fenStart, "moves ");
    char fen[ValueBufferSize];
    size_t fenLength = moves != nullptr ? static_cast<size_t>(moves - fenStart) : std::strlen(fenStart);
    if (fenLength > sizeof fen - 1) fenLength = sizeof fen - 1;
    std::memcpy(fen, fenStart, fenLength);
    fen[fenLength] = '\0';

    // A rejected FEN leaves the previous position and plays none of the
    // moves; either way the board is not the GUI's position, so no search
    // runs on it until a position is read whole.
    if (!setPositionFromFen(e, fen)) {
        session.positionLost = true;
        return;
    }
    session.positionLost = moves != nullptr && !applyMoveList(e, moves + std::strlen("moves "));
}

// ponderhit: the ponder search becomes a normal timed search from now on.
// Without a running search it answers with a ponder result that was kept.
void UciProtocol::handlePonderHit() {
    Engine& e = *engine;
    if (e.searching) {
        e.ponderHit();
        return;
    }
    if (session.resultHeld) {
        session.ponderSearch = 1;
        session.resultHeld = 0;
        sendLine(session.heldHitText);
    }
}

int UciProtocol::handleQuit() {
    session.ponderOption = 0;
    session.expectedMove = NullMove;
    session.resultHeld = 0;
    if (engine->searching) {
        session.stopRequested = 1;
        engine->abortSearch();
    }
    deferred.clear();
    return 0;
}

// uci: identification and options, then the tables for the configured hash
// size, a new game, the book when it is switched on, and the other
// configured values.
void UciProtocol::handleIdentification() {
    Engine& e = *engine;
    EngineSettings& s = *settings;
    releaseHeldResult();
    sendToGui("id name %s %s %s", EngineName, EngineVersion, s.buildText);
    sendToGui("id author %s", EngineAuthor);
    sendUciOptions(s);

    e.initTables(s.Hash);
    e.newGame();
    session.infiniteSearch = 0;
    if (s.Book == 1) loadConfiguredBook(*this, false);
    // The defaults just listed are the values in force until changed.
    applyConfiguredOptions(*this);
    sendLine("uciok");
}

// ucinewgame: during a search the search is aborted and the reset happens
// when it reports its end; otherwise at once.
void UciProtocol::handleNewGame() {
    Engine& e = *engine;
    session.expectedMove = NullMove;
    session.resultHeld = 0;
    if (e.searching) {
        session.stopRequested = 1;
        e.abortSearch();
        session.newGamePending = 1;
        return;
    }
    e.newGame();
    session.infiniteSearch = 0;
}

// stop: the running search ends at its next poll and names its move. With
// no search running only a kept ponder or analysis result is answered; a
// search is never started without a go.
void UciProtocol::handleStop() {
    if (engine->searching) {
        requestStop();
        return;
    }
    if (session.resultHeld) {
        session.ponderSearch = 1;
        releaseHeldResult();
    }
}

void UciProtocol::handlePerft(const char* line, int kind) {
    const char* blank = std::strchr(line, ' ');
    if (blank == nullptr) return;
    const int depth = readInt(blank + 1);
    PerftTester& tester = engine->perftTester;
    if (kind == 0)
        perftDetailed(tester, depth);
    else if (kind == 1)
        perft(tester, depth);
    else
        divide(tester, depth);
}

// setoption name <name> [value <value>]: the name is everything up to
// " value " (or the end of the line), the value everything after it, blanks
// included. Names the engine does not have are ignored.
void UciProtocol::handleSetOption(const char* line) {
    const char* text = std::strchr(line, ' ') + 1;
    if (!startsWith(text, "name ")) return;
    const char* name = text + 5;
    const char* valueMark = std::strstr(name, " value ");
    const std::size_t nameLength =
        valueMark != nullptr ? static_cast<std::size_t>(valueMark - name) : std::strlen(name);
    const EngineOption* option = findOption(name, nameLength);
    if (option == nullptr) {
        logger.logWrite(LogWarning, "setoption: no option named '%.*s'", static_cast<int>(nameLength), name);
        return;
    }
    // Every kind but a button needs a value.
    if (valueMark == nullptr && option->kind != OptionKind::Button) return;
    setOption(*this, *option, valueMark != nullptr ? valueMark + 7 : "");
}

void UciProtocol::handleEval() {
    const int score = engine->evaluator.evaluateLazy(engine->board, -MateScore, MateScore);
    sendToGui("eval = %.2f", score * 0.01);
}

void UciProtocol::handlePrintHashKey() {
    sendToGui("%016llx", static_cast<unsigned long long>(engine->board.key));
}

void UciProtocol::handlePrintFen() {
    char fen[FenBufferSize];
    positionToFen(*engine, fen);
    sendLine(fen);
}

void UciProtocol::reportOption(const char* text) { sendToGui("info string %s", text); }

void UciProtocol::setPonderOption(int on) {
    engine->setPonderAllowed(on);
    session.ponderOption = on ? 1 : 0;
}

void UciProtocol::runSearch(int ponder) {
    Engine& e = *engine;
    session.stopRequested = 0;
    session.resultHeld = 0;
    const int ponderWanted = ponder;

    e.think(ponder);

    // The search reports its end exactly when the position had a legal move.
    if (e.rootMoveCount > 0) {
        finishSearch(e.stopReason);
    } else {
        // No legal move: the GUI still gets its answer, the null move, at
        // the time it would get a real one.
        char text[BestMoveTextSize];
        formatBestMove(text, NullMove, NullMove, e.board.chess960);
        if ((ponderWanted || e.searchMode == ModeInfinite) && !session.stopRequested) {
            session.resultHeld = 1;
            std::memcpy(session.heldStopText, text, sizeof text);
            std::memcpy(session.heldHitText, text, sizeof text);
        } else {
            sendLine(text);
        }
    }
    runDeferred();
}

// The end of a search, naming the move the search chose in the position it
// searched. An aborted search (quit, ucinewgame) sends nothing: the GUI has
// given up on it. A stopped ponder search names its move without a ponder
// move; every other search names its move and, when pondering is on, the
// reply it expects.
void UciProtocol::finishSearch(int stopReason) {
    Engine& e = *engine;
    UciSessionState& s = session;
    const int chess960 = e.board.chess960;
    char text[BestMoveTextSize];

    if (stopReason == StopAborted) {
        s.infiniteSearch = 0;
        if (s.newGamePending) {
            // The new game asked for during the search starts now.
            s.newGamePending = 0;
            e.newGame();
        }
        return;
    }
    if (stopReason == StopPondering) {
        formatBestMove(text, e.resultMove, NullMove, chess960);
        if (!s.stopRequested) {
            // The ponder search ended on its own (a book move, or the last
            // iteration): its move waits for ponderhit or stop.
            s.resultHeld = 1;
            std::memcpy(s.heldStopText, text, sizeof text);
            formatBestMove(s.heldHitText, e.resultMove, e.ponderMove, chess960);
            return;
        }
        sendLine(text);
        return;
    }

    Move ponder = NullMove;
    if (s.ponderOption) {
        s.expectedMove = e.ponderMove;
        ponder = e.ponderMove;
    } else {
        s.expectedMove = NullMove;
    }
    formatBestMove(text, e.resultMove, ponder, chess960);
    if (e.searchMode == ModeInfinite && !s.stopRequested && !e.mateFound) {
        // A search without limits that ran out of iterations waits for "stop".
        s.resultHeld = 1;
        std::memcpy(s.heldStopText, text, sizeof text);
        std::memcpy(s.heldHitText, text, sizeof text);
        return;
    }
    sendLine(text);
}

void UciProtocol::runDeferred() {
    std::string line;
    while (!engine->searching && deferred.count() > 0) {
        if (settings->quitRequested) {
            deferred.clear();
            return;
        }
        deferred.pop(line);
        if (handleLine(line.c_str()) == 0) settings->quitRequested = true;
    }
}

void UciProtocol::defer(const char* line, bool stopFirst) {
    if (!deferred.push(line)) {
        logger.logWrite(LogError, "command dropped while searching: '%.200s'", line);
        // A lost position must not let a later go search the old one.
        if (startsWith(line, "position ")) session.positionLost = true;
    } else {
        logger.logWrite(LogWarning, "command waits for the running search: '%.200s'", line);
    }
    if (stopFirst) requestStop();
}

void UciProtocol::requestStop() {
    session.stopRequested = 1;
    engine->requestStop();
}

void UciProtocol::releaseHeldResult() {
    if (!session.resultHeld) return;
    session.resultHeld = 0;
    sendLine(session.heldStopText);
}
