// The store of input lines: how bytes become lines (line ends, carriage
// returns, lines too long for the consumer's buffer, the end of the input),
// whatever pieces the bytes arrive in, and the producer waiting while the
// store is full.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/inputlines.h"
#include "support/casename.h"

namespace {

// The consumer's buffer in these cases: lines of up to 7 bytes fit.
constexpr std::size_t SmallCapacity = 8;

struct TakenLine {
    InputLineStore::Taken kind;
    std::string text;
};

bool operator==(const TakenLine& a, const TakenLine& b) { return a.kind == b.kind && a.text == b.text; }

std::ostream& operator<<(std::ostream& out, const TakenLine& line) {
    const char* kind = line.kind == InputLineStore::Taken::Line       ? "Line"
                       : line.kind == InputLineStore::Taken::LongLine ? "LongLine"
                                                                      : "End";
    return out << kind << " \"" << line.text << "\"";
}

constexpr auto Line = InputLineStore::Taken::Line;
constexpr auto Long = InputLineStore::Taken::LongLine;
constexpr auto End = InputLineStore::Taken::End;

struct SplitCase {
    const char* description;
    std::string input;  // everything the producer reads before the end
    std::vector<TakenLine> expected;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.description; }

class InputLineSplitting : public ::testing::TestWithParam<SplitCase> {};

// Takes every line up to (and including) the end.
std::vector<TakenLine> takeAll(InputLineStore& store) {
    std::vector<TakenLine> lines;
    char buffer[SmallCapacity];
    while (lines.size() < 20) {
        const InputLineStore::Taken kind = store.take(buffer);
        lines.push_back({kind, buffer});
        if (kind == End) break;
    }
    return lines;
}

// The same lines whether the bytes come at once or one by one (a line
// split over reads, a CR before the read that brings its LF).
TEST_P(InputLineSplitting, GivesTheLinesWhateverTheReads) {
    const SplitCase& c = GetParam();
    InputLineStore whole(SmallCapacity, 1024);
    whole.append(c.input.data(), c.input.size());
    whole.markEnd();
    EXPECT_EQ(takeAll(whole), c.expected) << "in one read";

    InputLineStore pieces(SmallCapacity, 1024);
    for (char byte : c.input) pieces.append(&byte, 1);
    pieces.markEnd();
    EXPECT_EQ(takeAll(pieces), c.expected) << "byte by byte";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputLineSplitting,
    ::testing::Values(
        SplitCase{"line feeds and CR LF",
                  "uci\r\ngo\n\n\r\n",
                  {{Line, "uci"}, {Line, "go"}, {Line, ""}, {Line, ""}, {End, ""}}},
        SplitCase{"only the CR before the line feed goes", "a\rb\r\r\n", {{Line, "a\rb\r"}, {End, ""}}},
        SplitCase{"last line without line feed", "isready\nquit", {{Line, "isready"}, {Line, "quit"}, {End, ""}}},
        SplitCase{"last line a lone CR", "go\n\r", {{Line, "go"}, {Line, ""}, {End, ""}}},
        SplitCase{"line exactly at the limit", "1234567\n", {{Line, "1234567"}, {End, ""}}},
        SplitCase{"line at the limit with its CR", "123456\r\n", {{Line, "123456"}, {End, ""}}},
        SplitCase{"CR past the limit makes it too long",
                  "1234567\r\nok\n",
                  {{Long, "1234567"}, {Line, "ok"}, {End, ""}}},
        SplitCase{"one byte past the limit", "12345678\nok\n", {{Long, "1234567"}, {Line, "ok"}, {End, ""}}},
        SplitCase{"long line dropped whole, the next one read",
                  "position startpos moves e2e4\nquit\n",
                  {{Long, "positio"}, {Line, "quit"}, {End, ""}}},
        SplitCase{"long line cut by the end of input", "123456789012", {{Long, "1234567"}, {End, ""}}},
        SplitCase{"no input at all", "", {{End, ""}}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return caseName(info.param.description); });

// Only a complete line (or the end) counts as waiting: a search must not
// take a line the GUI has only half written.
TEST(InputLineStore, OnlyCompleteLinesWait) {
    InputLineStore store(SmallCapacity, 64);
    EXPECT_FALSE(store.lineWaiting());
    store.append("stop", 4);
    EXPECT_FALSE(store.lineWaiting());
    store.append("\n", 1);
    EXPECT_TRUE(store.lineWaiting());
    char buffer[SmallCapacity];
    EXPECT_EQ(store.take(buffer), Line);
    EXPECT_STREQ(buffer, "stop");
    EXPECT_FALSE(store.lineWaiting());
    store.markEnd();
    EXPECT_TRUE(store.lineWaiting());
    EXPECT_EQ(store.take(buffer), End);
    EXPECT_EQ(store.take(buffer), End);
}

// A store with room for one line at a time: the producer waits while it is
// full instead of growing it, and every line still comes out whole and in
// order as the consumer takes them (the lines wrap around the storage).
TEST(InputLineStore, ProducerWaitsWhileFullAndNothingIsLost) {
    InputLineStore store(SmallCapacity, 1);  // raised to one line of 7 bytes
    constexpr int Lines = 2000;
    std::atomic<int> appended{0};
    std::thread producer([&] {
        for (int i = 0; i < Lines; ++i) {
            const std::string line = std::to_string(i) + (i % 3 == 0 ? "\r\n" : "\n");
            store.append(line.data(), line.size());
            appended = i + 1;
        }
        store.markEnd();
    });
    // The storage holds one 7-byte line with its header, which is room for
    // two of these short lines: the producer waits at the third.
    while (appended < 1) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LE(appended.load(), 2);

    char buffer[SmallCapacity];
    int next = 0;
    while (store.take(buffer) == Line) {
        ASSERT_EQ(std::string(buffer), std::to_string(next));
        ++next;
    }
    producer.join();
    EXPECT_EQ(next, Lines);
}

}  // namespace
