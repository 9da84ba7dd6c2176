// Start-up through the real binary: -help, the command-line dispatch and its
// argument counts, the log configuration from vexlor.ini, exit statuses.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_run.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// getline drops each '\n', and a final '\n' adds no empty last element. Line counts therefore
// match the printed lines exactly.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// rfind with position 0 is a prefix test. It finds log files named "logfile" plus any suffix or
// extension in the run directory.
std::vector<std::string> logFilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("logfile", 0) == 0) names.push_back(name);
    }
    return names;
}

// A message as the HTML log shows it: markup characters as entities.
std::string htmlText(const std::string& message) {
    std::string text;
    for (char c : message) {
        // Characters are copied one by one into a new string, so an '&' produced by an entity is
        // never escaped a second time.
        if (c == '&')
            text += "&amp;";
        else if (c == '<')
            text += "&lt;";
        else if (c == '>')
            text += "&gt;";
        else
            text += c;
    }
    return text;
}

#if VEXLOR_USE_POPCNT
// Mirrors the build switch, so expected output and log lines include the popcount line only in
// that build.
constexpr bool PopcountBuild = true;
#else
constexpr bool PopcountBuild = false;
#endif

// A 23-character time stamp "YYYY/MM/DD hh:mm:ss.mmm". With the blank after it, this is the 24
// columns before the level name in text logs.
const std::string StampPattern = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3})";

// The second argument list shows that extra words after -help are ignored. Both lists must print
// the same lines and exit with status 1.
TEST(Startup, HelpPrintsBannerBuildLineAndUsage) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-help"}, std::vector<std::string>{"-help", "extra", "args"}}) {
        EngineRun engine;
        engine.run(args, "");
        EXPECT_FALSE(engine.result.timedOut);
        EXPECT_EQ(engine.result.exitStatus, 1);
        const std::vector<std::string> lines = splitLines(engine.result.output);
        // expectedBanner ends with '\n', which splitLines removes, so the last character is cut
        // off here. The empty string is only a slot for the build line.
        std::vector<std::string> expected = {
            expectedBanner().substr(0, expectedBanner().size() - 1),
            "",  // build line, checked below
        };
        if (PopcountBuild) expected.push_back("Popcount instruction enable");
        expected.push_back("");
        for (const char* usage :
             {"Vexlor -testsuite <filename.epd> <time>", "Vexlor -perftsuite <filename.epd> <depth>",
              "Vexlor -perft <depth>", "Vexlor -perft <depth> -fen \"<fen-string>\"", "Vexlor -perftd <depth>",
              "Vexlor -perftd <depth> -fen \"<fen-string>\"", "Vexlor -divide <depth>",
              "Vexlor -divide <depth> -fen \"<fen-string>\"",
              "Vexlor -buildbook <file.pgn> <file.bin> <depth> <count>"})
            expected.push_back(usage);
        // Asserting the count first keeps the indexed comparisons below within both vectors.
        ASSERT_EQ(lines.size(), expected.size()) << engine.result.output;
        for (size_t i = 0; i < lines.size(); ++i) {
            // The build line varies, so it is matched by shape: a three-letter month, a day padded
            // with a blank to two places, a four-digit year and a time.
            if (i == 1)
                EXPECT_TRUE(
                    std::regex_match(lines[i], std::regex(R"(Built on \w{3} [ \d]\d \d{4} at \d\d:\d\d:\d\d)")))
                    << lines[i];
            else
                EXPECT_EQ(lines[i], expected[i]);
        }
    }
}

// The warning goes only to the text log, which FullTextLogIni enables. Standard output holds just
// the banner. The "quit" on standard input ends the command loop with status 1.
TEST(Startup, UnknownArgumentWarnsAndRunsTheCommandLoop) {
    EngineRun engine;
    engine.run({"-nonsense", "x"}, "quit\n", FullTextLogIni);
    EXPECT_EQ(engine.result.exitStatus, 1);
    EXPECT_EQ(engine.result.output, expectedBanner());
    const std::string log = engine.textLog();
    EXPECT_TRUE(contains(log, "WARNING    Unknown command line parameter '-nonsense'\n")) << log;
    EXPECT_TRUE(contains(log, "GUI        << quit\n")) << log;
}

