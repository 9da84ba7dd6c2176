// Reading the configuration file vexlor.ini (section "Engine") from the
// working directory.
#pragma once

#include <string>

inline constexpr char IniFileName[] = "vexlor.ini";
inline constexpr int IniLineSize = 1024;  // at most 1023 characters a line are read
// A configuration file is a few hundred bytes; more than this is not read,
// so that a huge or endless file cannot stall the start.
inline constexpr int IniMaxBytes = 64 * 1024;

// What reading vexlor.ini found.
enum class IniFileStatus {
    Read,        // a regular file, read whole
    Cut,         // a regular file longer than IniMaxBytes: its start was read
    Missing,     // it cannot be opened
    NotRegular,  // a directory, device, FIFO or socket: not read at all
};

// Reads at most IniMaxBytes of vexlor.ini into `text` without ever blocking:
// the file is opened non-blocking and refused unless it is a regular file,
// so a FIFO without a writer or a link to /dev/zero cannot hang the start.
// `text` is empty unless the status is Read or Cut.
IniFileStatus readIniFileText(std::string& text);

// Copies the value of the first line "key=value" of the "Engine" section into
// `out` (at most outSize - 1 characters, always terminated) and returns 1;
// returns 0 and leaves `out` alone when the file cannot be read (missing, or
// not a regular file) or the key is absent. Keys match exactly, without
// trimming.
int readIniString(const char* key, char* out, int outSize);

// Reads the value of `key` as a decimal integer (text that is not a number
// gives 0) into `value` and returns 1; returns 0 and leaves `value` alone
// when the file or the key is missing.
int readIniInt(const char* key, int& value);
