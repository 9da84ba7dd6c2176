#include "main/settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/identity.h"
#include "main/inifile.h"
#include "protocol/options.h"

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

    // The options' keys, brought into the ranges the options have.
    int optionCount = 0;
    const EngineOption* options = optionTable(optionCount);
    for (int i = 0; i < optionCount; ++i) {
        const EngineOption& option = options[i];
        if (option.iniKey == nullptr) continue;
        if (option.kind == OptionKind::String) {
            readIniString(option.iniKey, settings.*option.configuredText, BookFileSize);
        } else {
            int& value = settings.*option.configured;
            readIniInt(option.iniKey, value);
            value = optionNumberInRange(option, value);
        }
    }
    // The log's keys.
    readIniInt("LogLevel", settings.LogLevel);
    readIniInt("LogFormat", settings.LogFormat);
    readIniInt("LogPID", settings.LogPID);
    return 1;
}
