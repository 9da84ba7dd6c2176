#include "log/logger.h"

#include <cstring>

#include "base/clock.h"
#include "base/platform.h"

Logger logger;

namespace {

// Writes text into the HTML page so that it shows as text and never as
// markup: '&', '<' and '>' become entities, and so does '"' when the text
// stands inside a quoted attribute value.
void writeHtmlText(std::FILE* file, const char* text, bool inAttribute) {
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '&': std::fputs("&amp;", file); break;
        case '<': std::fputs("&lt;", file); break;
        case '>': std::fputs("&gt;", file); break;
        case '"':
            if (inAttribute) {
                std::fputs("&quot;", file);
                break;
            }
            [[fallthrough]];
        default: std::fputc(*p, file); break;
        }
    }
}

}  // namespace

Logger::~Logger() { logClose(); }

void Logger::clearLevels() { levels.clear(); }

void Logger::registerLevel(const char* className, const char* name) {
    LogLevelEntry entry;
    entry.enabled = true;
    entry.count = 0;
    entry.name = name;
    entry.className = className;
    levels.push_back(entry);
}

void Logger::setLevelEnabled(int level, bool enabled) {
    if (level >= 0 && level < levelCount()) levels[static_cast<size_t>(level)].enabled = enabled;
}

int Logger::openLogFile() {
    logFileName = "logfile";
    if (pidInName) {
        logFileName += "_";
        logFileName += std::to_string(processId());
    }
    logFileName += textFormat ? ".txt" : ".html";

    // Binary, so that a line ends in a line feed on every system.
    file = std::fopen(logFileName.c_str(), "wb");
    if (file == nullptr) return 0;
    if (!textFormat) {
        std::fprintf(file, "<!DOCTYPE HTML>\n");
        std::fprintf(file, "<html>\n");
        std::fprintf(file, "<head>\n");
        std::fputs("<title>", file);
        writeHtmlText(file, logFileName.c_str(), false);
        std::fputs("</title>\n<link href=\"", file);
        writeHtmlText(file, styleSheetPath.c_str(), true);
        std::fputs("\" media=\"screen\" rel=\"stylesheet\" type=\"text/css\" />\n", file);
        std::fputs("<script type=\"text/javascript\" src=\"", file);
        writeHtmlText(file, scriptPath.c_str(), true);
        std::fputs("\"></script>\n", file);
        std::fprintf(file, "</head>\n");
        std::fprintf(file, "<body>\n");
        std::fprintf(file, "<table id=\"tablelog\">\n");
    }
    std::fflush(file);
    return 1;
}

void Logger::formatTimeStamp(char* out, size_t size) {
    const std::int64_t now = wallClockMicroseconds();
    const LocalTime local = localTimeOf(now / 1000000);
    // Formatted with room to spare, then cut to the caller's buffer.
    char text[96];
    std::snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u:%02u.%03ld", static_cast<unsigned>(local.year),
                  static_cast<unsigned>(local.month), static_cast<unsigned>(local.day),
                  static_cast<unsigned>(local.hour), static_cast<unsigned>(local.minute),
                  static_cast<unsigned>(local.second), static_cast<long>(now % 1000000) / 1000);
    if (size == 0) return;
    size_t length = std::strlen(text);
    if (length > size - 1) length = size - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

void Logger::writeMessage(int level, const char* format, va_list args) {
    // A dropped message costs only these tests.
    if (!loggingEnabled || file == nullptr || level < 0 || level >= levelCount()) return;
    LogLevelEntry& entry = levels[static_cast<size_t>(level)];
    if (!entry.enabled) return;

    char message[LogMessageSize];
    std::vsnprintf(message, sizeof message, format, args);
    entry.count++;

    char stamp[LogTimeStampSize];
    formatTimeStamp(stamp, sizeof stamp);
    if (textFormat) {
        std::fprintf(file, "%s %-10s %s\n", stamp, entry.name.c_str(), message);
    } else {
        // Messages carry text from the GUI and from files (option values,
        // file names, moves), so they are escaped rather than written as
        // markup; the text format keeps them byte for byte.
        std::fputs("<tr class=\"", file);
        writeHtmlText(file, entry.className.c_str(), true);
        std::fprintf(file, "\"><th>%s</th><td>", stamp);
        writeHtmlText(file, entry.name.c_str(), false);
        std::fputs("</td><td>", file);
        writeHtmlText(file, message, false);
        std::fputs("</td></tr>\n", file);
    }
    // Flushed at once so the log is complete even if the program is killed.
    std::fflush(file);
}

void Logger::logWrite(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeMessage(level, format, args);
    va_end(args);
}

void Logger::logInfo(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeMessage(LogInfo, format, args);
    va_end(args);
}

void Logger::logClose() {
    if (file == nullptr) return;
    if (loggingEnabled) {
        if (textFormat) {
            std::fprintf(file, "\n");
            for (const LogLevelEntry& entry : levels)
                std::fprintf(file, "%s = %llu\n", entry.name.c_str(),
                             static_cast<unsigned long long>(entry.count));
        } else {
            std::fprintf(file, "</table>\n");
            std::fprintf(file, "<table id=\"logcount\">\n");
            for (const LogLevelEntry& entry : levels) {
                std::fputs("<tr><th><a href=\"#\" onclick=\"return showLevel('tablelog', '", file);
                writeHtmlText(file, entry.className.c_str(), true);
                std::fputs("')\">", file);
                writeHtmlText(file, entry.name.c_str(), false);
                std::fprintf(file, "</a></th><td>%llu</td></tr>\n", static_cast<unsigned long long>(entry.count));
            }
            std::fprintf(file, "</table>\n");
            std::fprintf(file, "</body>\n");
            std::fprintf(file, "</html>\n");
        }
    }
    std::fflush(file);
    std::fclose(file);
    file = nullptr;
}
