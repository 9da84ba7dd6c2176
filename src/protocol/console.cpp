/*
 * ConsoleProtocol is the first handler, and it waits for the line that names a protocol. On "uci"
 * or "xboard" it deletes itself and installs the matching handler, which attaches its output to
 * the Engine and then answers that same line. Lines starting with "setvalue " are accepted and do
 * nothing. "quit" and any other line return 0, which the command loop takes as a request to quit.
 */
#include "protocol/console.h"

#include <cstring>

#include "log/logger.h"
#include "protocol/settings.h"
#include "protocol/uci.h"
#include "protocol/xboard.h"
#include "search/engine.h"

// A null engine is ignored, so nothing is attached.
void attachEngineOutput(Engine* engine, EngineOutput* output) {
    if (engine != nullptr) engine->attachOutput(output);
}

ConsoleProtocol::ConsoleProtocol(Engine* engineRef, EngineSettings* settingsRef)
    : ProtocolHandler(engineRef, settingsRef) {
    output.bind(engine, this, settings);
}

// Binds again before attaching, so the Engine receives an output tied to this handler's current
// engine and settings.
void ConsoleProtocol::attach() {
    output.bind(engine, this, settings);
    attachEngineOutput(engine, &output);
}

namespace {

// Replaces the console handler (already destroyed by the caller) by the
// chosen front end and lets it answer the selecting line.
template <typename Handler>
int switchProtocol(Engine* engine, EngineSettings* settings, int kind, const char* logText, const char* line) {
    settings->protocolKind = kind;
    logger.logWrite(LogInfo, "%s", logText);
    Handler* handler = new Handler(engine, settings);
    // The new handler becomes settings->protocol before it attaches and answers the line, so it is
    // the current handler while it works.
    settings->protocol = handler;
    handler->attach();
    handler->handleLine(line);
    return 1;
}

}  // namespace

// After the delete, this object no longer exists, so only the local copies are used from then on.
int ConsoleProtocol::handleLine(const char* line) {
    // Members are copied first: choosing a protocol destroys this handler.
    Engine* const engineRef = engine;
    EngineSettings* const settingsRef = settings;

    if (std::strcmp(line, "uci") == 0) {
        delete settingsRef->protocol;  // this handler
        settingsRef->protocol = nullptr;
        return switchProtocol<UciProtocol>(engineRef, settingsRef, ProtocolUci, "using protocol UCI", "uci");
    }
    if (std::strcmp(line, "xboard") == 0) {
        delete settingsRef->protocol;
        settingsRef->protocol = nullptr;
        return switchProtocol<XboardProtocol>(engineRef, settingsRef, ProtocolXboard, "using protocol XBoard",
                                              "xboard");
    }
    if (std::strncmp(line, "setvalue ", 9) == 0) return 1;
    if (std::strcmp(line, "quit") == 0) return 0;
    // An unknown first line returns 0 just like "quit", so the command loop stops.
    logger.logWrite(LogError, "unknown protocol '%s'", line);
    return 0;
}
