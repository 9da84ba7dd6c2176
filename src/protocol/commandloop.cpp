#include "protocol/commandloop.h"

#include <cstdio>
#include <cstring>

#include "log/logger.h"
#include "main/settings.h"
#include "protocol/handler.h"
#include "protocol/output.h"

int readInputLine(EngineSettings& settings) {
    char* line = settings.lineBuffer;
    if (std::fgets(line, LineBufferSize, stdin) == nullptr)
        return 0;
    // A carriage return before the line feed stays part of the line.
    char* lineFeed = std::strchr(line, '\n');
    if (lineFeed != nullptr)
        *lineFeed = '\0';
    return 1;
}

void dispatchInputLine(EngineSettings& settings) {
    const char* line = settings.lineBuffer;
    logger.logWrite(LogGui, "<< %s", line);
    if (line[0] == '\0')
        return;
    // Looked up anew for every line: the first command replaces the handler.
    if (settings.protocol != nullptr && settings.protocol->handleLine(line) == 0)
        settings.quitRequested = true;
}

void runCommandLoop(EngineSettings& settings) {
    if (settings.lineBuffer == nullptr)
        settings.lineBuffer = new char[LineBufferSize]();
    // Unbuffered, so that a line waiting on the descriptor is never hidden in
    // a stream buffer (the search polls the descriptor) and every answer
    // reaches the GUI at once.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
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
    if (settings.lineBuffer == nullptr || settings.quitRequested)
        return;
    if (!readInputLine(settings)) {
        // End of input during a search: stop it as a "quit" would, once.
        if (std::feof(stdin) && settings.protocol != nullptr && settings.protocol->handleLine("quit") == 0)
            settings.quitRequested = true;
        return;
    }
    dispatchInputLine(settings);
}