// Each list gives its mode the wrong number of arguments. Dispatch then falls through to the
// command loop with no message, unlike an unknown parameter.
TEST(Startup, WrongArgumentCountRunsTheCommandLoopSilently) {
    const std::vector<std::vector<std::string>> argumentLists = {
        {"-testsuite"},
        {"-testsuite", "a.epd", "1", "extra"},
        {"-perftsuite", "a.epd", "1", "2"},
        {"-evalsuite"},
        {"-checkfensuite", "a", "b"},
        {"-testsee"},
        {"-perft"},
        {"-perft", "3", "-fen"},                       // N = 3
        {"-perft", "3", "-nofen", "8/8/8/8/8/8/8/8"},  // N = 4 without "-fen"
        {"-perftd", "3", "-fen", "x", "y"},            // N = 5
        {"-divide", "1", "2", "3", "4", "5"},
        {"-buildbook", "games.pgn", "book.bin", "4"},
        {"-HELP"},  // case-sensitive: unknown
    };
    for (const auto& args : argumentLists) {
        EngineRun engine;
        engine.run(args, "quit\n", FullTextLogIni);
        EXPECT_FALSE(engine.result.timedOut) << args[0];
        EXPECT_EQ(engine.result.exitStatus, 1) << args[0] << " with " << args.size() - 1 << " arguments";
        EXPECT_EQ(engine.result.output, expectedBanner()) << args[0] << " with " << args.size() - 1;
        // Modes are matched case-sensitively, so only "-HELP" is unknown and logged as such.
        const bool known = args[0] != "-HELP";
        EXPECT_EQ(contains(engine.textLog(), "Unknown command line parameter"), !known) << args[0];
    }
}

// A rejected FEN ends the process with status 0 and without the "End." teardown. The text log must
// still end with its blank line and per-level counts, so that summary is written at exit, not by
// teardown.
TEST(Startup, RejectedFenEndsWithStatusZeroAndACompletedLog) {
    EngineRun engine;
    engine.run({"-perft", "1", "-fen", "not a position"}, "", FullTextLogIni);
    EXPECT_FALSE(engine.result.timedOut);
    EXPECT_EQ(engine.result.exitStatus, 0);
    EXPECT_TRUE(contains(engine.result.output, "Bad FEN string !\n")) << engine.result.output;
    const std::string log = engine.textLog();
    EXPECT_FALSE(contains(log, "End.")) << log;        // no teardown
    EXPECT_TRUE(contains(log, "\n\nINFO = ")) << log;  // but the counts were written at exit
    EXPECT_TRUE(contains(log, "GUI = ")) << log;
}

// A mode that finishes normally goes through teardown, which logs "End.", and exits with status 1.
TEST(Startup, ModeEndsWithTeardownAndStatusOne) {
    EngineRun engine;
    engine.run({"-perft", "1"}, "", FullTextLogIni);
    EXPECT_FALSE(engine.result.timedOut);
    EXPECT_EQ(engine.result.exitStatus, 1);
    EXPECT_TRUE(contains(engine.textLog(), "INFO       End.\n"));
}

// A suite mode given a file it cannot read must not end as if the suite
// were empty: it says so on standard error and ends with the failure status.
TEST(Startup, SuiteFileThatCannotBeReadIsAnError) {
    // Each mode is paired with the wording its error message uses for the suite. Every mode is
    // tried with a missing file and with a directory, the directory being created in the run
    // directory before the run.
    const struct {
        const char* mode;
        const char* suite;
    } modes[] = {
        {"-testsuite", "test suite"},          {"-perftsuite", "perft suite"}, {"-evalsuite", "evaluation suite"},
        {"-checkfensuite", "FEN check suite"}, {"-testsee", "exchange test"},
    };
    const struct {
        const char* file;
        const char* cause;
    } files[] = {{"missing.epd", "No such file or directory"}, {"folder", "Is a directory"}};
    for (const auto& mode : modes) {
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(mode.mode) + " " + file.file);
            EngineRun engine;
            ASSERT_TRUE(engine.dir.ok());
            std::filesystem::create_directory(engine.dir.path() + "/folder");
            engine.run({mode.mode, file.file}, "", FullTextLogIni);
            EXPECT_FALSE(engine.result.timedOut);
            EXPECT_EQ(engine.result.exitStatus, 0);
            EXPECT_EQ(engine.result.output, "");
            // The cause text comes from the system error, here for a missing path and for a
            // directory.
            EXPECT_EQ(engine.result.errors,
                      "Cannot read " + std::string(mode.suite) + " file " + file.file + " (" + file.cause + ")\n");
            EXPECT_TRUE(contains(engine.textLog(), "ERROR      file not found : " + std::string(file.file)))
                << engine.textLog();
        }
    }
}

