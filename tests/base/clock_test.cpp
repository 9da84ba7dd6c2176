// formatElapsed: hours, minutes, seconds and truncated milliseconds.
#include <gtest/gtest.h>

#include "base/clock.h"

namespace {

struct ElapsedCase {
    double microseconds;
    const char* text;
};

TEST(FormatElapsed, WritesHoursMinutesSecondsMilliseconds) {
    const ElapsedCase cases[] = {
        {0.0, "00:00:00.000"},          {999.0, "00:00:00.000"},  // below one millisecond
        {1999.9, "00:00:00.001"},                                 // truncated, not rounded
        {1234567.0, "00:00:01.234"},    {61001000.0, "00:01:01.001"},
        {3723004000.0, "01:02:03.004"}, {360000000000.0, "100:00:00.000"},  // hours are not wrapped
    };
    for (const ElapsedCase& c : cases) {
        char text[ElapsedTextSize];
        formatElapsed(c.microseconds, text);
        EXPECT_STREQ(text, c.text) << c.microseconds;
    }
}

}  // namespace
