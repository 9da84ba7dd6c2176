/*
 * Maps the first command-line argument to a one-shot mode: help, the test, perft, evaluation, FEN
 * check and exchange suites, the perft variants, book building and the benchmark.
 * dispatchCommandLine compares argv[1] with each mode name in turn and checks the argument count.
 * It checks suite files in advance with suiteFileReadable, then prepares the shared Engine (tables
 * of the configured Hash size and a new game) before handing over. The return value tells
 * runProgram whether to start the command loop, stop without teardown (0) or tear down (1).
 */
#include "main/cmdline.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/identity.h"
#include "base/platform.h"
#include "board/fen.h"
#include "log/logger.h"
#include "main/bench.h"
#include "main/settings.h"
#include "modes/buildbook.h"
#include "modes/evalsuite.h"
#include "modes/perftreport.h"
#include "modes/testsuite.h"
#include "search/engine.h"
#include "search/tables.h"

namespace {

// Decimal value of an argument, saturated to the int range (text that is not
// a number gives 0).
int decimalArgument(const char* text) {
    // strtol clamps only to the long range, so these extra clamps matter where long is wider than
    // int; for example "99999999999" gives INT_MAX with a 64-bit long.
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<int>(value);
}

// Tables for the configured hash size and a new game.
void prepareEngine(EngineSettings& settings) {
    initTables(*settings.engine, settings.Hash);
    settings.engine->newGame();
}

// Every search of a suite gets the same time (microseconds).
void setMoveTime(Engine& engine, int micros) {
    SearchLimits limits = engine.limits();
    limits.searchMode = ModeMoveTime;
    limits.moveTime = micros;
    engine.setLimits(limits);
}

// A suite mode's file must be readable before the mode starts: otherwise
// the run would end silently, as if the suite were empty. Says why on
// standard error (and in the log, as the suites do) and returns false.
bool suiteFileReadable(const char* fileName, const char* suiteName) {
    int cause = 0;
    std::FILE* file = std::fopen(fileName, "r");
    if (file == nullptr) {
        cause = causeOfFailedOpen(fileName, errno);
    } else {
        std::fclose(file);
        // fopen in read mode can succeed on a directory on POSIX systems, so a directory is caught
        // separately and reported as EISDIR.
        if (lookUpFile(fileName).kind == FileKind::Directory) cause = EISDIR;
    }
    if (cause == 0) return true;
    logger.logWrite(LogError, "file not found : %s", fileName);
    std::fprintf(stderr, "Cannot read %s file %s (%s)\n", suiteName, fileName, std::strerror(cause));
    return false;
}

enum class PerftKind { Count, Detailed, Divide };

// -perft / -perftd / -divide: depth [-fen FEN].
int runPerftMode(EngineSettings& settings, int argumentCount, char** argv, PerftKind kind) {
    // argumentCount excludes the program name: 2 means "mode depth" and 4 means "mode depth -fen
    // FEN". A count of 3, or an argv[3] other than -fen, falls back to the command loop.
    const bool withFen = argumentCount == 4;
    if (!(argumentCount == 2 || (withFen && std::strcmp(argv[3], "-fen") == 0))) return RunCommandLoop;
    const int depth = decimalArgument(argv[2]);
    prepareEngine(settings);
    Engine& engine = *settings.engine;
    if (withFen && !setPositionFromFen(engine, argv[4])) {
        std::printf("Bad FEN string !\n");
        // Returning 0 makes runProgram exit without teardown.
        return 0;
    }
    switch (kind) {
    case PerftKind::Count: perft(engine.perftTester, depth); break;
    case PerftKind::Detailed: perftDetailed(engine.perftTester, depth); break;
    case PerftKind::Divide: divide(engine.perftTester, depth); break;
    }
    return 1;
}

}  // namespace

int testSuiteMoveTime(const char* secondsArgument) {
    if (secondsArgument == nullptr) return 5000000;
    const auto seconds = static_cast<float>(std::strtod(secondsArgument, nullptr));
    // Negative (and unreadable NaN) times give the default; huge ones saturate.
    if (!(seconds >= 0.0f)) return 5000000;
    // Example: "2.5" gives 2,500,000 µs, while "3000" gives 3e9, which reaches the saturation test
    // below.
    const float micros = seconds * 1000000.0f;
    // The float literal rounds to 2147483648, so the >= test catches every value that would
    // overflow the int conversion.
    if (micros >= 2147483647.0f) return INT_MAX;
    return static_cast<int>(micros);
}

