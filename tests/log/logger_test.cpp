// Logger: file names, exact text and HTML layout, level filtering, counts,
// idempotent close.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <process.h>
// Maps the POSIX name to its Windows form so getpid below builds on both.
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "log/logger.h"
#include "support/engine_run.h"
#include "support/tempdir.h"

namespace {

// Rows pair the lowercase name used in the HTML count links with the upper-case label of the logs;
// registration follows this order, so a row's index must equal its level number, as
// LevelNames[level] with LogError assumes.
const char* const LevelNames[][2] = {{"info", "INFO"},       {"debug", "DEBUG"}, {"trace", "TRACE"},
                                     {"warning", "WARNING"}, {"error", "ERROR"}, {"critical", "CRITICAL"},
                                     {"gui", "GUI"}};

void registerStandardLevels(Logger& log) {
    // Clearing first keeps a second registration from adding the levels twice.
    log.clearLevels();
    for (const auto& level : LevelNames) log.registerLevel(level[0], level[1]);
}

// getline drops each newline, and a trailing newline yields no empty last element.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Four-digit year, slash-separated month and day, then time with milliseconds: 23 characters, the
// prefix width the text-line tests rely on.
const std::string StampPattern = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3})";

class LoggerTest : public ::testing::Test {
protected:
    // The logger's bare file names resolve inside this directory, which readFile then reads.
    TempWorkDir dir;
};

TEST_F(LoggerTest, TextFileHoldsStampedLinesAndCountsAtClose) {
    ASSERT_TRUE(dir.ok());
    Logger log;
    registerStandardLevels(log);
    log.setTextFormat(true);
    ASSERT_EQ(log.openLogFile(), 1);
    EXPECT_EQ(log.fileName(), "logfile.txt");
    log.logWrite(LogGui, ">> %s", "Vexlor 1.9.1 (64 bits) by Dravonne");
    log.logWrite(LogGui, "<< %s", "uci");
    log.logInfo("hash %d MB", 32);
    log.logWrite(LogCritical, "%s", "critical one");
    log.logClose();

    const std::vector<std::string> lines = splitLines(dir.readFile("logfile.txt"));
    // Four message lines, one blank line, then one count line for each of the seven levels.
    ASSERT_EQ(lines.size(), 4u + 1u + 7u);
    // A text line is stamp, blank, level label padded to ten columns, blank, message; "GUI" plus
    // seven spaces fills the column.
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(StampPattern + " GUI        >> Vexlor 1\\.9\\.1 \\(64 bits\\) by Dravonne")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(StampPattern + " GUI        << uci"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(StampPattern + " INFO       hash 32 MB"))) << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(StampPattern + " CRITICAL   critical one"))) << lines[3];
    EXPECT_EQ(lines[4], "");
    // Counts follow registration order and include zeros; GUI = 2 from the two LogGui writes, INFO
    // = 1 from logInfo.
    const std::vector<std::string> counts = {"INFO = 1",  "DEBUG = 0",    "TRACE = 0", "WARNING = 0",
                                             "ERROR = 0", "CRITICAL = 1", "GUI = 2"};
    for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(lines[5 + i], counts[i]);
}

TEST_F(LoggerTest, HtmlFileHasExactHeaderRowsAndCountTable) {
    ASSERT_TRUE(dir.ok());
    Logger log;
    registerStandardLevels(log);
    log.setTextFormat(false);
    ASSERT_EQ(log.openLogFile(), 1);
    EXPECT_EQ(log.fileName(), "logfile.html");
    // The header is on disk before any message.
    const std::string header =
        "<!DOCTYPE HTML>\n<html>\n<head>\n<title>logfile.html</title>\n"
        "<link href=\"html/style.css\" media=\"screen\" rel=\"stylesheet\" type=\"text/css\" />\n"
        "<script type=\"text/javascript\" src=\"html/logchess.js\"></script>\n"
        "</head>\n<body>\n<table id=\"tablelog\">\n";
    // The header is on disk right after openLogFile, before any message is written.
    EXPECT_EQ(dir.readFile("logfile.html"), header);

    // The <, > and & in the message must appear as entities in the row's cell.
    log.logWrite(LogError, "bad <move> & %d", 7);
    log.logClose();

    const std::string text = dir.readFile("logfile.html");
    ASSERT_EQ(text.compare(0, header.size(), header), 0);
    const std::vector<std::string> lines = splitLines(text.substr(header.size()));
    // One message row, the closing table tag, the count table's opening tag, seven count rows, its
    // closing tag, then body and html: 13 lines.
    ASSERT_EQ(lines.size(), 1u + 2u + 7u + 3u);
    EXPECT_TRUE(
        std::regex_match(lines[0], std::regex("<tr class=\"error\"><th>" + StampPattern +
                                              "</th><td>ERROR</td><td>bad &lt;move&gt; &amp; 7</td></tr>")))
        << lines[0];
    EXPECT_EQ(lines[1], "</table>");
    EXPECT_EQ(lines[2], "<table id=\"logcount\">");
    // Each count row's link calls showLevel with the lowercase name and shows the upper-case
    // label; only the error row reads 1.
    for (int level = 0; level < 7; ++level) {
        const std::string expected =
            std::string("<tr><th><a href=\"#\" onclick=\"return showLevel('tablelog', '") + LevelNames[level][0] +
            "')\">" + LevelNames[level][1] + "</a></th><td>" + (level == LogError ? "1" : "0") + "</td></tr>";
        EXPECT_EQ(lines[3 + static_cast<size_t>(level)], expected);
    }
    EXPECT_EQ(lines[10], "</table>");
    EXPECT_EQ(lines[11], "</body>");
    EXPECT_EQ(lines[12], "</html>");
}

