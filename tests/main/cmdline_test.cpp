// Argument conversions of the command-line modes.
#include <gtest/gtest.h>

#include <climits>

#include "main/cmdline.h"

namespace {

TEST(TestSuiteTime, SecondsBecomeMicrosecondsWithFiveSecondsAsFallback) {
    struct Case {
        const char* argument;
        int microseconds;
    };
    const Case cases[] = {
        {nullptr, 5000000},                                                                   // no time argument
        {"1", 1000000},      {"0.5", 500000},  {"2.25", 2250000}, {"0", 0}, {"-3", 5000000},  // negative seconds
        {"-0.001", 5000000}, {"nan", 5000000}, {"abc", 0},  // not a number reads as 0
        {"1e10", INT_MAX},                                  // saturates instead of overflowing
    };
    for (const Case& c : cases)
        EXPECT_EQ(testSuiteMoveTime(c.argument), c.microseconds) << (c.argument ? c.argument : "(none)");
}

}  // namespace