void printHelp(const EngineSettings& settings) {
    std::printf("%s %s (%s) by %s\n", EngineName, EngineVersion, settings.buildText, EngineAuthor);
    std::printf("Built on %s at %s\n", BuildDate, BuildTime);
    if (settings.popcountAvailable) std::printf("Popcount instruction enable\n");
    std::printf("\n");
    std::printf("Vexlor -testsuite <filename.epd> <time>\n");
    std::printf("Vexlor -perftsuite <filename.epd> <depth>\n");
    std::printf("Vexlor -perft <depth>\n");
    std::printf("Vexlor -perft <depth> -fen \"<fen-string>\"\n");
    std::printf("Vexlor -perftd <depth>\n");
    std::printf("Vexlor -perftd <depth> -fen \"<fen-string>\"\n");
    std::printf("Vexlor -divide <depth>\n");
    std::printf("Vexlor -divide <depth> -fen \"<fen-string>\"\n");
    std::printf("Vexlor -buildbook <file.pgn> <file.bin> <depth> <count>\n");
}

int dispatchCommandLine(EngineSettings& settings, int argc, char** argv) {
    // For example, "prog -testsuite f.epd 10" gives an argumentCount of 3.
    const int argumentCount = argc - 1;
    const char* mode = argv[1];
    Engine& engine = *settings.engine;

    if (std::strcmp(mode, "-help") == 0) {
        printHelp(settings);
        return 1;
    }
    if (std::strcmp(mode, "-testsuite") == 0) {
        if (argumentCount != 2 && argumentCount != 3) return RunCommandLoop;
        if (!suiteFileReadable(argv[2], "test suite")) return 0;
        const int moveTime = testSuiteMoveTime(argumentCount == 3 ? argv[3] : nullptr);
        prepareEngine(settings);
        setMoveTime(engine, moveTime);
        runTestSuite(engine, argv[2]);
        return 1;
    }
    if (std::strcmp(mode, "-perftsuite") == 0) {
        if (argumentCount != 2 && argumentCount != 3) return RunCommandLoop;
        // Without a depth the suite runs at depth 1. A negative depth becomes 5, while text that
        // is not a number gives 0 and is kept.
        int depth = argumentCount == 2 ? 1 : decimalArgument(argv[3]);
        if (depth < 0) depth = 5;
        if (!suiteFileReadable(argv[2], "perft suite")) return 0;
        prepareEngine(settings);
        runPerftSuite(engine.perftTester, argv[2], depth);
        return 1;
    }
    if (std::strcmp(mode, "-evalsuite") == 0) {
        if (argumentCount != 2) return RunCommandLoop;
        if (!suiteFileReadable(argv[2], "evaluation suite")) return 0;
        prepareEngine(settings);
        runEvalSuite(engine, argv[2]);
        return 1;
    }
    if (std::strcmp(mode, "-checkfensuite") == 0) {
        if (argumentCount != 2) return RunCommandLoop;
        if (!suiteFileReadable(argv[2], "FEN check suite")) return 0;
        prepareEngine(settings);
        runCheckFenSuite(engine, argv[2]);
        return 1;
    }
    if (std::strcmp(mode, "-testsee") == 0) {
        if (argumentCount != 2) return RunCommandLoop;
        if (!suiteFileReadable(argv[2], "exchange test")) return 0;
        prepareEngine(settings);
        // The exchange test gets 10 seconds (10,000,000 µs) per search.
        setMoveTime(engine, 10000000);
        runSeeTest(engine, argv[2]);
        return 1;
    }
    if (std::strcmp(mode, "-perftd") == 0) return runPerftMode(settings, argumentCount, argv, PerftKind::Detailed);
    if (std::strcmp(mode, "-perft") == 0) return runPerftMode(settings, argumentCount, argv, PerftKind::Count);
    if (std::strcmp(mode, "-divide") == 0) return runPerftMode(settings, argumentCount, argv, PerftKind::Divide);
    if (std::strcmp(mode, "-buildbook") == 0) {
        if (argumentCount != 5) return RunCommandLoop;
        const int depth = decimalArgument(argv[4]);
        const int count = decimalArgument(argv[5]);
        // Book building always uses a 32 MB table, whatever Hash says.
        initTables(engine, 32);
        engine.newGame();
        // A failed build returns 0, so runProgram skips teardown.
        if (!buildBook(engine, argv[2], argv[3], depth, count)) return 0;
        return 1;
    }
    if (std::strcmp(mode, "bench") == 0 || std::strcmp(mode, "-bench") == 0) {
        if (argumentCount != 1) return RunCommandLoop;
        // The benchmark builds its own Engine, so settings.engine and the configured Hash play no
        // part here.
        return runBenchMode() ? 1 : 0;
    }
    // An unknown first argument is only logged; the program then goes on to the command loop.
    logger.logWrite(LogWarning, "Unknown command line parameter '%s'", mode);
    return RunCommandLoop;
}
