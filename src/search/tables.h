// The engine's one initialisation routine and the search's reduction table.
#pragma once

#include <cstdint>

class Engine;

// Late-move reductions in plies, [remaining plies][moves tried], each
// index capped at 63 by the caller; 0..6.
extern int32_t ReductionTable[64][64];

// Builds the board tables, completes the evaluation tables, (re)allocates
// the Engine's transposition table (hashMegabytes) and pawn hash table,
// links the evaluator and the perft tester to the Engine, and builds the
// reduction table. Safe to call again whenever no search runs. The Engine's
// member initTables forwards here.
void initTables(Engine& engine, int hashMegabytes);

// The process-wide tables alone (board tables, White piece-square rows,
// mobility, reductions), for tools and tests that evaluate without an Engine.
void initStaticTables();

// Builds ReductionTable.
void buildReductionTable();
