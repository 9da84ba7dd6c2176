// The static evaluation: a tapered score (middle-game and endgame sums
// blended by phase) from the side to move's point of view.
#pragma once

#include <cstdint>

#include "board/board.h"

class PawnHashTable;

// The itemised view of one full evaluation, for tests and diagnostics.
// Terms marked "White minus Black" are as added to the sums; per-colour
// terms are positive when they favour that colour.
struct EvalTrace {
    int endgameFinal = 0;   // 1: a recognised ending decided the score
    int scale = 32;         // scale factor in 32nds
    int adjusted[2] = {};   // material with bishop pair / no-pawn terms, by colour
    int patterns = 0;       // middle-game patterns, White minus Black (mg only)
    int pawns[2] = {};      // pawn structure and passed pawns [mg, eg], White minus Black
    int pieces[2][2] = {};  // knights..queens [colour][mg, eg]
    int kings[2][2] = {};   // king safety and placement [colour][mg, eg]
    int mg = 0;             // middle-game sum, White minus Black
    int eg = 0;             // endgame sum, White minus Black
    int phase = 0;          // blend weight of mg (24 at the start)
    int score = 0;          // returned score, side to move's view
};

class Evaluator {
public:
    // The Engine's pawn hash table; set by initTables. When null, or when
    // the table has no storage, pawn terms are computed without a cache.
    PawnHashTable* pawnTable = nullptr;

    // Full evaluation of `board` for the side to move.
    int evaluate(const Board& board) const { return evaluate(board, nullptr); }

    // The same, also filling `trace` when it is not null.
    int evaluate(const Board& board, EvalTrace* trace) const;

    // Material-only shortcut: when raw material is more than the lazy
    // margin outside (alpha, beta) it is returned as is; otherwise the full
    // evaluation.
    int evaluateLazy(const Board& board, int alpha, int beta) const;

    // The search's evaluation: the same score as evaluateLazy, but a full
    // evaluation is first looked up among recent ones by position key
    // (about a third of the search's full evaluations repeat a position
    // evaluated shortly before). The board's key must be its Zobrist
    // key, as on every board the search reaches by making moves; a board
    // put together by hand goes to evaluateLazy.
    int evaluateCached(const Board& board, int alpha, int beta) const;

private:
    // Recent full evaluations, direct-mapped by the low CacheBits bits of
    // the key: a slot holds the key's upper 48 bits and the score in the
    // low 16 bits (0: empty). Scores of a strength-limited engine are never
    // cached.
    static constexpr unsigned CacheBits = 16;
    static constexpr unsigned CacheSize = 1u << CacheBits;
    mutable std::uint64_t cache[CacheSize] = {};
};
