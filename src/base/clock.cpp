#include "base/clock.h"

#include <sys/time.h>

#include <cstdio>

std::int64_t wallClockMicroseconds() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + static_cast<std::int64_t>(now.tv_usec);
}

void formatElapsed(double microseconds, char* out) {
    const auto milliseconds = static_cast<std::uint32_t>(microseconds * 0.001);
    const unsigned hours = milliseconds / 3600000u;
    const unsigned minutes = milliseconds / 60000u % 60u;
    const unsigned seconds = milliseconds / 1000u % 60u;
    const unsigned millis = milliseconds % 1000u;
    std::snprintf(out, ElapsedTextSize, "%02u:%02u:%02u.%03u", hours, minutes, seconds, millis);
}
