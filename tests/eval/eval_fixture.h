// Shared helpers of the evaluation tests: table set-up, boards from FEN,
// colour-mirrored FENs and the FEN lines of the test data files.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "eval/evaluator.h"
#include "eval/init.h"
#include "eval/pawns.h"
#include "eval/strength.h"

// Process-wide tables, built once for every evaluation test.
class EvalTablesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { initEvaluationTables(); }
};

// Board from FEN; fails the test when the FEN is rejected.
inline Board boardFromFen(const char* fen) {
    Board board;
    EXPECT_EQ(setBoardFromFen(board, fen), 1) << fen;
    return board;
}

// The colour mirror of a FEN: ranks flipped, colours swapped, the other side
// to move, castling letters and en-passant rank mirrored. Only the first
// four fields are kept.
inline std::string mirrorFen(const std::string& fen) {
    char placement[128], side[8], castling[16] = "-", ep[8] = "-";
    if (std::sscanf(fen.c_str(), "%127s %7s %15s %7s", placement, side, castling, ep) < 2) return "";
    std::vector<std::string> ranks;
    std::string rank;
    for (const char* p = placement; *p; ++p) {
        if (*p == '/') {
            ranks.push_back(rank);
            rank.clear();
        } else {
            const unsigned char c = static_cast<unsigned char>(*p);
            rank += static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
        }
    }
    ranks.push_back(rank);
    std::string out;
    for (size_t i = ranks.size(); i-- > 0;) out += ranks[i] + (i ? "/" : "");
    out += side[0] == 'w' ? " b " : " w ";
    std::string rights;
    for (const char* p = castling; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        rights += static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
    }
    out += rights + " ";
    if (ep[0] != '-' && ep[1] != '\0') {
        out += ep[0];
        out += ep[1] == '6' ? '3' : '6';
    } else {
        out += "-";
    }
    return out;
}

// The FEN part (first four fields) of every line of a test data file.
inline std::vector<std::string> fensOfFile(const char* name) {
    std::vector<std::string> fens;
    const std::string path = std::string(VEXLOR_TEST_DATA) + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return fens;
    char line[1024];
    while (std::fgets(line, sizeof line, file)) {
        char a[128], b[8], c[16], d[8];
        if (std::sscanf(line, "%127s %7s %15s %7s", a, b, c, d) == 4)
            fens.push_back(std::string(a) + " " + b + " " + c + " " + d);
    }
    std::fclose(file);
    return fens;
}

// Turns strength limitation off for the test and restores it afterwards.
class StrengthGuard {
public:
    StrengthGuard(int limited, int elo) : savedLimited(strengthLimited), savedElo(strengthElo) {
        strengthLimited = limited;
        strengthElo = elo;
    }
    ~StrengthGuard() {
        strengthLimited = savedLimited;
        strengthElo = savedElo;
    }

private:
    int savedLimited;
    int savedElo;
};
