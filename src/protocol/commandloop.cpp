#include "protocol/commandloop.h"

#include <cstdio>
#include <cstring>

#include "base/identity.h"
#include "log/logger.h"
#include "protocol/handler.h"
#include "protocol/output.h"
#include "protocol/settings.h"

namespace {

// Reads and drops the rest of a line that did not fit the buffer.
void discardRestOfLine() {
    int c;
    do {
        c = std::fgetc(stdin);
    } while (c != EOF && c != '\n');
}

}  // namespace

int readInputLine(EngineSettings& settings) {
    char* line = settings.lineBuffer;
    const int capacity = settings.lineBufferCapacity;
    settings.lineTooLong = false;
    if (std::fgets(line, capacity, stdin) == nullptr) return 0;
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') {
        line[--length] = '\0';
    } else if (length == static_cast<size_t>(capacity) - 1) {
        // The buffer is full: the line fits only if it ends right here.
        const int next = std::fgetc(stdin);
        if (next != '\n' && next != EOF) {
            // Acting on a piece could play half a move list, so the whole
            // line is dropped; its start stays in the buffer for the handler.
            discardRestOfLine();
            settings.lineTooLong = true;
            return 1;
        }
    }
    if (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
    return 1;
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
    if (settings.lineBuffer == nullptr || settings.quitRequested) return;
    if (!readInputLine(settings)) {
        // End of input during a search: stop it as a "quit" would, once.
        if (std::feof(stdin) && settings.protocol != nullptr && settings.protocol->handleLine("quit") == 0)
            settings.quitRequested = true;
        return;
    }
    dispatchInputLine(settings);
}
