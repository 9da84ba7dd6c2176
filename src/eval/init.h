// The evaluation's process-wide tables.
#pragma once

// Builds the board tables (attack sets, magics, Zobrist keys) and completes
// the evaluation tables (White piece-square rows, mobility). Idempotent.
void initEvaluationTables();
