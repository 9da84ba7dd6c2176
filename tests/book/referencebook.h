// A deliberately plain second implementation of book building and book
// loading: the line table and the book searched from the start for every
// insertion, lines replayed move by move from the initial position, and
// exchange sorts. Slow (quadratic) but obviously right; the fast code must
// produce the same bytes and the same in-memory book.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "book/book.h"

namespace booktest {

// The book file the builder should write for this PGN text.
std::vector<std::uint8_t> referenceBuild(const std::string& pgn, int depth, int count);

// Insertion by a scan from the first entry, as the book's addMove behaves.
void referenceAddMove(std::vector<BookEntry>& entries, std::uint64_t key, std::uint32_t move, std::int32_t weight,
                      std::uint8_t whitePercent, std::uint8_t blackPercent);

// The entries a load of these bytes should hold (stops at the end of the
// data, keeps the complete move records before it).
std::vector<BookEntry> referenceLoad(const std::vector<std::uint8_t>& bytes);

}  // namespace booktest
