// Pawn structure (cached per pawn key) and passed pawns (recomputed).
#include "eval/pawns.h"

#include <cstdio>
#include <cstdlib>

#include "eval/bitmasks.h"
#include "eval/params.h"
#include "log/logger.h"

using namespace evalmask;

namespace {

// Size entries of 32 bytes: 65536 * 32 = 2,097,152 bytes = 2048 KB; only the log message in
// allocate reads it.
constexpr int PawnTableKilobytes = 2048;

// Sums one colour's pawn-structure terms and collects its passed pawns.
void scorePawns(const Board& board, int colour, int& mg, int& eg, Bitboard& passed) {
    const int enemy = flipColor(colour);
    const Bitboard own = board.pieceBB[colour][Pawn];
    const Bitboard theirs = board.pieceBB[enemy][Pawn];
    const int code = colour * 8 + Pawn;
    mg = eg = 0;
    passed = 0;
    for (Bitboard pawns = own; pawns;) {
        const int square = popLowestBit(pawns);
        const int file = fileOf(square);
        const int rank = rankOf(square);
        const Bitboard ahead = ranksAhead(colour, rank);

        mg += PieceSquareMiddle[code][square];
        eg += PieceSquareEnd[code][square];

        const bool isolated = (own & adjacentFiles(file)) == 0;
        // A pawn is doubled when another own pawn lies ahead on its file, so only the rear pawn of
        // a pair pays: for White pawns on e4 and e5, only e4 is penalised.
        const bool doubled = (own & fileMask(file) & ahead) != 0;
        const bool isPassed = (theirs & (fileMask(file) | adjacentFiles(file)) & ahead) == 0;
        if (isolated) {
            mg += IsolatedPawnPenalty;
            eg += IsolatedPawnPenalty;
        }
        if (doubled) {
            mg += DoubledPawnPenalty;
            eg += DoubledPawnPenalty;
        }
        // Only the front pawn of a file can be passed, so the e4/e5 pair yields one passed pawn,
        // e5.
        if (isPassed && !doubled) passed |= SquareBit[square];

        // Backward: no friendly pawn beside or behind it can ever support
        // it, and an enemy pawn already controls the square it must cross.
        if (!isolated && !isPassed && (own & adjacentFiles(file) & ranksAtOrBehind(colour, rank)) == 0) {
            const int stop = stopSquare(colour, square);
            // A pawn of this colour on the stop square would attack exactly the squares from which
            // enemy pawns attack it, so this finds enemy pawns guarding the stop square.
            if (PawnAttacks[colour][stop] & theirs) {
                mg += BackwardPawnPenalty;
                eg += BackwardPawnPenalty;
            }
        }
    }
}

// Adds one colour's passed-pawn terms (positive for that colour).
void scorePassedPawns(const Board& board, int colour, Bitboard passed, int& mg, int& eg) {
    if (!passed) return;
    const int enemy = flipColor(colour);
    const Bitboard ownPawns = board.pieceBB[colour][Pawn];
    // Either king square may be NoSquare; the distance terms below then skip it.
    const int ownKing = kingSquareOf(board, colour);
    const int enemyKing = kingSquareOf(board, enemy);
    while (passed) {
        const int square = popLowestBit(passed);
        const int index = relativeRank(colour, square) - 1;
        const int m = PassedPawnBonus[MiddleGame][index];
        const int e = PassedPawnBonus[Endgame][index];
        mg += m;
        eg += e;
        // A blockade halves the bonus; pawn support restores it.
        if (board.colourBB[enemy] & SquareBit[stopSquare(colour, square)]) {
            // The halves use integer division: with m = 25 a blockade leaves 25 - 12 = 13, and
            // support then adds 12, giving 25 again.
            mg -= m / 2;
            eg -= e / 2;
        }
        // An enemy pawn here would attack exactly the squares from which own pawns defend this
        // square, so this tests for a defending pawn.
        if (PawnAttacks[enemy][square] & ownPawns) {
            mg += m / 2;
            eg += e / 2;
        }
        // In the endgame the kings' race to the pawn matters.
        if (enemyKing != NoSquare) eg += distance(enemyKing, square);
        // The own king pays one less than its distance, so an adjacent king costs nothing: an
        // enemy king 4 away and an own king 1 away add 4 to eg.
        if (ownKing != NoSquare) eg -= distance(ownKing, square) - 1;
    }
}

}  // namespace

int PawnHashTable::allocate() {
    // Releasing first keeps a repeated call from leaking the previous block.
    release();
    entryCount = Size;
    indexMask = Size - 1;
    logger.logWrite(LogInfo, "Init pawns hash table : %d Kb", PawnTableKilobytes);
    // The 63 spare bytes leave room to round the start up to a 64-byte boundary; zero fill gives
    // every slot key 0, the unused mark.
    void* block = std::calloc(static_cast<size_t>(entryCount) * sizeof(PawnEntry) + 63, 1);
    if (block == nullptr) {
        logger.logWrite(LogError, "Pawns Hash table : out of memory");
        std::fprintf(stderr, "Pawn Hash table : out of memory\n");
        // entries is still null after release, so hasStorage is false and evaluatePawns works
        // without the cache.
        return 0;
    }
    // The unaligned pointer is kept because free needs it, not the aligned one.
    allocation = block;
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    // This rounds the address up to the next multiple of 64, e.g. 0x1008 becomes 0x1040.
    entries = reinterpret_cast<PawnEntry*>((address + 63) & ~static_cast<uintptr_t>(63));
    return 1;
}

void PawnHashTable::release() {
    std::free(allocation);
    allocation = nullptr;
    entries = nullptr;
}

void computePawnStructure(const Board& board, PawnEntry& entry) {
    int mg[2], eg[2];
    Bitboard passed[2];
    scorePawns(board, Black, mg[Black], eg[Black], passed[Black]);
    scorePawns(board, White, mg[White], eg[White], passed[White]);
    entry.key = board.pawnKey;
    entry.passed[Black] = passed[Black];
    entry.passed[White] = passed[White];
    entry.middleGameScore = mg[White] - mg[Black];
    entry.endgameScore = eg[White] - eg[Black];
}

void evaluatePawns(const Board& board, PawnHashTable* table, int& mg, int& eg) {
    PawnEntry fresh;
    const PawnEntry* entry = &fresh;
    // Key 0 marks unused slots, so such a structure is never cached.
    if (table != nullptr && table->hasStorage() && board.pawnKey != 0) {
        bool hit = false;
        PawnEntry* slot = table->probe(board.pawnKey, hit);
        if (!hit) {
            computePawnStructure(board, fresh);
            // On a miss the slot is overwritten whatever it held; entry then reads the stored
            // copy.
            PawnHashTable::store(slot, fresh.key, fresh.passed[Black], fresh.passed[White], fresh.middleGameScore,
                                 fresh.endgameScore);
        }
        entry = slot;
    } else {
        computePawnStructure(board, fresh);
    }

    mg += entry->middleGameScore;
    eg += entry->endgameScore;

    int passedMg[2] = {0, 0}, passedEg[2] = {0, 0};
    scorePassedPawns(board, White, entry->passed[White], passedMg[White], passedEg[White]);
    scorePassedPawns(board, Black, entry->passed[Black], passedMg[Black], passedEg[Black]);
    mg += passedMg[White] - passedMg[Black];
    eg += passedEg[White] - passedEg[Black];
}
