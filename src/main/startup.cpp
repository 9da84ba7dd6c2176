/*
 * Starts and ends the program. It loads settings from the configuration file, configures the
 * logger from them, creates the Engine and a console front end and checks the processor, then runs
 * either a command-line mode or the interactive command loop. The logger is configured right after
 * loadSettings because its level, format and PID flag come from there. The Engine is created
 * before the protocol handler, which receives a pointer to it. teardown undoes the set-up,
 * stopping any search before the tables and objects are freed.
 */
#include "main/startup.h"

#include <cstdio>
#include <cstring>

#include "base/identity.h"
#include "base/platform.h"
#include "eval/strength.h"
#include "log/logger.h"
#include "main/cmdline.h"
#include "main/inifile.h"
#include "main/settings.h"
#include "protocol/commandloop.h"
#include "protocol/console.h"
#include "search/engine.h"

void configureLogger(const EngineSettings& settings) {
    logger.clearLevels();
    logger.registerLevel("info", "INFO");
    logger.registerLevel("debug", "DEBUG");
    logger.registerLevel("trace", "TRACE");
    logger.registerLevel("warning", "WARNING");
    logger.registerLevel("error", "ERROR");
    logger.registerLevel("critical", "CRITICAL");
    logger.registerLevel("gui", "GUI");

    logger.setTextFormat(settings.LogFormat == 0);
    logger.setLoggingEnabled(settings.LogLevel != 0);
    logger.setPidInName(settings.LogPID != 0);
    for (int level = 0; level < LogLevelCount; ++level)
        logger.setLevelEnabled(level, (settings.LogLevel >> level) & 1);
    if (settings.LogLevel != 0) logger.openLogFile();
}

namespace {

// The population-count build refuses to run on a processor without POPCNT;
// the other builds have nothing to check.
int checkProcessor(EngineSettings& settings) {
#if VEXLOR_USE_POPCNT
    settings.popcountAvailable = 0;
    const PopcountSupport support = processorPopcount();
    if (support == PopcountSupport::Absent) {
        logger.logWrite(LogCritical, "Hardware popcount not supported");
        std::printf("Hardware popcount not supported : use vexlor-%d%d-linux-64.exe\n", EngineVersionMajor,
                    EngineVersionMinor);
        return 0;
    }
    // Only an x86 processor can lack the instruction a population-count
    // build uses; elsewhere there is nothing to check.
    if (support == PopcountSupport::Present) logger.logWrite(LogInfo, "Hardware popcount detected");
    settings.popcountAvailable = 1;
#else
    (void)settings;
#endif
    return 1;
}

}  // namespace

int teardown(EngineSettings& settings) {
    Engine* engine = settings.engine;
    if (engine != nullptr) {
        // Pondering is turned off and the search aborted before the tables it uses are released.
        engine->setPonderAllowed(0);
        engine->abortSearch();
        engine->releaseTables();
    }
    delete settings.protocol;
    settings.protocol = nullptr;
    delete[] settings.lineBuffer;
    settings.lineBuffer = nullptr;
    // The Engine is deleted only after the protocol handler that was built with a pointer to it.
    delete engine;
    settings.engine = nullptr;

    logger.logWrite(LogInfo, "End.");
    logger.logClose();
    return 1;
}

int runProgram(int argc, char** argv) {
    useBinaryStandardStreams();
    EngineSettings settings;
    const int configFound = loadSettings(settings);
    configureLogger(settings);
    if (!configFound)
        logger.logWrite(LogWarning, "Config file %s not found, using default parameters", IniFileName);

    std::strcpy(settings.buildText, BuildText);
    logger.logWrite(LogInfo, "%s %s %s", EngineName, EngineVersion, settings.buildText);
    logger.logWrite(LogInfo, "Compiled on %s at %s", BuildDate, BuildTime);

    settings.engine = new Engine();
    setStrength(0, StrengthMaxElo);
    settings.engine->setMoveOverhead(settings.MoveOverhead);  // in range since loadSettings

    delete settings.protocol;
    settings.protocolKind = ProtocolNone;
    // The console handler receives both the Engine and the settings, and is attached right after
    // construction.
    settings.protocol = new ConsoleProtocol(settings.engine, &settings);
    settings.protocol->attach();
    settings.quitRequested = false;

    // Without POPCNT the program stops here: no teardown, the log file is
    // completed when the program ends.
    if (!checkProcessor(settings)) return 0;

    if (argc >= 2) {
        // RunCommandLoop (-1) matches neither test and falls through to the command loop below.
        const int status = dispatchCommandLine(settings, argc, argv);
        if (status == 0) return 0;
        if (status == 1) return teardown(settings);
    }
    runCommandLoop(settings);
    return teardown(settings);
}
