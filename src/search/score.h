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

// Wins the endgame tablebases prove: TablebaseWinScore - p for a won
// tablebase position p plies from the root (a loss is the negative), so that
// a nearer win scores higher, as with mates. Every score at least
// TablebaseWinBound in magnitude and below MateBound is such a win or loss;
// the evaluation never comes near it (all the material of a legal position
// is worth under 12000), and the deepest ply stays inside the band. They are
// centipawn scores to a GUI, never mates.
inline constexpr int TablebaseWinScore = 20000;
inline constexpr int TablebaseWinBound = 19000;
static_assert(TablebaseWinScore + 256 < MateBound, "table wins stay below the mates, the stored ply included");

inline constexpr bool isTablebaseScore(int score) {
    return (score >= TablebaseWinBound && score < MateBound) ||
           (score <= -TablebaseWinBound && score > -MateBound);
}

// What a score says about the true value: stored in the transposition table
// and reported with every principal variation.
enum Bound : uint32_t {
    BoundExact = 0,  // the score is exact
    BoundUpper = 1,  // no move reached alpha (failed low): the true score is at most this
    BoundLower = 2,  // a move reached beta (failed high): the true score is at least this
};
