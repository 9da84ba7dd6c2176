// The search's score vocabulary, shared by the search, the transposition
// table and every front end that reports a score.
#pragma once

#include <cstdint>

// Scores are centipawns from the side to move. Mate at ply p is
// MateScore - p (negative when the side to move is mated); anything at least
// MateBound in magnitude is a mate score; windows never exceed InfiniteScore.
inline constexpr int MateScore = 32000;
inline constexpr int MateBound = 31744;
inline constexpr int InfiniteScore = 32001;

inline constexpr bool isMateScore(int score) { return score >= MateBound || score <= -MateBound; }

// What a score says about the true value: stored in the transposition table
// and reported with every principal variation.
enum Bound : uint32_t {
    BoundExact = 0,  // the score is exact
    BoundUpper = 1,  // no move reached alpha (failed low): the true score is at most this
    BoundLower = 2,  // a move reached beta (failed high): the true score is at least this
};
