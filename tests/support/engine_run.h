// Runs the built engine (VEXLOR_EXE) in a fresh working directory with an
// optional vexlor.ini, and gives access to what it wrote there.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"
#include "support/tempdir.h"

// The first line of every command loop.
inline std::string expectedBanner() {
    return std::string("Vexlor 1.9.1 (") + (sizeof(void*) == 8 ? "64 bits" : "32 bits") + ") by Dravonne\n";
}

// An ini that turns on every log level in text format.
inline const char* const FullTextLogIni = "[Engine]\nLogLevel=127\nLogFormat=0\n";

struct EngineRun {
    TempWorkDir dir;
    ProcessResult result;

    // Starts the engine with `args`, writes `input` and closes standard input.
    void run(const std::vector<std::string>& args, const std::string& input, const char* ini = nullptr,
             double timeoutSeconds = 20.0) {
        if (ini != nullptr) dir.writeFile("vexlor.ini", ini);
        result = runProcess(VEXLOR_EXE, args, input, dir.path(), timeoutSeconds);
    }

    std::string textLog() const { return dir.readFile("logfile.txt"); }
};
