#include "log/guiline.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "log/logger.h"

namespace {

// Writes the text and a line end to standard output in one call and logs it
// as a line sent to the GUI.
void writeGuiLine(const char* text) {
    char line[LineBufferSize + 1];
    const size_t length = std::strlen(text);
    std::memcpy(line, text, length);
    line[length] = '\n';
    std::fwrite(line, 1, length + 1, stdout);
    std::fflush(stdout);
    logger.logWrite(LogGui, ">> %s", text);
}

}  // namespace

void sendToGui(const char* format, ...) {
    char text[LineBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    writeGuiLine(text);
}

void sendLine(const char* text) {
    char cut[LineBufferSize];
    std::snprintf(cut, sizeof cut, "%s", text);
    writeGuiLine(cut);
}
