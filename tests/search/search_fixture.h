// Shared helpers of the search tests: an initialised Engine on the heap, move
// lookup by coordinate text, and an output that records every report.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/move.h"
#include "search/engine.h"

// One reportPv / reportMultiPv call.
struct RecordedLine {
    int index;  // 0 for reportPv, else the multi-PV line number
    int depth;
    int score;
    std::vector<Move> line;
    uint64_t nodes;
    int bound;
};

class RecordingOutput : public NullOutput {
public:
    std::vector<RecordedLine> lines;
    std::vector<int> bestMoves;  // stop reasons passed to reportBestMove
    std::vector<int> depths;     // reportDepth calls

    void reportBestMove(int stopReason) override { bestMoves.push_back(stopReason); }
    void reportPv(int depth, int score, const Move* pv, int length, uint64_t nodes, double, unsigned,
                  int bound) override {
        lines.push_back({0, depth, score, std::vector<Move>(pv, pv + length), nodes, bound});
        onLine(lines.back());
    }
    void reportMultiPv(int index, int depth, int score, const Move* pv, int length, uint64_t nodes, double,
                       unsigned, int bound) override {
        lines.push_back({index, depth, score, std::vector<Move>(pv, pv + length), nodes, bound});
        onLine(lines.back());
    }
    void reportDepth(int depth) override { depths.push_back(depth); }

    // Hook for tests that act during a search.
    virtual void onLine(const RecordedLine&) {}
};

// A fresh engine with small tables, reset for a new game.
inline std::unique_ptr<Engine> makeEngine(int megabytes = 8) {
    auto engine = std::make_unique<Engine>();
    engine->initTables(megabytes);
    engine->newGame();
    engine->useBook = 0;
    return engine;
}

// The legal move of the position whose coordinate text is `text`; 0 if none.
inline Move findMove(Engine& engine, const char* text) {
    MoveList list;
    const int count = generateLegalMoves(engine.board, list.moves, isInCheck(engine.board));
    char buffer[MoveTextSize];
    for (int i = 0; i < count; ++i)
        if (std::strcmp(moveToText(list.moves[i].move, 0, buffer), text) == 0) return list.moves[i].move;
    return 0;
}

inline std::string moveText(Move move) {
    char buffer[MoveTextSize];
    return moveToText(move, 0, buffer);
}

// Sets a FEN and asserts that it was accepted.
inline void setFen(Engine& engine, const char* fen) { ASSERT_EQ(setPositionFromFen(engine, fen), 1) << fen; }

// Fixed-depth search of the engine's position.
inline void searchDepth(Engine& engine, int depth) {
    engine.searchMode = ModeFixedDepth;
    engine.depthLimit = depth;
    engine.think(0);
}