// vexlor.ini that is no regular file: a FIFO without a writer blocks an
// ordinary open, /dev/zero never ends. Start-up must go on with the
// defaults and say why on standard error.
TEST(Startup, ConfigurationFileThatIsNoRegularFileIsNotRead) {
    // Each case puts something that is not a regular file at vexlor.ini; no ini text is passed, so
    // it is not replaced. The 10-second limit lets a blocking open or an endless read show as
    // timedOut instead of hanging the test.
    const struct {
        const char* name;
        void (*make)(const std::string& path);
    } cases[] = {
#ifndef _WIN32
        {"FIFO without a writer", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
#endif
        {"directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
    };
#ifdef _WIN32
    // On Windows the two cases are compiled out and only the directory case runs, so the skip is
    // reported by hand.
    std::cout << "[ SKIPPED  ] cases \"FIFO without a writer\" and \"link to /dev/zero\": "
                 "Windows has neither FIFOs in the file system nor /dev/zero\n";
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRun engine;
        ASSERT_TRUE(engine.dir.ok());
        c.make(engine.dir.path() + "/vexlor.ini");
        engine.run({}, "quit\n", nullptr, 10.0);
        EXPECT_FALSE(engine.result.timedOut);
        EXPECT_EQ(engine.result.exitStatus, 1);
        EXPECT_EQ(engine.result.output, expectedBanner());
        EXPECT_TRUE(contains(engine.result.errors, "vexlor.ini is not a regular file")) << engine.result.errors;
    }
}

// logLevel is a bit mask over the seven levels listed in the test, INFO as bit 0 through GUI as
// bit 6. So 127 enables all seven, 64 only GUI, and 1 only INFO.
struct LogCase {
    int logLevel;
    int logFormat;
    int logPid;
};

void PrintTo(const LogCase& c, std::ostream* out) {
    *out << "LogLevel=" << c.logLevel << " LogFormat=" << c.logFormat << " LogPID=" << c.logPid;
}

class LogConfiguration : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogConfiguration, WritesTheConfiguredFile) {
    const LogCase c = GetParam();
    const std::string ini = "[Engine]\nLogLevel=" + std::to_string(c.logLevel) +
                            "\nLogFormat=" + std::to_string(c.logFormat) + "\nLogPID=" + std::to_string(c.logPid) +
                            "\n";
    EngineRun engine;
    engine.run({}, "quit\n", ini.c_str());
    ASSERT_EQ(engine.result.exitStatus, 1);

    const std::vector<std::string> files = logFilesIn(engine.dir.path());
    // With no level enabled, no log file may be created at all.
    if (c.logLevel == 0) {
        EXPECT_TRUE(files.empty());
        return;
    }
    ASSERT_EQ(files.size(), 1u);
    const std::string extension = c.logFormat == 0 ? "txt" : "html";
    // LogPID inserts '_' and a number before the extension; without it the name is exactly
    // logfile.txt or logfile.html.
    const std::string namePattern = c.logPid ? "logfile_\\d+\\." + extension : "logfile\\." + extension;
    EXPECT_TRUE(std::regex_match(files[0], std::regex(namePattern))) << files[0];
    const std::string text = engine.dir.readFile(files[0]);

