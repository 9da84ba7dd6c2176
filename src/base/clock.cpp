/*
 * Reads the system wall clock in microseconds and formats elapsed time as hours, minutes, seconds
 * and truncated milliseconds.
 */
#include "base/clock.h"

#include <chrono>
#include <cstdio>

std::int64_t wallClockMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void formatElapsed(double microseconds, char* out) {
    // For example, 3723004000 us is 3723004 ms, which prints as 01:02:03.004.
    const auto milliseconds = static_cast<std::uint32_t>(microseconds * 0.001);
    const unsigned hours = milliseconds / 3600000u;
    const unsigned minutes = milliseconds / 60000u % 60u;
    const unsigned seconds = milliseconds / 1000u % 60u;
    const unsigned millis = milliseconds % 1000u;
    std::snprintf(out, ElapsedTextSize, "%02u:%02u:%02u.%03u", hours, minutes, seconds, millis);
}
