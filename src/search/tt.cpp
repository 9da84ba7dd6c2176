// Transposition table: sizing, clearing, probing and the replacement rule.
#include "search/tt.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log/logger.h"

namespace {

// Entries per megabyte of 16-byte entries.
constexpr uint32_t EntriesPerMegabyte = 65536;
// The largest table: 2^30 entries; 32768 MB would need 2^31 entries, more
// than the 32-bit entry count and index mask can express.
constexpr int LargestMegabytes = 16384;

// The threads of a search read and write slots without locks: a torn slot
// fails the key check and reads as absent, so these races are benign by
// design. The functions that touch slots are kept out of ThreadSanitizer's
// reports for that reason only; everything else the threads share is
// synchronised.
#define VEXLOR_SHARED_TABLE_ACCESS __attribute__((no_sanitize("thread")))

// The block start rounded up to the next multiple of 64.
template <typename T>
T* alignTo64(void* block) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    return reinterpret_cast<T*>((address + 63) & ~static_cast<uintptr_t>(63));
}

}  // namespace

int ttScoreFromEntry(const TTEntry& entry, int ply) {
    int score = entry.storedScore();
    if (score >= MateBound + 1) {
        score -= ply;
    } else if (score < -MateBound) {
        score += ply;
    } else if (isTablebaseScore(score)) {
        score += score > 0 ? -ply : ply;
    }
    return score;
}

int ttScoreToEntry(int score, int ply) {
    if (score > MateBound) return score + ply;
    if (score < -MateBound) return score - ply;
    if (isTablebaseScore(score)) return score > 0 ? score + ply : score - ply;
    return score;
}

uint32_t ttEntryCountFor(int megabytes) {
    if (megabytes <= 1) return EntriesPerMegabyte;
    if (megabytes > LargestMegabytes) megabytes = LargestMegabytes;
    uint32_t p = 1;
    while (p * 2 <= static_cast<uint32_t>(megabytes)) p <<= 1;
    return p * EntriesPerMegabyte;
}

int TranspositionTable::allocate(int megabytes) {
    release();
    logger.logWrite(LogInfo, "Init main hash table : %d Mb", megabytes);

    const uint32_t count = ttEntryCountFor(megabytes);
    // Computed in 64 bits: on a 32-bit build the largest tables do not fit
    // the address space and must fail cleanly instead of wrapping.
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(TTEntry) + 63;
    void* block = nullptr;
    if (bytes <= SIZE_MAX) block = std::calloc(static_cast<size_t>(bytes), 1);
    if (block == nullptr) {
        logger.logWrite(LogError, "Hash table : out of memory");
        std::fprintf(stderr, "Hash table : out of memory\n");
        return 0;
    }
    allocation = block;
    entries = alignTo64<TTEntry>(block);
    entryCount = count;
    indexMask = count - 4;
    generation = 0;
    return 1;
}

int TranspositionTable::allocateWithFallback(int megabytes) {
    int size = megabytes < 1 ? 1 : megabytes;
    while (!allocate(size)) {
        if (size <= 1) return 0;
        size /= 2;
    }
    return size;
}

void TranspositionTable::share(const TranspositionTable& owner) {
    if (allocation != nullptr) release();
    entries = owner.entries;
    entryCount = owner.entryCount;
    indexMask = owner.indexMask;
    generation = owner.generation;
    probedSlot = nullptr;
}

void TranspositionTable::release() {
    std::free(allocation);
    allocation = nullptr;
    entries = nullptr;
    entryCount = 0;
    indexMask = 0;
    generation = 0;
}

void TranspositionTable::clear() {
    generation = 0;
    if (allocation != nullptr) std::memset(allocation, 0, allocationBytes());
}

VEXLOR_SHARED_TABLE_ACCESS TTEntry* TranspositionTable::probe(uint64_t key) {
    if (entries == nullptr) return nullptr;
    TTEntry* bucket = bucketOf(key);
    for (int i = 0; i < 4; ++i) {
        // Each word is read once: the check and the copy see the same pair.
        const uint64_t data = bucket[i].data;
        if ((bucket[i].key ^ data) == key) {
            probed.key = key;
            probed.data = data;
            probedSlot = &bucket[i];
            return &probed;
        }
    }
    return nullptr;
}

VEXLOR_SHARED_TABLE_ACCESS int TranspositionTable::cutoff(TTEntry& entry, int depth, int alpha, int beta, int ply,
                                                          int& score) {
    if (entry.depth() < depth) return 0;
    const int value = ttScoreFromEntry(entry, ply);
    const Bound bound = entry.bound();
    const bool ends =
        bound == BoundExact || (bound == BoundUpper && value <= alpha) || (bound == BoundLower && value >= beta);
    if (!ends) return 0;
    // A useful entry is marked current so this search does not evict it,
    // in the table too when it is the copy of the last probe and the slot
    // still holds that entry.
    const uint64_t oldData = entry.data;
    entry.data = (oldData & ~(static_cast<uint64_t>(31) << 11)) | (static_cast<uint64_t>(generation) << 11);
    if (&entry == &probed && probedSlot != nullptr && probedSlot->data == oldData &&
        (probedSlot->key ^ oldData) == entry.key) {
        probedSlot->data = entry.data;
        probedSlot->key = entry.key ^ entry.data;
    }
    score = value;
    return 1;
}

VEXLOR_SHARED_TABLE_ACCESS void TranspositionTable::store(uint64_t key, Move move, int score, int depth, int ply,
                                                          Bound bound) {
    if (entries == nullptr) return;
    const uint32_t g = generation;
    TTEntry* bucket = bucketOf(key);

    // An empty slot or the same position: keep its move when none is given.
    TTEntry* target = nullptr;
    for (int i = 0; i < 4; ++i) {
        const uint64_t data = bucket[i].data;
        const uint64_t slotKey = bucket[i].key ^ data;
        if (slotKey == 0 || slotKey == key) {
            target = &bucket[i];
            if (move == 0) move = static_cast<Move>(data >> 32);
            break;
        }
    }

    // Bucket full of other positions: evict the shallowest entry of an older
    // search if there is one, otherwise the shallowest of all.
    if (target == nullptr) {
        TTEntry* oldest = nullptr;
        TTEntry* shallowest = &bucket[0];
        for (int i = 0; i < 4; ++i) {
            TTEntry* e = &bucket[i];
            if (e->generation() != g && (oldest == nullptr || e->depth() < oldest->depth())) oldest = e;
            if (e->depth() < shallowest->depth()) shallowest = e;
        }
        target = oldest != nullptr ? oldest : shallowest;
    }

    const uint64_t data = packTTData(bound, depth, g, ttScoreToEntry(score, ply), move);
    target->data = data;
    target->key = key ^ data;
}
