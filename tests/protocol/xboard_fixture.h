// An XBoard front end driven in-process: a real Engine with small tables,
// the settings record, and handleLine calls whose standard output is
// captured. The input lines come from a store of the fixture's own, which
// stays empty unless a test appends to it, so a search's input poll finds no
// line (nor the end of input) by itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/inputlines.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/move.h"
#include "eval/strength.h"
#include "main/settings.h"
#include "protocol/xboard.h"
#include "search/engine.h"

class XboardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        setDefaultSettings(settings);
        settings.Hash = 1;
        settings.engine = engine.get();
        settings.lineBuffer = lineBuffer;
        settings.input = &input;
        protocol = std::make_unique<XboardProtocol>(engine.get(), &settings);
        protocol->attach();
        settings.protocol = protocol.get();
        savedElo = strengthElo;
        savedLimited = strengthLimited;
        send("xboard");
    }

    void TearDown() override {
        settings.protocol = nullptr;
        protocol.reset();
        engine->releaseTables();
        engine.reset();
        strengthElo = savedElo;
        strengthLimited = savedLimited;
    }

    // Handles one line; returns what was written to standard output.
    std::string send(const std::string& line, int* result = nullptr) {
        testing::internal::CaptureStdout();
        const int status = protocol->handleLine(line.c_str());
        if (result != nullptr) *result = status;
        return testing::internal::GetCapturedStdout();
    }

    // Handles several lines; returns everything written.
    std::string sendAll(const std::vector<std::string>& lines) {
        std::string written;
        for (const std::string& line : lines) written += send(line);
        return written;
    }

    std::string fen() const {
        char text[FenBufferSize];
        positionToFen(*engine, text);
        return text;
    }

    // The legal move with this coordinate text, 0 when there is none.
    Move legalMove(const char* text) {
        MoveEntry moves[MaxMoves];
        const int count = generateLegalMoves(engine->board, moves, isInCheck(engine->board));
        for (int i = 0; i < count; ++i) {
            char moveText[MoveTextSize];
            if (std::strcmp(moveToText(moves[i].move, engine->board.chess960, moveText), text) == 0)
                return moves[i].move;
        }
        return 0;
    }

    static int countLines(const std::string& text, const std::string& prefix) {
        int count = 0;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            if (text.compare(start, prefix.size(), prefix) == 0) ++count;
            start = end + 1;
        }
        return count;
    }

    std::unique_ptr<Engine> engine;
    EngineSettings settings;
    std::unique_ptr<XboardProtocol> protocol;
    char lineBuffer[LineBufferSize] = {};
    InputLineStore input{LineBufferSize, 1u << 20};
    int savedElo = 2600;
    int savedLimited = 0;
};
