// Reading the configuration file vexlor.ini (section "Engine") from the
// working directory.
#pragma once

inline constexpr char IniFileName[] = "vexlor.ini";
inline constexpr int IniLineSize = 1024;  // at most 1023 characters a line are read

// Copies the value of the first line "key=value" of the "Engine" section into
// `out` (at most outSize - 1 characters, always terminated) and returns 1;
// returns 0 and leaves `out` alone when the file cannot be opened or the key
// is absent. Keys match exactly, without trimming.
int readIniString(const char* key, char* out, int outSize);

// Reads the value of `key` as a decimal integer (text that is not a number
// gives 0) into `value` and returns 1; returns 0 and leaves `value` alone
// when the file or the key is missing.
int readIniInt(const char* key, int& value);
