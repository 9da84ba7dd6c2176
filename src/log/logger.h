// The program-wide logger: messages at named levels go to one log file,
// either plain text or an HTML page whose rows can be filtered by level.
// Every line exchanged with the GUI is kept at level gui (">> " sent,
// "<< " received). Per-level counts are written when the log is closed.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/platform.h"

// Level numbers, in the order start-up registers them. Bit i of the
// LogLevel setting enables level i.
enum LogLevelId : int {
    LogInfo = 0,
    LogDebug = 1,
    LogTrace = 2,
    LogWarning = 3,
    LogError = 4,
    LogCritical = 5,
    LogGui = 6,
};
inline constexpr int LogLevelCount = 7;

// Longest message (longer ones are cut) and time stamp, with the terminator.
inline constexpr int LogMessageSize = 4096;
inline constexpr int LogTimeStampSize = 32;

struct LogLevelEntry {
    bool enabled = true;
    std::uint64_t count = 0;  // messages written at this level
    std::string name;         // upper case, e.g. "INFO"
    std::string className;    // lower case, e.g. "info" (HTML row class)
};

class Logger {
public:
    Logger() = default;
    ~Logger();  // completes and closes an open log file
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Level table.
    void clearLevels();
    void registerLevel(const char* className, const char* name);
    int levelCount() const { return static_cast<int>(levels.size()); }
    const LogLevelEntry& level(int index) const { return levels[static_cast<size_t>(index)]; }

    // Configuration.
    void setTextFormat(bool text) { textFormat = text; }
    void setLoggingEnabled(bool enabled) { loggingEnabled = enabled; }
    void setPidInName(bool withPid) { pidInName = withPid; }
    void setLevelEnabled(int level, bool enabled);

    // Creates "logfile[_pid].txt|.html" in the working directory (HTML: with
    // its header). Returns 1 when the file is open, 0 when it could not be
    // created (the logger then stays silent).
    int openLogFile();
    bool isOpen() const { return file != nullptr; }
    const std::string& fileName() const { return logFileName; }

    // Writes one message at the given level (dropped when logging is off, no
    // file is open, the level is unknown or disabled). The HTML page shows
    // the message as text: '&', '<' and '>' are written as entities there;
    // the text format writes it unchanged.
    void logWrite(int level, const char* format, ...) VEXLOR_PRINTF_FORMAT(3, 4);
    // The same at level info.
    void logInfo(const char* format, ...) VEXLOR_PRINTF_FORMAT(2, 3);

    // Writes the closing part (counts) and closes the file; a second call
    // does nothing.
    void logClose();

    // "YYYY/MM/DD hh:mm:ss.mmm" of the current local time.
    static void formatTimeStamp(char* out, size_t size);

private:
    void writeMessage(int level, const char* format, va_list args);

    std::vector<LogLevelEntry> levels;
    std::string logFileName;
    std::string styleSheetPath = "html/style.css";
    std::string scriptPath = "html/logchess.js";
    std::FILE* file = nullptr;
    bool textFormat = false;
    bool loggingEnabled = true;
    bool pidInName = false;
};

// The single logger of the program. It exists before main runs and is
// destroyed (closing the log file) after main has returned or exit was called.
extern Logger logger;