// Messages carry text from the GUI and from files; in the HTML page they
// must read as text, never as markup, while the text log keeps every byte.
TEST_F(LoggerTest, HtmlEscapesMessagesAndTextKeepsThem) {
    ASSERT_TRUE(dir.ok());
    const struct {
        const char* message;
        const char* html;
    } cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"<< setoption name Book File value a&b.bin", "&lt;&lt; setoption name Book File value a&amp;b.bin"},
        {"&lt; stays as typed", "&amp;lt; stays as typed"},
        {"</td></tr><tr><td>", "&lt;/td&gt;&lt;/tr&gt;&lt;tr&gt;&lt;td&gt;"},
        {"quotes \"and\" 'apostrophes' as text", "quotes \"and\" 'apostrophes' as text"},
        {"plain text", "plain text"},
    };
    // Each pass uses a fresh logger; the two formats write different file names, so each pass
    // reads its own file.
    for (bool text : {false, true}) {
        Logger log;
        registerStandardLevels(log);
        log.setTextFormat(text);
        ASSERT_EQ(log.openLogFile(), 1);
        for (const auto& c : cases) log.logWrite(LogGui, "%s", c.message);
        log.logClose();

        const std::vector<std::string> lines = splitLines(dir.readFile(log.fileName()));
        // The HTML header above spans nine lines, so messages start at index 9.
        const size_t first = text ? 0 : 9;  // after the HTML header
        ASSERT_GE(lines.size(), first + std::size(cases));
        for (size_t i = 0; i < std::size(cases); ++i) {
            const std::string& line = lines[first + i];
            if (text) {
                // 24 + 11 skips the 23-character stamp and its blank, then the ten-column label
                // and its blank; the rest must equal the message byte for byte.
                EXPECT_EQ(line.substr(24 + 11), cases[i].message);
            } else {
                // Only the row's end is compared, since its start holds the class and stamp; only
                // <, > and & become entities, and an existing "&lt;" has its & escaped again.
                const std::string cell = "</th><td>GUI</td><td>" + std::string(cases[i].html) + "</td></tr>";
                ASSERT_GE(line.size(), cell.size());
                EXPECT_EQ(line.substr(line.size() - cell.size()), cell) << line;
            }
        }
    }
}

// The page a GUI dialogue leaves behind holds no markup from the GUI.
TEST(LoggerHtmlPage, OptionValueFromTheGuiIsNotLiveMarkup) {
    EngineRun engine;
    // The ini text turns logging on in the format that writes logfile.html, which is the page read
    // below.
    engine.run({}, "uci\nsetoption name Book File value <script>alert(1)</script>\nquit\n",
               "[Engine]\nLogLevel=127\nLogFormat=1\n");
    ASSERT_FALSE(engine.result.timedOut);
    const std::string page = engine.dir.readFile("logfile.html");
    // The closing html tag shows the page was completed when quit ended the run.
    ASSERT_NE(page.find("</html>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<script>alert"), std::string::npos) << page;
    // The GUI line is logged with a "<< " prefix, and all of it, prefix included, must appear
    // escaped.
    EXPECT_NE(page.find("&lt;&lt; setoption name Book File value &lt;script&gt;alert(1)&lt;/script&gt;"),
              std::string::npos)
        << page;
}

TEST_F(LoggerTest, ProcessIdGoesIntoTheFileNameOnRequest) {
    ASSERT_TRUE(dir.ok());
    // Converted to long so to_string gets one type on both platforms.
    const std::string pid = std::to_string(static_cast<long>(getpid()));
    for (bool text : {true, false}) {
        Logger log;
        registerStandardLevels(log);
        log.setTextFormat(text);
        log.setPidInName(true);
        ASSERT_EQ(log.openLogFile(), 1);
        const std::string expected = "logfile_" + pid + (text ? ".txt" : ".html");
        EXPECT_EQ(log.fileName(), expected);
        // The file exists right after opening, before anything is written to it.
        EXPECT_TRUE(dir.exists(expected));
    }
}

