// The program's one wall clock, in microseconds, and elapsed time as text for
// every timed report.
#pragma once

#include <cstdint>

// Microseconds since the epoch, from the wall clock (the system clock): the clock
// a GUI's chess clock runs by, so a budget measured on it matches the GUI's.
std::int64_t wallClockMicroseconds();

// Writes elapsed microseconds as "hh:mm:ss.mmm" ("%02u:%02u:%02u.%03u"); the
// milliseconds are truncated, the hours are not wrapped. `out` must hold at
// least ElapsedTextSize bytes.
inline constexpr int ElapsedTextSize = 32;
void formatElapsed(double microseconds, char* out);
