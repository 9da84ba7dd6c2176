// Elapsed time as text, used by every timed report.
#pragma once

// Writes elapsed microseconds as "hh:mm:ss.mmm" ("%02u:%02u:%02u.%03u"); the
// milliseconds are truncated, the hours are not wrapped. `out` must hold at
// least ElapsedTextSize bytes.
inline constexpr int ElapsedTextSize = 32;
void formatElapsed(double microseconds, char* out);
