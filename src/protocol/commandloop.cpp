#include "protocol/commandloop.h"

#include <cstdio>

#include "base/identity.h"
#include "base/inputlines.h"
#include "log/logger.h"
#include "protocol/handler.h"
#include "protocol/output.h"
#include "protocol/settings.h"

int readInputLine(EngineSettings& settings) {
    settings.lineTooLong = false;
    if (settings.input == nullptr) return 0;
    switch (settings.input->take(settings.lineBuffer)) {
    case InputLineStore::Taken::Line: return 1;
    case InputLineStore::Taken::LongLine:
        // Acting on a piece could play half a move list, so the whole line
        // is dropped; its start stays in the buffer for the handler.
        settings.lineTooLong = true;
        return 1;
    case InputLineStore::Taken::End: break;
    }
    settings.lineBuffer[0] = '\0';
    return 0;
}

bool inputLineWaiting(const EngineSettings& settings) {
    return settings.input != nullptr && settings.input->lineWaiting();
}

void dispatchInputLine(EngineSettings& settings) {
    const char* line = settings.lineBuffer;
    if (settings.lineTooLong) {
        logger.logWrite(LogError, "input line longer than %d characters ignored", settings.lineBufferCapacity - 1);
        if (settings.protocol != nullptr) settings.protocol->rejectLongLine(line);
        return;
    }
    logger.logWrite(LogGui, "<< %s", line);
    if (line[0] == '\0') return;
    // Looked up anew for every line: the first command replaces the handler.
    if (settings.protocol != nullptr && settings.protocol->handleLine(line) == 0) settings.quitRequested = true;
}

void runCommandLoop(EngineSettings& settings) {
    if (settings.lineBuffer == nullptr) {
        settings.lineBuffer = new char[InputLineLimit]();
        settings.lineBufferCapacity = InputLineLimit;
    }
    // Lines come from the reader thread's store of standard input, which
    // a running search asks too.
    if (settings.input == nullptr)
        settings.input = &standardInputLines(static_cast<size_t>(settings.lineBufferCapacity));
    // Unbuffered, so that every answer reaches the GUI at once.
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    sendToGui("%s %s (%s) by %s", EngineName, EngineVersion, settings.buildText, EngineAuthor);

    while (!settings.quitRequested) {
        if (!readInputLine(settings)) {
            // End of input (the GUI is gone): finish as after "quit" instead
            // of retrying a read that can only fail again.
            settings.quitRequested = true;
            break;
        }
        dispatchInputLine(settings);
    }
}

void pollInputLine(EngineSettings& settings) {
    if (settings.lineBuffer == nullptr || settings.quitRequested) return;
    if (!readInputLine(settings)) {
        // End of input during a search: stop it as a "quit" would, once.
        if (settings.protocol != nullptr && settings.protocol->handleLine("quit") == 0)
            settings.quitRequested = true;
        return;
    }
    dispatchInputLine(settings);
}
