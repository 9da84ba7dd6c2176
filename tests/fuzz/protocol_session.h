// Feeds fuzz bytes, line by line, into a protocol handler as the command loop
// would. Lines that would start unbounded work (infinite analysis, pondering
// without end, deep perft, huge hash tables) are rewritten into bounded ones,
// so every input finishes quickly while still reaching the same code.
#pragma once

#include <memory>

#include "fuzz_support.h"
#include "protocol/handler.h"

namespace fuzz {

// Rewrites one line so its work stays bounded; returns false to drop it.
// Every search is limited by `searchLimitLine` (UCI: the go line is replaced
// by it; XBoard: it is an sd command re-sent after every line).
inline bool boundLine(std::string& line, const char* searchLimitLine, bool uci) {
    auto startsWith = [&](const char* prefix) { return line.rfind(prefix, 0) == 0; };
    for (const char* unbounded : {"perft", "divide", "quit", "hard", "analyze", "sd", "setoption name Hash",
                                  "setoption name OwnBook", "setoption name Book", "setoption name Ponder"})
        if (startsWith(unbounded)) return false;
    if (uci && startsWith("go")) line = searchLimitLine;
    return true;
}

template <class Handler>
void runSession(const std::uint8_t* data, std::size_t size, const char* firstLine, const char* searchLimitLine,
                bool uci) {
    Engine& engine = sharedEngine();
    static EngineSettings settings;
    static char lineBuffer[LineBufferSize];
    setDefaultSettings(settings);
    settings.Hash = 1;  // the front ends size the tables from it at selection
    settings.engine = &engine;
    settings.lineBuffer = lineBuffer;
    engine.newGame();
    auto handler = std::make_unique<Handler>(&engine, &settings);
    settings.protocol = handler.get();
    handler->attach();
    // The protocol's first line sizes and builds every table; once per
    // process is enough, later sessions find the engine ready.
    static bool selected = false;
    if (!selected) {
        handler->handleLine(firstLine);
        selected = true;
    }
    if (!uci) handler->handleLine(searchLimitLine);
    std::string text = asText(data, size);
    std::size_t start = 0;
    int lines = 0;
    while (start < text.size() && lines++ < 64) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, std::min<std::size_t>(end - start, LineBufferSize - 1));
        start = end + 1;
        if (line.empty() || !boundLine(line, searchLimitLine, uci)) continue;
        if (handler->handleLine(line.c_str()) == 0) break;
        // XBoard commands such as level, st or new change the search mode:
        // restore the depth cap before the next line can start a search.
        if (!uci) handler->handleLine(searchLimitLine);
        if (!engine.board.isConsistent()) std::abort();
    }
    settings.protocol = nullptr;
    engine.output = &engine.nullOutput;
}

}  // namespace fuzz
