// vexlor.ini contents: every key is read from arbitrary bytes; string values
// must fit their buffers whatever the line length.
#include <unistd.h>

#include "fuzz_support.h"
#include "main/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The static lambda runs once per process: it creates a unique directory from the mkdtemp
    // template and changes into it, so the ini file written by its bare name lands there.
    static bool inScratchDir = [] {
        char dir[] = "/tmp/vexlor-fuzz-ini-XXXXXX";
        return mkdtemp(dir) != nullptr && chdir(dir) == 0;
    }();
    // If the directory could not be made or entered, every input returns at once.
    if (!inScratchDir) return 0;
    // "wb" truncates, so each input replaces the previous file's contents.
    FILE* file = std::fopen(IniFileName, "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    // Each key is read as an integer and the value discarded; only the reading is exercised.
    static const char* keys[] = {"Hash",     "Book",      "BookFile", "UseStrength",        "StrengthELO",
                                 "LogLevel", "LogFormat", "LogPID",   "UseNullMovePruning", "UseLMR"};
    for (const char* key : keys) {
        int value = 0;
        readIniInt(key, value);
    }
    EngineSettings settings;
    readIniString("BookFile", settings.BookFile, BookFileSize);
    // The BookFile buffer must hold a terminating zero within BookFileSize bytes; otherwise abort,
    // which the fuzzer reports as a crash.
    if (std::memchr(settings.BookFile, '\0', BookFileSize) == nullptr) std::abort();
    return 0;
}