    // Messages of this run, level by level (the popcount line only in that build).
    const std::vector<std::pair<int, std::string>> messages = [] {
        std::vector<std::pair<int, std::string>> m;
        m.push_back({0, "Vexlor 1.9.1 " + std::string(sizeof(void*) == 8 ? "64 bits" : "32 bits")});
        m.push_back({0, "Compiled on "});
        if (PopcountBuild) m.push_back({0, "Hardware popcount detected"});
        m.push_back({6, ">> " + expectedBanner().substr(0, expectedBanner().size() - 1)});
        m.push_back({6, "<< quit"});
        m.push_back({0, "End."});
        return m;
    }();
    const char* names[] = {"INFO", "DEBUG", "TRACE", "WARNING", "ERROR", "CRITICAL", "GUI"};
    const char* classes[] = {"info", "debug", "trace", "warning", "error", "critical", "gui"};
    unsigned long long counts[7] = {};
    std::vector<std::pair<int, std::string>> expected;
    // Only messages whose level bit is set are expected, and they are counted per level. With
    // LogLevel 64 the two GUI lines remain: counts[6] is 2 and the rest are 0.
    for (const auto& m : messages)
        if ((c.logLevel >> m.first) & 1) {
            expected.push_back(m);
            counts[m.first]++;
        }

    std::vector<std::string> lines = splitLines(text);
    size_t row = 0;
    if (c.logFormat != 0) {
        ASSERT_GE(lines.size(), 9u);
        EXPECT_EQ(lines[3], "<title>" + files[0] + "</title>");
        EXPECT_EQ(lines[8], "<table id=\"tablelog\">");
        row = 9;
    }
    ASSERT_GE(lines.size(), row + expected.size());
    for (const auto& [level, message] : expected) {
        const std::string& line = lines[row++];
        const std::string name = names[level];
        if (c.logFormat == 0) {
            // A text line is the 23-character stamp, a blank, then the level name padded to 11
            // columns, so the message starts at column 35. For example, "INFO" is followed by 7
            // blanks.
            const std::string head = line.substr(0, 24 + 11);
            EXPECT_TRUE(
                std::regex_match(head, std::regex(StampPattern + " " + name + std::string(11 - name.size(), ' '))))
                << line;
            EXPECT_EQ(line.substr(35, message.size()), message) << line;
        } else {
            EXPECT_EQ(line.rfind("<tr class=\"" + std::string(classes[level]) + "\"><th>", 0), 0u) << line;
            EXPECT_TRUE(contains(line, "</th><td>" + name + "</td><td>" + htmlText(message))) << line;
        }
    }
    // The text log must end with one blank line and seven "NAME = count" lines, with nothing after
    // them.
    if (c.logFormat == 0) {
        ASSERT_EQ(lines.size(), row + 1 + 7);
        EXPECT_EQ(lines[row], "");
        for (int level = 0; level < 7; ++level)
            EXPECT_EQ(lines[row + 1 + static_cast<size_t>(level)],
                      std::string(names[level]) + " = " + std::to_string(counts[level]));
    } else {
        // After the rows come "</table>", one unchecked line, seven count rows and three closing
        // lines. The file must end with "</html>" and a newline.
        ASSERT_EQ(lines.size(), row + 2 + 7 + 3);
        EXPECT_EQ(lines[row], "</table>");
        for (int level = 0; level < 7; ++level)
            EXPECT_TRUE(contains(
                lines[row + 2 + static_cast<size_t>(level)],
                std::string(">") + names[level] + "</a></th><td>" + std::to_string(counts[level]) + "</td></tr>"));
        EXPECT_EQ(text.substr(text.size() - 8), "</html>\n");
    }
}

// Instance names are built from the case, for example "Level127HtmlPid" or "Level0Text".
INSTANTIATE_TEST_SUITE_P(Startup, LogConfiguration,
                         ::testing::Values(LogCase{0, 0, 0}, LogCase{0, 1, 1}, LogCase{64, 0, 0},
                                           LogCase{64, 1, 0}, LogCase{127, 0, 0}, LogCase{127, 1, 1},
                                           LogCase{1, 1, 1}, LogCase{127, 0, 1}),
                         [](const ::testing::TestParamInfo<LogCase>& info) {
                             return "Level" + std::to_string(info.param.logLevel) +
                                    (info.param.logFormat ? "Html" : "Text") + (info.param.logPid ? "Pid" : "");
                         });

}  // namespace
