// Command-line modes: -help, the test suites, perft/divide and book building.
#pragma once

struct EngineSettings;

// Result of dispatching the arguments when no mode ran to an end.
inline constexpr int RunCommandLoop = -1;

// Dispatches argv[1] (argc >= 2). Returns RunCommandLoop when the command
// loop must start instead (unknown first argument, wrong argument count),
// 0 when the mode failed without teardown (rejected -fen, failed book build,
// a suite file that cannot be read: said on standard error), and 1 after a
// mode that must be followed by the teardown.
int dispatchCommandLine(EngineSettings& settings, int argc, char** argv);

// Microseconds per position of "-testsuite": 5 seconds without the argument
// (nullptr) or for a negative number of seconds, else seconds x 1000000
// in single precision, truncated (saturated at the int range).
int testSuiteMoveTime(const char* secondsArgument);

// The -help text on standard output.
void printHelp(const EngineSettings& settings);
