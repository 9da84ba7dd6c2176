// Small tests on the text of a command line, shared by the front ends.
#pragma once

#include <cstring>

// The text begins with the prefix.
inline bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The text is exactly the word.
inline bool equals(const char* text, const char* word) { return std::strcmp(text, word) == 0; }
