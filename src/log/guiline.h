// Lines to the GUI: every line the engine sends on standard output goes
// through these two functions, which also log it at level gui as ">> text".
#pragma once

#include "base/platform.h"

// Longest formatted output line (and short input line), in bytes.
inline constexpr int LineBufferSize = 4096;

// Formats (cut at LineBufferSize - 1 characters), writes the text and a line
// end to standard output, and logs it at level gui as ">> text".
void sendToGui(const char* format, ...) VEXLOR_PRINTF_FORMAT(1, 2);
// The same for a ready text.
void sendLine(const char* text);
