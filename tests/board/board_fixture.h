// Shared set-up for the board tests: the global tables are built once.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "board/fen.h"

class BoardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initBoardTables(); }

    // A board set from a FEN that must be accepted.
    static Board fromFen(const std::string& fen) {
        Board board;
        EXPECT_EQ(setBoardFromFen(board, fen.c_str()), 1) << fen;
        return board;
    }
};

// Bitboard of a list of squares.
inline Bitboard squares(std::initializer_list<int> list) {
    Bitboard b = 0;
    for (int s : list) b |= 1ull << s;
    return b;
}

constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
