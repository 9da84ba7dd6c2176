// Pawn structure: the pawn-only terms (piece-square values, isolated,
// doubled and backward pawns) and the passed-pawn sets, cached per pawn
// structure in the PawnHashTable; and the passed-pawn terms, which depend
// on the other pieces and are recomputed at every evaluation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/board.h"

// One cached pawn structure (32 bytes: two share a cache line).
struct PawnEntry {
    uint64_t key;             // pawn key; 0 in an entry never written
    uint64_t passed[2];       // passed pawns of Black and White
    int32_t middleGameScore;  // White minus Black
    int32_t endgameScore;     // White minus Black
};
static_assert(sizeof(PawnEntry) == 32, "a pawn entry is half a cache line");

class PawnHashTable {
public:
    static constexpr uint32_t Size = 65536;

    PawnEntry* entries = nullptr;  // first entry, on a 64-byte boundary
    void* allocation = nullptr;    // the block obtained from the allocator
    uint32_t entryCount = 0;       // always 65536 once allocated
    uint32_t indexMask = 0;        // entryCount - 1

    PawnHashTable() = default;
    ~PawnHashTable() { release(); }
    PawnHashTable(const PawnHashTable&) = delete;
    PawnHashTable& operator=(const PawnHashTable&) = delete;

    // Frees any previous storage, allocates a zero-filled table of 2 MB and
    // logs its size. Returns 1 on success; on failure reports it and
    // returns 0, leaving the table without storage (the evaluation then
    // computes the pawn terms without a cache).
    int allocate();

    // Frees the storage.
    void release();

    bool hasStorage() const { return entries != nullptr; }

    // The slot of `pawnKey` (requires storage); `hit` tells whether it
    // holds that structure.
    PawnEntry* probe(uint64_t pawnKey, bool& hit) const {
        PawnEntry* slot = entries + (static_cast<uint32_t>(pawnKey) & indexMask);
        hit = slot->key == pawnKey;
        return slot;
    }

    // Overwrites a slot with one pawn structure.
    static void store(PawnEntry* slot, uint64_t pawnKey, uint64_t passedBlack, uint64_t passedWhite,
                      int32_t middleGameScore, int32_t endgameScore) {
        slot->key = pawnKey;
        slot->passed[0] = passedBlack;
        slot->passed[1] = passedWhite;
        slot->middleGameScore = middleGameScore;
        slot->endgameScore = endgameScore;
    }
};

// Computes the pawn-structure part of a board from scratch: fills `entry`
// (key = the board's pawn key, passed sets, both scores).
void computePawnStructure(const Board& board, PawnEntry& entry);

// Adds the pawn-structure terms (cached in `table` when it has storage)
// and the passed-pawn terms to mg and eg (White minus Black). Requires a
// board with at least one pawn.
void evaluatePawns(const Board& board, PawnHashTable* table, int& mg, int& eg);
