// The transposition table: the main hash table of search results, keyed by
// the full Zobrist key of a position. Entries are two 64-bit words; four of
// them form a bucket that fills exactly one aligned 64-byte cache line.
//
// The threads of a multi-core search share one table without locks. A slot
// holds the key XOR the data word, so an entry torn by two threads writing
// it at once (the key of one, the data of the other) no longer matches its
// key and reads as absent; a move taken from the table is tested for
// pseudo-legality before it is searched all the same.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/types.h"
#include "search/score.h"

// One stored result. `data` packs, from bit 0: bound (2 bits), depth in
// quarter plies (9), generation (5), signed score (16), move (32).
struct TTEntry {
    uint64_t key;  // in the table the position key XOR data (0 when empty); in a probe's copy the key itself
    uint64_t data;

    Bound bound() const { return static_cast<Bound>(data & 3); }
    int depth() const { return static_cast<int>((data >> 2) & 511); }
    uint32_t generation() const { return static_cast<uint32_t>((data >> 11) & 31); }
    // The raw stored score (mate scores relative to the node that stored it).
    int storedScore() const { return static_cast<int16_t>(static_cast<uint16_t>(data >> 16)); }
    Move move() const { return static_cast<Move>(data >> 32); }
};
static_assert(sizeof(TTEntry) == 16, "a transposition-table entry is two words");

// Packs the fields of an entry's data word.
constexpr uint64_t packTTData(Bound bound, int depth, uint32_t generation, int score, Move move) {
    return static_cast<uint64_t>(bound) | (static_cast<uint64_t>(depth & 511) << 2) |
           (static_cast<uint64_t>(generation & 31) << 11) |
           (static_cast<uint64_t>(static_cast<uint16_t>(score)) << 16) | (static_cast<uint64_t>(move) << 32);
}

// The score of an entry as seen by a node at `ply`: mate scores and
// tablebase wins stored as distances from the storing node become distances
// from the root again.
int ttScoreFromEntry(const TTEntry& entry, int ply);

// The score to store for a node at `ply`: mate scores and tablebase wins
// become distances from the node, so that the entry stays right when reached
// at another ply.
int ttScoreToEntry(int score, int ply);

// Number of entries `allocate` uses for a request of `megabytes`: the
// largest power of two p <= megabytes (1 <= p <= 16384) times 65536. GUIs
// and testers treat Hash as a ceiling, so the table never takes more than
// was asked: 33 MB gives 32 MB, requests of 1 MB or less give 1 MB, and
// anything above 16384 MB gives the largest supported table (2^30 entries).
uint32_t ttEntryCountFor(int megabytes);

class TranspositionTable {
public:
    TTEntry* entries = nullptr;  // first entry, on a 64-byte boundary
    void* allocation = nullptr;  // the block obtained from the allocator (null when shared)
    uint32_t entryCount = 0;     // power of two, at least 65536
    uint32_t indexMask = 0;      // entryCount - 4: indexes whole buckets
    uint32_t generation = 0;     // current search generation, 0..31

    TranspositionTable() = default;
    ~TranspositionTable() { release(); }
    TranspositionTable(const TranspositionTable&) = delete;
    TranspositionTable& operator=(const TranspositionTable&) = delete;

    // Releases the old table, then allocates a zero-filled one for
    // `megabytes` and logs its size. Returns 1 on success; 0 when memory
    // cannot be obtained (the table is then left without storage, and
    // probe and store do nothing).
    int allocate(int megabytes);

    // Allocates the largest table of at most `megabytes` that memory
    // allows, halving the request after each failure down to 1 MB. Returns
    // the megabytes asked for by the allocation that succeeded, 0 when not
    // even 1 MB could be had (the table is then without storage).
    int allocateWithFallback(int megabytes);

    // Frees the storage; the table has no entries afterwards. A table that
    // shares another's storage only lets go of it.
    void release();

    // Uses the storage and generation of `owner` without owning them: how a
    // helper thread's Engine reaches the main table. Valid until the owner
    // reallocates or frees it; a helper shares again before every search.
    void share(const TranspositionTable& owner);

    // Empties every entry and restarts the generation count at 0.
    void clear();

    // Starts a new search generation (wrapping from 31 to 0).
    void newSearch() { generation = (generation + 1) & 31; }

    bool hasStorage() const { return entries != nullptr; }

    // A copy of the entry holding `key` (its key field the key itself), or
    // null when there is none (or no storage). The copy stays valid until the
    // next probe of this table object; each thread has its own object.
    TTEntry* probe(uint64_t key);

    // The alpha-beta node's use of a probed entry. When the entry was
    // searched at least `depth` deep and its bound settles the window
    // (exact, upper bound <= alpha, lower bound >= beta), its generation is
    // refreshed to the current one, `score` receives the entry's score for
    // this `ply`, and 1 is returned. Otherwise returns 0 and the caller uses
    // the entry's move as its hash move.
    int cutoff(TTEntry& entry, int depth, int alpha, int beta, int ply, int& score);

    // Stores one search result (`score` as seen at the node at `ply`).
    void store(uint64_t key, Move move, int score, int depth, int ply, Bound bound);

    // The bucket (four entries) a key maps to; requires storage.
    TTEntry* bucketOf(uint64_t key) const { return entries + (static_cast<uint32_t>(key) & indexMask); }

    // Bytes of the allocation (entryCount * 16 + 63).
    size_t allocationBytes() const { return static_cast<size_t>(entryCount) * sizeof(TTEntry) + 63; }

private:
    TTEntry probed{};               // the last probe's copy
    TTEntry* probedSlot = nullptr;  // where it was found
};
