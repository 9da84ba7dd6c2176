#include "main/inifile.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Cuts the line at its first character outside 32..127, which removes the
// line end whether it is LF or CR LF.
void cutAtControl(char* line) {
    for (char* p = line; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 32 || c >= 128) {
            *p = '\0';
            return;
        }
    }
}

}  // namespace

int readIniString(const char* key, char* out, int outSize) {
    std::FILE* file = std::fopen(IniFileName, "r");
    if (file == nullptr)
        return 0;

    char line[IniLineSize];
    bool inEngineSection = false;
    int found = 0;
    while (!found && std::fgets(line, sizeof line, file) != nullptr) {
        cutAtControl(line);
        const size_t length = std::strlen(line);
        if (length <= 2)
            continue;
        if (line[0] == '[') {
            // The section name runs up to the last character, whatever it is.
            line[length - 1] = '\0';
            inEngineSection = std::strcmp(line + 1, "Engine") == 0;
            continue;
        }
        if (!inEngineSection)
            continue;
        char* equals = std::strchr(line, '=');
        if (equals == nullptr)
            continue;
        *equals = '\0';
        if (std::strcmp(line, key) != 0)
            continue;
        if (outSize > 0) {
            // Values longer than the buffer are cut.
            std::snprintf(out, static_cast<size_t>(outSize), "%s", equals + 1);
        }
        found = 1;
    }
    std::fclose(file);
    return found;
}

int readIniInt(const char* key, int& value) {
    char text[IniLineSize];
    if (!readIniString(key, text, sizeof text))
        return 0;
    long number = std::strtol(text, nullptr, 10);
    // Out-of-range numbers saturate instead of wrapping around.
    if (number > INT_MAX)
        number = INT_MAX;
    if (number < INT_MIN)
        number = INT_MIN;
    value = static_cast<int>(number);
    return 1;
}
