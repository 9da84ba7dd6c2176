// vexlor.ini reading: section rules, exact keys, first line wins, line ends,
// number conversion, clamping of Hash, and values longer than their buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "main/inifile.h"
#include "main/settings.h"
#include "support/casename.h"
#include "support/tempdir.h"

namespace {

// One HashSetting parameter: a vexlor.ini text and the Hash value loadSettings must leave. The
// name is printed by PrintTo and turned into the test name by caseName.
struct HashCase {
    const char* name;
    const char* ini;
    int expectedHash;
};

// Whenever a line is not read as the Hash key of [Engine], the default 32 stays. For example,
// "Hash = 64" gives the key "Hash " with a blank, so it is another key. Read values are clamped to
// 1..16384: "big" reads as 0, then clamps to 1, and 99999 becomes 16384.
const HashCase HashCases[] = {
    {"zero clamps to one", "[Engine]\nHash=0\n", 1},
    {"above maximum clamps", "[Engine]\nHash=99999\n", 16384},
    {"negative clamps to one", "[Engine]\nHash=-64\n", 1},
    {"huge number saturates then clamps", "[Engine]\nHash=99999999999999999999\n", 16384},
    {"plain value", "[Engine]\nHash=64\n", 64},
    {"blanks around equals make another key", "[Engine]\nHash = 64\n", 32},
    {"key is case sensitive", "[Engine]\nhash=64\n", 32},
    {"key before the section is ignored", "Hash=64\n[Engine]\nBook=1\n", 32},
    {"other section is ignored", "[Other]\nHash=64\n", 32},
    {"another header ends the section", "[Engine]\n[Other]\nHash=64\n", 32},
    {"section name is case sensitive", "[engine]\nHash=64\n", 32},
    {"first of two lines wins", "[Engine]\nHash=64\nHash=128\n", 64},
    {"CR LF line ends", "[Engine]\r\nHash=128\r\nBook=1\r\n", 128},
    {"leading blank and sign are read", "[Engine]\nHash= +256\n", 256},
    {"trailing text after the number", "[Engine]\nHash=48MB\n", 48},
    {"text that is no number gives zero, then one", "[Engine]\nHash=big\n", 1},
    {"any last character closes the header", "[Engine)\nHash=64\n", 64},
    {"short lines are skipped", "[Engine]\nH\n==\nHash=96\n", 96},
    {"line cut at a control character", "[Engine]\nHash=80\t99\n", 80},
    {"line cut at a byte of 128 or more",
     "[Engine]\nHash=7\xc3\xa9"
     "0\n",
     7},
    {"empty file keeps the default", "", 32},
};

// What GoogleTest prints for the case (in failures and in the test list).
void PrintTo(const HashCase& c, std::ostream* out) { *out << c.name; }

// Parameterized over HashCases; each instance gets its own temporary working directory.
class HashSetting : public ::testing::TestWithParam<HashCase> {};

// The file exists in every case, even the empty one, so loadSettings must return 1 whatever the
// Hash outcome.
TEST_P(HashSetting, ReadsAsExpected) {
    TempWorkDir dir;
    ASSERT_TRUE(dir.ok());
    dir.writeFile(IniFileName, GetParam().ini);
    EngineSettings settings;
    EXPECT_EQ(loadSettings(settings), 1);
    EXPECT_EQ(settings.Hash, GetParam().expectedHash);
}

INSTANTIATE_TEST_SUITE_P(IniFile, HashSetting, ::testing::ValuesIn(HashCases),
                         [](const ::testing::TestParamInfo<HashCase>& info) { return caseName(info.param.name); });

// Hash is preset to 5 and must come back as 32, which shows loadSettings writes the defaults
// before it looks for the file. With no file, the lower-level readers return 0 and leave their
// output untouched.
TEST(IniFile, MissingFileKeepsEveryDefault) {
    TempWorkDir dir;
    ASSERT_TRUE(dir.ok());
    EngineSettings settings;
    settings.Hash = 5;  // overwritten by the defaults
    EXPECT_EQ(loadSettings(settings), 0);
    EXPECT_EQ(settings.Hash, 32);
    EXPECT_EQ(settings.Book, 0);
    EXPECT_EQ(settings.StrengthELO, 2600);
    EXPECT_EQ(settings.LogLevel, 0);
    EXPECT_EQ(settings.UseNullMovePruning, 1);
    EXPECT_EQ(settings.UseLMR, 1);
    EXPECT_STREQ(settings.BookFile, "vexlorbook-11.bin");
    EXPECT_STREQ(settings.buildText, sizeof(void*) == 8 ? "64 bits" : "32 bits");

    char value[16] = "untouched";
    EXPECT_EQ(readIniString("Hash", value, sizeof value), 0);
    EXPECT_STREQ(value, "untouched");
    int number = 17;
    EXPECT_EQ(readIniInt("Hash", number), 0);
    EXPECT_EQ(number, 17);
}

// One line per key. BookFile's value holds a blank, which must survive into the setting.
TEST(IniFile, EveryKeyIsRead) {
    TempWorkDir dir;
    ASSERT_TRUE(dir.ok());
    dir.writeFile(IniFileName,
                  "[Engine]\nHash=128\nBook=1\nBookFile=my book.bin\nUseStrength=1\nStrengthELO=1800\n"
                  "LogLevel=127\nLogFormat=1\nLogPID=1\nUseNullMovePruning=0\nUseLMR=0\n");
    EngineSettings settings;
    ASSERT_EQ(loadSettings(settings), 1);
    EXPECT_EQ(settings.Hash, 128);
    EXPECT_EQ(settings.Book, 1);
    EXPECT_STREQ(settings.BookFile, "my book.bin");
    EXPECT_EQ(settings.UseStrength, 1);
    EXPECT_EQ(settings.StrengthELO, 1800);
    EXPECT_EQ(settings.LogLevel, 127);
    EXPECT_EQ(settings.LogFormat, 1);
    EXPECT_EQ(settings.LogPID, 1);
    EXPECT_EQ(settings.UseNullMovePruning, 0);
    EXPECT_EQ(settings.UseLMR, 0);
}

// A string value is everything after the first '=' on its line. It is cut to fit the buffer, which
// keeps room for the terminating zero: a 5-byte buffer takes 4 characters.
TEST(IniFile, StringValuesAreTakenWholeAndCutToTheBuffer) {
    TempWorkDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string longName(1500, 'b');  // longer than a line: the rest is another line
    dir.writeFile(IniFileName, "[Engine]\nBookFile= a=b \nKey=" + longName + "\n");

    char value[64];
    ASSERT_EQ(readIniString("BookFile", value, sizeof value), 1);
    EXPECT_STREQ(value, " a=b ");  // after the first '=', blanks kept

    char small[5] = "xxxx";
    ASSERT_EQ(readIniString("BookFile", small, sizeof small), 1);
    EXPECT_STREQ(small, " a=b");

    char bookFile[BookFileSize];
    ASSERT_EQ(readIniString("Key", bookFile, sizeof bookFile), 1);
    EXPECT_EQ(std::strlen(bookFile), static_cast<size_t>(IniLineSize - 1 - 4));  // line limit minus "Key="
}

// A configuration file is small by nature; only its first IniMaxBytes are
// read, so a huge file cannot stall the start.
TEST(IniFile, OnlyTheFirst64KiBAreRead) {
    TempWorkDir dir;
    ASSERT_TRUE(dir.ok());
    std::string text = "[Engine]\nHash=64\n";
    while (text.size() < static_cast<size_t>(IniMaxBytes)) text += "Filler=" + std::string(60, 'f') + "\n";
    text += "Book=1\n";  // wholly past the limit
    dir.writeFile(IniFileName, text);

    std::string read;
    EXPECT_EQ(readIniFileText(read), IniFileStatus::Cut);
    EXPECT_EQ(read.size(), static_cast<size_t>(IniMaxBytes));
    EngineSettings settings;
    EXPECT_EQ(loadSettings(settings), 1);
    EXPECT_EQ(settings.Hash, 64);
    EXPECT_EQ(settings.Book, 0);
}

}  // namespace
