// Small tests on the text of a command line, shared by the front ends.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The text begins with the prefix.
inline bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The text is exactly the word.
inline bool equals(const char* text, const char* word) { return std::strcmp(text, word) == 0; }

// Decimal number with optional leading blanks and sign; text that does not
// parse reads as 0, and values beyond 64 bits saturate.
inline int64_t readInt64(const char* text) {
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text) return 0;
    return static_cast<int64_t>(value);  // strtoll saturates at the range ends
}

// The number held inside the int range.
inline int clampToInt(int64_t value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}
