// EngineOutput: how the search reports to the current front end, with the
// console and null implementations, and the two functions that write a line
// to the GUI.
#pragma once

#include <cstdint>

#include "main/settings.h"

class Engine;
class ProtocolHandler;

// Bound of a reported score.
inline constexpr int BoundExact = 0;
inline constexpr int BoundUpper = 1;  // the search failed low
inline constexpr int BoundLower = 2;  // the search failed high

class EngineOutput {
public:
    virtual ~EngineOutput() = default;

    // Final move of a search; stopReason is the Engine's stopReason.
    virtual void reportBestMove(int stopReason) = 0;
    // One finished iteration (score from the side to move, bound 0/1/2).
    virtual void reportPv(int depth, int score, const Move* pv, int pvLength, uint64_t nodes,
                          double elapsedMicros, unsigned selDepth, int bound) = 0;
    // One line of a multi-PV search, index 1 for the best line.
    virtual void reportMultiPv(int index, int depth, int score, const Move* pv, int pvLength,
                               uint64_t nodes, double elapsedMicros, unsigned selDepth,
                               int bound) = 0;
    virtual void reportHashFull(int permille) = 0;
    virtual void reportDepth(int depth) = 0;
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
    void pollInput() override {}
    void reportCurrentMove(Move, int) override {}
    void reportRootScore(int) override {}
    void reportString(const char*) override {}
};

// Reports each iteration as a console search line on standard output (and at
// log level info); used before a protocol is chosen and in the command-line modes.
class ConsoleOutput : public EngineOutput {
public:
    void reportBestMove(int) override {}
    void reportPv(int depth, int score, const Move* pv, int pvLength, uint64_t nodes,
                  double elapsedMicros, unsigned selDepth, int bound) override;
    void reportMultiPv(int index, int depth, int score, const Move* pv, int pvLength,
                       uint64_t nodes, double elapsedMicros, unsigned selDepth,
                       int bound) override;
    void reportHashFull(int) override {}
    void reportDepth(int) override {}
    void pollInput() override {}  // input stays unread in the command-line modes
    void reportCurrentMove(Move, int) override {}
    void reportRootScore(int) override {}
    void reportString(const char*) override {}
};

// Formats the console search line (without line end) into `out` (LineBufferSize
// bytes). Index 1 gives the full form, any other index the indented form.
void formatConsoleLine(char* out, int index, int depth, int score, const Move* pv, int pvLength,
                       uint64_t nodes, double elapsedMicros, unsigned selDepth, int bound);

// Formats (cut at LineBufferSize - 1 characters), writes the text and a line
// end to standard output, and logs it at level gui as ">> text".
void sendToGui(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a ready text.
void sendLine(const char* text);
