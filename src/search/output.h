// EngineOutput: how the search reports to the current front end, and the
// NullOutput the Engine uses until a front end attaches.
#pragma once

#include <cstdint>

#include "board/types.h"

class Engine;
class ProtocolHandler;
struct EngineSettings;

class EngineOutput {
public:
    virtual ~EngineOutput() = default;

    // Final move of a search; stopReason is the Engine's stopReason.
    virtual void reportBestMove(int stopReason) = 0;
    // One finished iteration (score from the side to move, bound 0/1/2).
    virtual void reportPv(int depth, int score, const Move* pv, int pvLength, uint64_t nodes, double elapsedMicros,
                          unsigned selDepth, int bound) = 0;
    // One line of a multi-PV search, index 1 for the best line.
    virtual void reportMultiPv(int index, int depth, int score, const Move* pv, int pvLength, uint64_t nodes,
                               double elapsedMicros, unsigned selDepth, int bound) = 0;
    virtual void reportHashFull(int permille) = 0;
    virtual void reportDepth(int depth) = 0;
    // Whether a line of input (or the end of the input) waits; asked once
    // per poll interval of a running search, so it must be cheap.
    virtual bool inputWaiting() = 0;
    // Standard input holds a line while a search runs: read and handle it.
    virtual void pollInput() = 0;
    virtual void reportCurrentMove(Move move, int moveNumber) = 0;
    virtual void reportRootScore(int score) = 0;
    virtual void reportString(const char* text) = 0;

    // Sets the three references (done when the owning handler is created or attached).
    void bind(Engine* engineRef, ProtocolHandler* handlerRef, EngineSettings* settingsRef) {
        engine = engineRef;
        handler = handlerRef;
        settings = settingsRef;
    }

    Engine* engine = nullptr;
    ProtocolHandler* handler = nullptr;
    EngineSettings* settings = nullptr;
};

// Reports nothing; the Engine's output until a front end attaches.
class NullOutput : public EngineOutput {
public:
    void reportBestMove(int) override {}
    void reportPv(int, int, const Move*, int, uint64_t, double, unsigned, int) override {}
    void reportMultiPv(int, int, int, const Move*, int, uint64_t, double, unsigned, int) override {}
    void reportHashFull(int) override {}
    void reportDepth(int) override {}
    bool inputWaiting() override { return false; }
    void pollInput() override {}
    void reportCurrentMove(Move, int) override {}
    void reportRootScore(int) override {}
    void reportString(const char*) override {}
};
