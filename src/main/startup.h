// The program entry: settings, log, Engine and front end set-up, the
// command-line modes and the orderly end.
#pragma once

struct EngineSettings;

// Runs the whole program on the argument vector; returns the exit status
// (1 after an orderly end, 0 after a failed processor check, a rejected
// -fen position, a failed book build or a suite file that cannot be read).
int runProgram(int argc, char** argv);

// Configures the program-wide logger from the settings (levels, format, PID
// in the name) and opens the log file when LogLevel is not 0.
void configureLogger(const EngineSettings& settings);

// Releases the Engine's tables, the handler, the line buffer and the Engine,
// logs "End." and closes the log. Returns exit status 1.
int teardown(EngineSettings& settings);
