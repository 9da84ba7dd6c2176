// Line counting for book building.
#include "book/linetable.h"

#include <algorithm>

namespace {

// Packs the parent into the high 32 bits and the text index into the low 32, then scrambles the
// result so that findOrAdd's mask of the low bits depends on both halves.
std::size_t slotHash(std::int32_t parent, std::uint32_t text) {
    // Adding 1 maps the first-move parent -1 to 0, so each distinct (parent, text) pair still
    // gives a distinct key; for example, (-1, 5) becomes key 5.
    std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(parent + 1)) << 32 | text;
    key *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(key ^ (key >> 29));
}

// The last step of SplitMix64: every input bit moves every output bit.
std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr int FilterProbes = 4;
// 256 MB a filter: about ten bits each for two hundred million lines; a
// larger collection only lets more lines played once through.
constexpr std::uint64_t MaxFilterBits = std::uint64_t{1} << 31;

}  // namespace

RepeatFilter::RepeatFilter(std::uint64_t bits) {
    // Rounds up to a power of two so that `mask` can replace a modulo, starting at 2^16 and capped
    // at MaxFilterBits; for example, 100000 bits become 131072.
    std::uint64_t size = 1 << 16;
    while (size < bits && size < MaxFilterBits) size <<= 1;
    mask = size - 1;
    // Both filters have the same size and share `mask`, with 64 bits per word.
    seen.assign(static_cast<std::size_t>(size / 64), 0);
    again.assign(static_cast<std::size_t>(size / 64), 0);
}

std::uint64_t RepeatFilter::fingerprint(std::uint64_t parent, const char* text) {
    std::uint64_t hash = parent ^ 0x9E3779B97F4A7C15ull;
    // Each byte is added and then mixed, starting from the parent's fingerprint, so a line's value
    // depends on every move in order.
    for (const char* p = text; *p != '\0'; ++p) hash = mix(hash + static_cast<unsigned char>(*p));
    return mix(hash + 0x100);  // an end mark no byte can be: texts cannot run together
}

bool RepeatFilter::contains(const std::vector<std::uint64_t>& filter, std::uint64_t fingerprint) const {
    // Double hashing: the probes are fingerprint, fingerprint + step, fingerprint + 2·step and so
    // on, masked. Forcing the step odd keeps it nonzero.
    const std::uint64_t step = mix(fingerprint) | 1;
    for (int i = 0; i < FilterProbes; ++i) {
        const std::uint64_t bit = (fingerprint + static_cast<std::uint64_t>(i) * step) & mask;
        // One clear bit proves the fingerprint was never inserted; all four bits set can still be
        // a false match.
        if ((filter[static_cast<std::size_t>(bit >> 6)] >> (bit & 63) & 1) == 0) return false;
    }
    return true;
}

void RepeatFilter::insert(std::vector<std::uint64_t>& filter, std::uint64_t fingerprint) {
    const std::uint64_t step = mix(fingerprint) | 1;
    for (int i = 0; i < FilterProbes; ++i) {
        const std::uint64_t bit = (fingerprint + static_cast<std::uint64_t>(i) * step) & mask;
        filter[static_cast<std::size_t>(bit >> 6)] |= std::uint64_t{1} << (bit & 63);
    }
}

void RepeatFilter::addGame(const PgnGame& game) {
    std::uint64_t fingerprint = 0;
    std::uint32_t moves = std::min<std::uint32_t>(game.moveCount, PgnMaxMoves);
    for (std::uint32_t k = 0; k < moves; ++k) {
        fingerprint = RepeatFilter::fingerprint(fingerprint, game.moves[k]);
        // A line's first sighting sets its bits in `seen`, so any later sighting finds them and
        // marks it in `again`. Further repeats set bits that are already set.
        if (contains(seen, fingerprint))
            insert(again, fingerprint);
        else
            insert(seen, fingerprint);
    }
}

std::uint32_t LineTable::internText(const char* text) {
    // A new text gets the next pool index; a text already present returns its existing index and
    // adds nothing.
    auto [it, inserted] = textIndex.try_emplace(text, static_cast<std::uint32_t>(texts.size()));
    if (inserted) texts.emplace_back(text);
    return it->second;
}

std::uint32_t LineTable::findOrAdd(std::int32_t parent, std::uint32_t text, bool& added) {
    // Growing first keeps the table at most half full, so the probe loop always reaches a free
    // slot. The first call, with no slots, grows to 1024; with 512 slots, count 256 forces growth.
    if (2 * (count + 1) > slots.size()) growSlots();
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = slotHash(parent, text) & mask;; i = (i + 1) & mask) {
        if (slots[i] == 0) {
            // Starts a new fixed block every 2^16 lines, so records never move.
            if ((count >> BlockBits) == blocks.size())
                blocks.push_back(std::make_unique_for_overwrite<BookLine[]>(std::size_t{1} << BlockBits));
            at(count) = BookLine{parent, text, 0, 0, 0};
            // Stores index + 1 because 0 marks a free slot.
            slots[i] = static_cast<std::uint32_t>(++count);
            added = true;
            return slots[i] - 1;
        }
        const BookLine& line = this->line(slots[i] - 1);
        if (line.parent == parent && line.text == text) {
            added = false;
            return slots[i] - 1;
        }
    }
}

// Doubles the table and puts every line back in it.
void LineTable::growSlots() {
    // The 1024 floor makes the first size a power of two, and doubling keeps it one.
    std::vector<std::uint32_t> grown(std::max<std::size_t>(1024, 2 * slots.size()), 0);
    const std::size_t mask = grown.size() - 1;
    for (std::size_t n = 0; n < count; ++n) {
        const BookLine& line = this->line(n);
        std::size_t i = slotHash(line.parent, line.text) & mask;
        while (grown[i] != 0) i = (i + 1) & mask;
        grown[i] = static_cast<std::uint32_t>(n + 1);
    }
    slots.swap(grown);
}

void LineTable::addGame(const PgnGame& game, const RepeatFilter* repeated) {
    std::int32_t parent = -1;
    std::uint64_t fingerprint = 0;
    std::uint32_t moves = std::min<std::uint32_t>(game.moveCount, PgnMaxMoves);
    for (std::uint32_t k = 0; k < moves; ++k) {
        if (repeated != nullptr) {
            fingerprint = RepeatFilter::fingerprint(fingerprint, game.moves[k]);
            // The chaining matches RepeatFilter::addGame from 0, so both reads compute the same
            // fingerprints for the same stored moves.
            if (!repeated->mayRepeat(fingerprint)) return;
        }
        bool added = false;
        std::uint32_t index = findOrAdd(parent, internText(game.moves[k]), added);
        BookLine& line = at(index);
        ++line.occurrences;
        line.blackWins += game.blackWins;
        line.whiteWins += game.whiteWins;
        // The line just counted becomes the parent for the next move.
        parent = static_cast<std::int32_t>(index);
    }
}

// Swapping with an empty vector releases the memory, which clear would keep.
void LineTable::finishCounting() { std::vector<std::uint32_t>().swap(slots); }

std::vector<std::string> LineTable::lineTexts(std::size_t index) const {
    std::vector<std::string> result;
    // Follows parents until -1, collecting the last move first. Parents 7 → 2 → -1 collect [t7,
    // t2], and reversing gives [t2, t7].
    for (std::int32_t i = static_cast<std::int32_t>(index); i >= 0; i = line(static_cast<std::size_t>(i)).parent)
        result.push_back(texts[line(static_cast<std::size_t>(i)).text]);
    std::reverse(result.begin(), result.end());
    return result;
}
