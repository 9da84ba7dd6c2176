// Book building: reads the first plies of every game of a PGN collection,
// counts how often each opening line occurs and how those games ended, and
// writes the lines seen often enough as an opening-book file.
#pragma once

struct Board;

// Deepest line the builder reads (plies).
inline constexpr int BookBuildMaxDepth = 32;

// Builds bookFileName from the first depth plies of the games in
// pgnFileName, keeping lines played in at least count games, on a bare board
// (set to the start position for every line and left at it). Returns 1 when
// the book was written whole; 0 when depth is outside 1..32, the two names
// lead to one file, the PGN file is itself a Vexlor book, the book file
// exists and may not be replaced by a book (see mayWriteBookOver), the PGN
// file cannot be opened or read or holds no game of the depth, or the book
// cannot be written. A failure is logged and said on standard error, and
// leaves both files as they were. Damaged games the PGN reader skipped are counted in the log and on
// standard error. With count 2 or more a PGN file (a regular file) is read
// twice, the first time only to find the lines that may repeat (see
// RepeatFilter), so that memory grows with the lines kept rather than with
// every line of the collection. The "-buildbook" mode runs it on the
// Engine's board.
int buildBookOnBoard(Board& board, const char* pgnFileName, const char* bookFileName, int depth, int count);
