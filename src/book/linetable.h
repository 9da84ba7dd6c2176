// The opening lines of a PGN collection with how often each occurred and how
// those games ended. Every prefix of every counted game is a line; lines are
// numbered in order of first appearance, so a line's shorter prefixes always
// come before it.
//
// Lines are stored as a prefix tree: a line is its last move text plus the
// line one move shorter (its parent). Looking a line up is then one probe of
// an open-addressing table per move. A line takes 20 bytes and its table
// slot about 8 more; the records live in fixed blocks, so the table never
// copies them while it grows. Collections of tens of millions of lines fit
// in a few hundred megabytes, and with a RepeatFilter from a first read the
// table holds only the lines that may have been played more than once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "book/pgnreader.h"

struct BookLine {
    std::int32_t parent;       // the line without its last move, -1 for one move
    std::uint32_t text;        // last move text (index into the text pool)
    std::int32_t occurrences;  // games that began with this line
    std::int32_t blackWins;
    std::int32_t whiteWins;
};

// Lines that may have been played more than once, as seen by a first read
// of a collection: each line seen goes into a Bloom filter of the lines
// seen, and a line found there already into a second one of the lines seen
// again. A line played twice is always reported; a line played once only
// by chance (a small share, set by the size), so a second read that counts
// only the reported lines, exactly, loses none played twice. A book that
// keeps only lines played at least twice is then built without holding the
// many lines played once.
class RepeatFilter {
public:
    // Filters of `bits` bits each (a power of two, 2^16 to 2^31).
    explicit RepeatFilter(std::uint64_t bits);

    // Notes every prefix of the game's stored moves.
    void addGame(const PgnGame& game);
    // Whether the line with this fingerprint may have been seen twice.
    bool mayRepeat(std::uint64_t fingerprint) const { return contains(again, fingerprint); }

    // The fingerprint of a line: that of its parent (0 for none) and its
    // last move text.
    static std::uint64_t fingerprint(std::uint64_t parent, const char* text);

private:
    bool contains(const std::vector<std::uint64_t>& filter, std::uint64_t fingerprint) const;
    void insert(std::vector<std::uint64_t>& filter, std::uint64_t fingerprint);

    std::uint64_t mask = 0;  // bit index mask
    std::vector<std::uint64_t> seen;
    std::vector<std::uint64_t> again;
};

class LineTable {
public:
    // Counts every prefix of the game's stored moves, with its result. With
    // a filter, a game's line stops at the first prefix the filter does not
    // report as repeated (no longer line can have been played more often).
    void addGame(const PgnGame& game, const RepeatFilter* repeated = nullptr);
    // Frees the lookup table once the last game is counted (the lines stay;
    // addGame must not be called again).
    void finishCounting();

    std::size_t size() const { return count; }
    const BookLine& line(std::size_t index) const { return blocks[index >> BlockBits][index & BlockMask]; }
    const char* text(std::uint32_t textIndex) const { return texts[textIndex].c_str(); }
    // The move texts of a line, first move first.
    std::vector<std::string> lineTexts(std::size_t index) const;

private:
    static constexpr int BlockBits = 16;
    static constexpr std::size_t BlockMask = (std::size_t{1} << BlockBits) - 1;

    std::uint32_t internText(const char* text);
    BookLine& at(std::size_t index) { return blocks[index >> BlockBits][index & BlockMask]; }
    // The line (parent, text), added with no games when it is new.
    std::uint32_t findOrAdd(std::int32_t parent, std::uint32_t text, bool& added);
    void growSlots();

    std::vector<std::unique_ptr<BookLine[]>> blocks;
    std::size_t count = 0;
    // Line index + 1 by hash of (parent, text), 0 for a free slot; linear
    // probing, at most half full.
    std::vector<std::uint32_t> slots;
    std::vector<std::string> texts;
    std::unordered_map<std::string, std::uint32_t> textIndex;
};
