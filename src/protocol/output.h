// ConsoleOutput: the search's reports as console lines, before a protocol
// is chosen. The output interface itself is the search's (search/output.h);
// the line writers are log/guiline.h.
#pragma once

#include <cstdint>

#include "log/guiline.h"
#include "search/output.h"

// Reports each iteration as a console search line on standard output (and at
// log level info); used before a protocol is chosen and in the command-line modes.
class ConsoleOutput : public EngineOutput {
public:
    void reportBestMove(int) override {}
    void reportPv(int depth, int score, const Move* pv, int pvLength, uint64_t nodes, double elapsedMicros,
                  unsigned selDepth, int bound) override;
    void reportMultiPv(int index, int depth, int score, const Move* pv, int pvLength, uint64_t nodes,
                       double elapsedMicros, unsigned selDepth, int bound) override;
    void reportHashFull(int) override {}
    void reportDepth(int) override {}
    // Input stays unread in the command-line modes.
    bool inputWaiting() override { return false; }
    void pollInput() override {}
    void reportCurrentMove(Move, int) override {}
    void reportRootScore(int) override {}
    void reportString(const char*) override {}
};

// Formats the console search line (without line end) into `out` (LineBufferSize
// bytes). Index 1 gives the full form, any other index the indented form.
void formatConsoleLine(char* out, int index, int depth, int score, const Move* pv, int pvLength, uint64_t nodes,
                       double elapsedMicros, unsigned selDepth, int bound);
