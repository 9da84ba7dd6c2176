// The evaluation's process-wide tables.
#include "eval/init.h"

#include "board/board.h"
#include "eval/params.h"

void initEvaluationTables() {
    initBoardTables();
    // White square s copies Black square s XOR 56, e.g. 59 from 3.
    mirrorPieceSquareTables();
    fillMobilityTables();
}
