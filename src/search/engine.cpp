// Engine construction, the new-game reset, table release, the position from
// a FEN, the opening book, the repetition key history and the game record.
#include "search/engine.h"

#include <cstring>
#include <new>

#include "board/fen.h"
#include "board/makemove.h"
#include "search/tables.h"

Engine::Engine() {
    board.clear();
    // The allocation does not throw. On failure gameRecord is null and the capacity stays 0, so
    // reserveGameRecord tries InitialGameRecordCapacity again at the first game move.
    gameRecord = new (std::nothrow) UndoInfo[InitialGameRecordCapacity]();
    gameRecordCapacity = gameRecord ? InitialGameRecordCapacity : 0;
    // Reports go to the Engine's own NullOutput until attachOutput replaces it, so output is never
    // null.
    output = &nullOutput;
}

Engine::~Engine() {
    delete[] gameRecord;
    gameRecord = nullptr;
    tt.release();
    pawnHash.release();
    book.clear();
}

void Engine::initTables(int megabytes) { ::initTables(*this, megabytes); }

void Engine::newGame() {
    searchCount = 0;
    searching = 0;
    pondering = 0;
    ponderMove = 0;
    // initialClock is in milliseconds and seeds both clocks at the end, so each side starts with
    // 300000 ms. moveTime is in microseconds, so 5000000 is five seconds.
    initialClock = 300000;
    searchMode = ModeMoveTime;
    depthLimit = 8;
    pollInterval = DefaultPollInterval;
    pollCounter = 0;
    movesToGo = 40;
    increment[Black] = increment[White] = 0;
    timeBudget = 7500;
    nodeLimit = 2000000;
    moveTime = 5000000;
    searchStart[0] = searchStart[1] = 0;
    gameRecordCount = 0;
    keyHistoryCount = 0;
    lastMove = 0;
    board.setStartPosition();
    tt.clear();
    std::memset(history, 0, sizeof(history));
    std::memset(killers, 0, sizeof(killers));
    clock[Black] = clock[White] = static_cast<float>(initialClock);
}

void Engine::releaseTables() {
    perftTester.engine = nullptr;
    perftTester.board = nullptr;
    pondering = 0;
    ponderMove = 0;
    ponderEnabled = 0;
    // A running search is only flagged; it sees StopAborted at its next poll and ends without a
    // move.
    if (searching) stopReason = StopAborted;
    board.clear();
    tt.release();
    pawnHash.release();
}

// The repetition test looks back at most 256 plies (the half-move clock is a
// byte), so when the array is full the oldest quarter can go: the entries a
// test can reach keep their distance from the end.
void Engine::pushKey(uint64_t key) {
    // With KeyHistorySize 1024, Discard is 256. When the array is full, keys 256..1023 slide down
    // to 0..767, the count becomes 768, and the new key goes to index 768.
    constexpr int Discard = KeyHistorySize / 4;
    if (keyHistoryCount >= KeyHistorySize) {
        std::memmove(keyHistory, keyHistory + Discard, sizeof(uint64_t) * (KeyHistorySize - Discard));
        keyHistoryCount = KeyHistorySize - Discard;
    }
    keyHistory[keyHistoryCount++] = key;
}

int Engine::reserveGameRecord() {
    if (gameRecordCount < gameRecordCapacity) return 1;
    // Capacity doubles, for example 512, 1024, 2048. If the new array cannot be had, 0 is returned
    // and the old record stays as it was.
    const int32_t newCapacity = gameRecordCapacity > 0 ? gameRecordCapacity * 2 : InitialGameRecordCapacity;
    UndoInfo* grown = new (std::nothrow) UndoInfo[newCapacity]();
    if (!grown) return 0;
    if (gameRecord) std::memcpy(grown, gameRecord, sizeof(UndoInfo) * gameRecordCount);
    delete[] gameRecord;
    gameRecord = grown;
    gameRecordCapacity = newCapacity;
    return 1;
}

int Engine::playGameMove(Move move) {
    // Reserving first guarantees that makeMove's UndoInfo slot at gameRecordCount exists. An
    // illegal move is unmade from that same slot, and the count does not move, so the slot is
    // simply reused.
    if (move == NullMove || !reserveGameRecord()) return 0;
    const uint64_t previousKey = board.key;
    makeMove(board, move, gameRecord[gameRecordCount]);
    if (leftKingAttacked(board)) {
        unmakeMove(board, move, gameRecord[gameRecordCount]);
        return 0;
    }
    // The key pushed is the one from before the move, as in makeSearchMove. It is pushed only once
    // the move has proved legal.
    pushKey(previousKey);
    ++gameRecordCount;
    lastMove = move;
    return 1;
}

int Engine::takeBackGameMove() {
    if (gameRecordCount <= 0) return 0;
    --gameRecordCount;
    const UndoInfo& undo = gameRecord[gameRecordCount];
    unmakeMove(board, undo.move, undo);
    // This pops the key that playGameMove pushed, keeping the key history in step with the record.
    popKey();
    lastMove = gameRecordCount > 0 ? gameRecord[gameRecordCount - 1].move : 0;
    return 1;
}

void Engine::recordCutoff(Move move, int ply, int depthPlies, int colour) {
    // Only a move new to slot 0 shifts the old one into slot 1, so a repeated killer never fills
    // both slots.
    if (move != killers[ply][0]) {
        killers[ply][1] = killers[ply][0];
        killers[ply][0] = move;
    }
    uint16_t& counter = history[colour][movePiece(move)][moveTo(move)];
    // The bonus is the depth squared: depth 5 adds 25. A bonus that would pass HistoryLimit is
    // dropped, so the counter stops below the limit instead of growing further.
    const int increment16 = static_cast<uint16_t>(depthPlies * depthPlies);
    if (counter + increment16 <= HistoryLimit) counter = static_cast<uint16_t>(counter + increment16);
}

int setPositionFromFen(Engine& engine, const char* fen) {
    if (!setBoardFromFen(engine.board, fen)) return 0;
    engine.keyHistoryCount = 0;
    engine.gameRecordCount = 0;
    engine.lastMove = NullMove;
    return 1;
}

int positionToFen(const Engine& engine, char* buffer) {
    // The game record's length is written as the FEN's last field.
    boardToFen(engine.board, engine.gameRecordCount, buffer);
    return 1;
}

int Engine::loadBook(const char* fileName) {
    // The book is switched on and bookDepth reset even when the load fails. The load result is
    // returned.
    useBook = 1;
    bookDepth = BookDepthAfterLoad;
    return book.load(fileName);
}

Move Engine::probeBook() {
    // Once the record holds bookDepth moves, no more book moves are returned.
    if (useBook == 0 || gameRecordCount >= bookDepth) return NullMove;
    return book.probe(board);
}
