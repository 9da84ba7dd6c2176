// Recognition of a few endings, from the material signature alone, that the
// general evaluation would misjudge: draws by insufficient material, mates
// against a lone king, king and pawn against king (by bitbase), and minor
// piece endings without pawns that are scaled down.
#pragma once

#include "board/board.h"

struct EndgameResult {
    int isFinal;  // 1: `score` is the final evaluation for the side to move
    int score;    // final score, side to move's view (when isFinal)
    int scale;    // otherwise: scale factor in 32nds for the general evaluation
};

// Runs for boards with phase 8 or less.
EndgameResult recogniseEndgame(const Board& board);
