// Shared set-up for the libFuzzer targets: one engine with small tables,
// standard input replaced by a pipe that never delivers data (so a search
// never reads the fuzzer's own input), and helpers to turn fuzz bytes into
// text and files.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "main/settings.h"
#include "search/engine.h"

namespace fuzz {

// Standard input becomes the read end of a pipe whose write end stays open:
// select() never reports data, so poll() never hands a line to a front end.
inline void silenceStandardInput() {
    int fds[2];
    if (pipe(fds) == 0) dup2(fds[0], 0);
}

// The engine lives for the whole fuzzing run; each input starts a new game.
inline Engine& sharedEngine() {
    static Engine* engine = [] {
        silenceStandardInput();
        auto* created = new Engine();
        created->initTables(1);
        created->newGame();
        return created;
    }();
    return *engine;
}

inline std::string asText(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // Embedded zeros would end the C strings early; keep the bytes visible.
    for (char& c : text)
        if (c == '\0') c = ' ';
    return text;
}

// Writes the bytes to a per-process scratch file and returns its name.
inline const char* writeScratchFile(const char* suffix, const std::uint8_t* data, std::size_t size) {
    static char name[256];
    std::snprintf(name, sizeof name, "/tmp/vexlor-fuzz-%d%s", static_cast<int>(getpid()), suffix);
    FILE* file = std::fopen(name, "wb");
    if (file == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    return name;
}

}  // namespace fuzz
