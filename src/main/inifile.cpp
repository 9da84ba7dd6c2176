#include "main/inifile.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/platform.h"

namespace {

// Reads from the file until its end or until `limit` bytes are in `text`.
// Returns false on a read error.
bool readUpTo(InputFile& file, std::string& text, std::size_t limit) {
    text.resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        const std::ptrdiff_t n = file.read(text.data() + got, limit - got);
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return true;
}

// The next line of the text as fgets with an IniLineSize buffer gives it:
// up to and including the line feed, at most IniLineSize - 1 characters (a
// longer line goes on as the next one). Returns false at the end.
bool nextLine(const std::string& text, std::size_t& position, char (&line)[IniLineSize]) {
    if (position >= text.size()) return false;
    std::size_t length = 0;
    while (position < text.size() && length < IniLineSize - 1) {
        const char c = text[position++];
        line[length++] = c;
        if (c == '\n') break;
    }
    line[length] = '\0';
    return true;
}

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

IniFileStatus readIniFileText(std::string& text) {
    text.clear();
    // Only a regular file is read, and opening a FIFO does not wait for a
    // writer (see InputFile).
    InputFile file;
    switch (file.open(IniFileName)) {
    case InputFile::Status::Open: break;
    case InputFile::Status::NotFound:
    case InputFile::Status::CannotOpen: return IniFileStatus::Missing;
    case InputFile::Status::Directory:
    case InputFile::Status::NotRegular: return IniFileStatus::NotRegular;
    }
    // One byte past the limit tells a file that is too long.
    const bool readOk = readUpTo(file, text, IniMaxBytes + 1);
    file.close();
    if (!readOk) {
        text.clear();
        return IniFileStatus::Missing;
    }
    if (text.size() > static_cast<std::size_t>(IniMaxBytes)) {
        text.resize(IniMaxBytes);
        return IniFileStatus::Cut;
    }
    return IniFileStatus::Read;
}

int readIniString(const char* key, char* out, int outSize) {
    std::string text;
    const IniFileStatus status = readIniFileText(text);
    if (status != IniFileStatus::Read && status != IniFileStatus::Cut) return 0;

    char line[IniLineSize];
    std::size_t position = 0;
    bool inEngineSection = false;
    int found = 0;
    while (!found && nextLine(text, position, line)) {
        cutAtControl(line);
        const size_t length = std::strlen(line);
        if (length <= 2) continue;
        if (line[0] == '[') {
            // The section name runs up to the last character, whatever it is.
            line[length - 1] = '\0';
            inEngineSection = std::strcmp(line + 1, "Engine") == 0;
            continue;
        }
        if (!inEngineSection) continue;
        char* equals = std::strchr(line, '=');
        if (equals == nullptr) continue;
        *equals = '\0';
        if (std::strcmp(line, key) != 0) continue;
        if (outSize > 0) {
            // Values longer than the buffer are cut.
            std::snprintf(out, static_cast<size_t>(outSize), "%s", equals + 1);
        }
        found = 1;
    }
    return found;
}

int readIniInt(const char* key, int& value) {
    char text[IniLineSize];
    if (!readIniString(key, text, sizeof text)) return 0;
    long number = std::strtol(text, nullptr, 10);
    // Out-of-range numbers saturate instead of wrapping around.
    if (number > INT_MAX) number = INT_MAX;
    if (number < INT_MIN) number = INT_MIN;
    value = static_cast<int>(number);
    return 1;
}
