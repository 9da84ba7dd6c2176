#include "main/settings.h"

#include <cstdio>
#include <cstring>

#include "main/inifile.h"

const char BuildDate[] = __DATE__;
const char BuildTime[] = __TIME__;

void setDefaultSettings(EngineSettings& settings) {
    settings = EngineSettings{};
    std::strcpy(settings.buildText, BuildText);
}

int loadSettings(EngineSettings& settings) {
    setDefaultSettings(settings);

    std::FILE* file = std::fopen(IniFileName, "r");
    if (file == nullptr)
        return 0;
    std::fclose(file);

    readIniInt("Hash", settings.Hash);
    if (settings.Hash < HashMinMegabytes)
        settings.Hash = HashMinMegabytes;
    if (settings.Hash > HashMaxMegabytes)
        settings.Hash = HashMaxMegabytes;
    readIniInt("Book", settings.Book);
    readIniString("BookFile", settings.BookFile, sizeof settings.BookFile);
    readIniInt("UseStrength", settings.UseStrength);
    readIniInt("StrengthELO", settings.StrengthELO);
    readIniInt("LogLevel", settings.LogLevel);
    readIniInt("LogFormat", settings.LogFormat);
    readIniInt("LogPID", settings.LogPID);
    readIniInt("UseNullMovePruning", settings.UseNullMovePruning);
    readIniInt("UseLMR", settings.UseLMR);
    return 1;
}
