// The search benchmark: every bench position searched to a fixed depth from
// a cleared transposition table. Its node total is the search's signature:
// the same on every run and every build configuration, changed only by a
// change of search behaviour.
#pragma once

#include <cstdint>
#include <cstdio>

class Engine;

inline constexpr int BenchDefaultDepth = 9;
inline constexpr int BenchHashMegabytes = 16;

struct BenchResult {
    uint64_t nodes = 0;       // total over the positions
    double micros = 0.0;      // wall time of the searches alone
    double cpuSeconds = 0.0;  // processor time, table clearing included
};

// Gives `engine` fresh tables of BenchHashMegabytes and a new game without
// the book, searches every bench position to `depth` (1..127) and releases
// the tables. Writes one line per position (number, move, nodes, time) to
// `perPosition` unless it is null. Returns false, saying which position on
// standard error, when a position is rejected.
bool runBench(Engine& engine, int depth, std::FILE* perPosition, BenchResult& result);

// Nodes per second of a run's searches (0 when no time was measured).
uint64_t benchNodesPerSecond(const BenchResult& result);

// The "bench" command-line mode: runs the benchmark at the default depth on
// an Engine of its own (so vexlor.ini and the engine's state play no part)
// and ends with the line "<nodes> nodes <nps> nps" that testing frameworks
// read. Returns false when the benchmark could not run.
bool runBenchMode();
