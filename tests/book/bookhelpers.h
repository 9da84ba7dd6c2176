// Shared helpers of the opening-book tests: board tables, temporary files,
// moves and keys by coordinate text, and building a book from PGN text.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "book/book.h"

namespace booktest {

// Builds the board tables once per test program.
void ensureTables();

// A path in the test temporary directory, unique to this process.
std::string tempPath(const std::string& name);

void writeFile(const std::string& path, const std::string& bytes);
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readFile(const std::string& path);

// The generator's word of the legal move with this coordinate text (e2e4,
// e7e8q, e1g1 for castling); 0 when there is none.
Move legalMove(Board& board, const char* coordinate);

// The board after the coordinate moves from the start position.
Board boardAfter(const std::vector<const char*>& moves);

// Book bytes as the builder writes them from this PGN text, and the result
// of the build.
struct BuiltBook {
    int result = 0;
    std::vector<std::uint8_t> bytes;
    OpeningBook book;  // read back from bytes
};
BuiltBook buildFromPgn(const std::string& pgn, int depth, int count);

// Little-endian fields of a book image.
std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset);
std::uint64_t u64At(const std::vector<std::uint8_t>& bytes, std::size_t offset);

// A PGN collection of random games: each move is drawn from the first
// `spread` legal moves (small spreads make games share openings), games
// run for 1..maxPlies plies (fewer at a mate), and with `noise` the text
// also holds comments, variations, glyphs, "n..." numbers and the odd
// unreadable move.
std::string randomGamesPgn(std::mt19937& random, int games, int maxPlies, int spread, bool noise);

}  // namespace booktest
