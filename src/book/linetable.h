// The opening lines of a PGN collection with how often each occurred and how
// those games ended. Every prefix of every counted game is a line; lines are
// numbered in order of first appearance, so a line's shorter prefixes always
// come before it.
//
// Lines are stored as a prefix tree: a line is its last move text plus the
// line one move shorter (its parent). Looking a line up is then one hash
// probe per move instead of a comparison with every line seen so far.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "book/pgnreader.h"

struct BookLine {
    std::int32_t parent;       // the line without its last move, -1 for one move
    std::uint32_t text;        // last move text (index into the text pool)
    std::uint32_t length;      // moves in the line, 1..32
    std::int32_t occurrences;  // games that began with this line
    std::int32_t blackWins;
    std::int32_t whiteWins;
    std::int32_t draws;
};

class LineTable {
public:
    // Counts every prefix of the game's stored moves, with its result.
    void addGame(const PgnGame& game);

    std::size_t size() const { return lines.size(); }
    const BookLine& line(std::size_t index) const { return lines[index]; }
    const char* text(std::uint32_t textIndex) const { return texts[textIndex].c_str(); }
    // The move texts of a line, first move first.
    std::vector<std::string> lineTexts(std::size_t index) const;

private:
    std::uint32_t internText(const char* text);

    std::vector<BookLine> lines;
    std::vector<std::string> texts;
    std::unordered_map<std::string, std::uint32_t> textIndex;
    // (parent + 1) << 32 | text -> line
    std::unordered_map<std::uint64_t, std::uint32_t> children;
};
