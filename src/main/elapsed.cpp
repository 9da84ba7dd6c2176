/*
 * Turns microseconds into "hh:mm:ss.mmm" by truncating to whole milliseconds and splitting them;
 * for example 3,723,456,789 µs gives "01:02:03.456".
 */
#include "main/elapsed.h"

#include <cstdint>
#include <cstdio>

void formatElapsed(double microseconds, char* out) {
    const auto milliseconds = static_cast<std::uint32_t>(microseconds * 0.001);
    const unsigned hours = milliseconds / 3600000u;
    const unsigned minutes = milliseconds / 60000u % 60u;
    const unsigned seconds = milliseconds / 1000u % 60u;
    const unsigned millis = milliseconds % 1000u;
    std::snprintf(out, ElapsedTextSize, "%02u:%02u:%02u.%03u", hours, minutes, seconds, millis);
}