TEST_F(LoggerTest, DroppedMessagesAreNeitherWrittenNorCounted) {
    ASSERT_TRUE(dir.ok());
    Logger log;
    registerStandardLevels(log);
    log.setTextFormat(true);
    log.logWrite(LogInfo, "before the file is open");
    ASSERT_EQ(log.openLogFile(), 1);
    log.setLevelEnabled(LogDebug, false);
    log.logWrite(LogDebug, "disabled level");
    // Level 7 is one past the seven registered levels 0 to 6; it and -1 are dropped like the
    // disabled level and the writes before open and after close.
    log.logWrite(7, "level beyond the table");
    log.logWrite(-1, "negative level");
    log.logWrite(LogWarning, "kept");
    log.logClose();
    log.logWrite(LogWarning, "after close");

    const std::vector<std::string> lines = splitLines(dir.readFile("logfile.txt"));
    // Only "kept", the blank line and the seven counts remain; dropped messages are not counted
    // either.
    ASSERT_EQ(lines.size(), 1u + 1u + 7u);
    EXPECT_NE(lines[0].find("WARNING    kept"), std::string::npos);
    EXPECT_EQ(lines[2], "INFO = 0");
    EXPECT_EQ(lines[3], "DEBUG = 0");
    EXPECT_EQ(lines[5], "WARNING = 1");
}

TEST_F(LoggerTest, DisabledLoggingWritesNoClosingPart) {
    ASSERT_TRUE(dir.ok());
    Logger log;
    registerStandardLevels(log);
    log.setTextFormat(true);
    ASSERT_EQ(log.openLogFile(), 1);
    // With logging disabled, close writes neither the blank line nor the counts, and nothing was
    // written before, so the file stays empty.
    log.setLoggingEnabled(false);
    log.logWrite(LogInfo, "dropped");
    log.logClose();
    EXPECT_EQ(dir.readFile("logfile.txt"), "");
}

TEST_F(LoggerTest, CloseIsIdempotentAndDestructionCompletesTheFile) {
    ASSERT_TRUE(dir.ok());
    {
        Logger log;
        registerStandardLevels(log);
        log.setTextFormat(true);
        ASSERT_EQ(log.openLogFile(), 1);
        log.logInfo("one");
        log.logClose();
        // A second close must add nothing: the file still holds one message, a blank line and
        // seven counts.
        log.logClose();
    }
    const std::string closedTwice = dir.readFile("logfile.txt");
    EXPECT_EQ(splitLines(closedTwice).size(), 1u + 1u + 7u);

    {
        // The destructor must write the closing part; the file is reopened and overwritten, so it
        // again has nine lines, not eighteen.
        Logger log;  // never closed explicitly
        registerStandardLevels(log);
        log.setTextFormat(true);
        ASSERT_EQ(log.openLogFile(), 1);
        log.logInfo("one");
    }
    EXPECT_EQ(splitLines(dir.readFile("logfile.txt")).size(), 1u + 1u + 7u);
    EXPECT_NE(dir.readFile("logfile.txt").find("INFO = 1"), std::string::npos);
}

TEST_F(LoggerTest, LongMessagesAreCutAt4095Characters) {
    ASSERT_TRUE(dir.ok());
    Logger log;
    registerStandardLevels(log);
    log.setTextFormat(true);
    ASSERT_EQ(log.openLogFile(), 1);
    const std::string longText(10000, 'x');
    log.logInfo("%s", longText.c_str());
    log.logClose();
    const std::vector<std::string> lines = splitLines(dir.readFile("logfile.txt"));
    ASSERT_FALSE(lines.empty());
    // 35 characters precede the message, the same layout as the text-line test.
    const size_t prefix = 23 + 1 + 10 + 1;  // time stamp, blank, level column, blank
    EXPECT_EQ(lines[0].size(), prefix + 4095);
}

TEST_F(LoggerTest, UncreatableFileLeavesTheLoggerSilent) {
    ASSERT_TRUE(dir.ok());
    // A directory with the log file's name makes opening fail; openLogFile returns 0, later writes
    // go nowhere and the count stays 0.
    std::filesystem::create_directory(dir.path() + "/logfile.txt");  // blocks the file name
    Logger log;
    registerStandardLevels(log);
    log.setTextFormat(true);
    EXPECT_EQ(log.openLogFile(), 0);
    EXPECT_FALSE(log.isOpen());
    log.logInfo("nowhere to go");
    log.logClose();
    EXPECT_EQ(log.level(LogInfo).count, 0u);
}

TEST(LoggerTimeStamp, HasTheFixedShapeAndRespectsTheBuffer) {
    char stamp[LogTimeStampSize];
    Logger::formatTimeStamp(stamp, sizeof stamp);
    EXPECT_TRUE(std::regex_match(stamp, std::regex(StampPattern))) << stamp;
    char small[8];
    // formatTimeStamp writes at most the given size including the terminator, so an 8-byte buffer
    // holds 7 characters.
    Logger::formatTimeStamp(small, sizeof small);
    EXPECT_EQ(std::string(small).size(), 7u);
}

}  // namespace
