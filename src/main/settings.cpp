#include "main/settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/identity.h"
#include "main/inifile.h"

void setDefaultSettings(EngineSettings& settings) {
    settings = EngineSettings{};
    std::strcpy(settings.buildText, BuildText);
}

int loadSettings(EngineSettings& settings) {
    setDefaultSettings(settings);

    // The log is not open yet (its settings come from this file), so a file
    // that is there but cannot be used is reported on standard error.
    std::string text;
    const IniFileStatus status = readIniFileText(text);
    if (status == IniFileStatus::Missing) return 0;
    if (status == IniFileStatus::NotRegular) {
        std::fprintf(stderr, "Config file %s is not a regular file, using default parameters\n", IniFileName);
        return 0;
    }
    if (status == IniFileStatus::Cut)
        std::fprintf(stderr, "Config file %s is longer than %d bytes, only its first %d bytes are read\n",
                     IniFileName, IniMaxBytes, IniMaxBytes);

    readIniInt("Hash", settings.Hash);
    if (settings.Hash < HashMinMegabytes) settings.Hash = HashMinMegabytes;
    if (settings.Hash > HashMaxMegabytes) settings.Hash = HashMaxMegabytes;
    readIniInt("Book", settings.Book);
    readIniString("BookFile", settings.BookFile, sizeof settings.BookFile);
    readIniInt("UseStrength", settings.UseStrength);
    readIniInt("StrengthELO", settings.StrengthELO);
    readIniInt("LogLevel", settings.LogLevel);
    readIniInt("LogFormat", settings.LogFormat);
    readIniInt("LogPID", settings.LogPID);
    readIniInt("UseNullMovePruning", settings.UseNullMovePruning);
    readIniInt("UseLMR", settings.UseLMR);
    readIniInt("MoveOverhead", settings.MoveOverhead);
    return 1;
}
