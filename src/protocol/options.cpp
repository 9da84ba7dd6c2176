// The option table and what setting an option does.
#include "protocol/options.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/strength.h"
#include "log/guiline.h"
#include "log/logger.h"
#include "protocol/commandtext.h"
#include "protocol/handler.h"
#include "search/engine.h"
#include "search/tablebase.h"
#include "search/threads.h"

namespace {

// ---- What each option does when it is set ----

void applyHash(ProtocolHandler& h, const OptionValue& v) { resizeHashTable(h, v.number); }

// Passed to the handler, so a front end that overrides setPonderOption can take the change
// differently.
void applyPonder(ProtocolHandler& h, const OptionValue& v) { h.setPonderOption(v.number); }

void applyOwnBook(ProtocolHandler& h, const OptionValue& v) {
    // Book is stored before the load so that a later Book File change knows whether to load the
    // new file.
    h.settings->Book = v.number;
    if (v.number)
        loadConfiguredBook(h, true);
    else
        h.engine->disableBook();
}

// A string option's whole value, blanks included, cut to the size of its
// buffer.
void copyOptionText(char (&target)[BookFileSize], const char* text, const char* what) {
    // applyConfiguredOptions passes the settings' own buffer as the text, and then there is
    // nothing to copy; memmove still copes with any other overlap.
    if (text == target) return;
    std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(BookFileSize - 1)) {
        logger.logWrite(LogWarning, "%s cut to %d characters", what, BookFileSize - 1);
        length = BookFileSize - 1;
    }
    std::memmove(target, text, length);
    target[length] = '\0';
}

void applyBookFile(ProtocolHandler& h, const OptionValue& v) {
    // While OwnBook is off only the name is kept; it is loaded when OwnBook is next turned on.
    copyOptionText(h.settings->BookFile, v.text, "book file name");
    if (h.settings->Book) loadConfiguredBook(h, true);
}

void applyClearHash(ProtocolHandler& h, const OptionValue&) { h.engine->clearHash(); }

void applyChess960(ProtocolHandler& h, const OptionValue& v) { h.engine->setChess960(v.number); }

void applyMultiPv(ProtocolHandler& h, const OptionValue& v) { h.engine->setMultiPv(v.number); }

void applyNullMove(ProtocolHandler& h, const OptionValue& v) { h.engine->setNullMovePruning(v.number); }

void applyLateMoveReduction(ProtocolHandler& h, const OptionValue& v) { h.engine->setLateMoveReduction(v.number); }

// The Elo target limits the strength only while the limit is wanted.
void applyLimitStrength(ProtocolHandler& h, const OptionValue& v) {
    h.strengthLimitWanted = v.number;
    // Turning the limit on or off keeps the Elo target that is in force; UCI_Elo, the next row,
    // then sets the target under the flag this stores.
    setStrength(h.strengthLimitWanted, strengthElo);
}

void applyElo(ProtocolHandler& h, const OptionValue& v) { setStrength(h.strengthLimitWanted, v.number); }

void applyMoveOverhead(ProtocolHandler& h, const OptionValue& v) { h.engine->setMoveOverhead(v.number); }

// The system may refuse threads (memory, process limits): the search then
// runs with those it could start (the Engine logs it), and the GUI is told
// how many that is.
void applyThreads(ProtocolHandler& h, const OptionValue& v) {
    // setThreads returns the count actually running, so a refusal is reported only when it differs
    // from the count asked for.
    const int inForce = h.engine->setThreads(v.number);
    if (inForce == v.number) return;
    char text[160];
    std::snprintf(text, sizeof text, "%d search threads asked for, %d in force: the system refused more", v.number,
                  inForce);
    h.reportOption(text);
}

// Loads the tables of the path (only while no search runs: the front ends
// keep option changes until the search has returned) and tells the GUI and
// the log what was found. Clearing a path that loaded nothing says nothing,
// so that a session without tables looks as it always has.
void applySyzygyPath(ProtocolHandler& h, const OptionValue& v) {
    copyOptionText(h.settings->SyzygyPath, v.text, "Syzygy path");
    const char* path = h.settings->SyzygyPath;
    // Taken before the load, so that clearing a path after tables were loaded still reports that
    // none are left.
    const bool hadTables = tablebaseLargest() > 0;
    const TablebaseLoad load = h.engine->loadTablebasePath(path);
    char text[TbFolderTextSize + 128];
    // Missing folders are reported on their own, before the summary, even when other folders did
    // hold tables.
    if (load.missingFolders > 0) {
        if (load.missingFolders == 1)
            std::snprintf(text, sizeof text, "Syzygy path: folder %s not found", load.firstMissing);
        else
            std::snprintf(text, sizeof text, "Syzygy path: folder %s and %d more not found", load.firstMissing,
                          load.missingFolders - 1);
        logger.logWrite(LogWarning, "%s", text);
        h.reportOption(text);
    }
    if (load.largest > 0) {
        std::snprintf(text, sizeof text, "Syzygy tablebases: %d tables (%d with DTZ), up to %d pieces",
                      load.wdlTables, load.dtzTables, load.largest);
        logger.logWrite(LogInfo, "%s", text);
    } else if (std::strcmp(path, "<empty>") == 0 || path[0] == '\0') {
        // Nothing was loaded before or now, so nothing is sent or logged.
        if (!hadTables) return;
        std::snprintf(text, sizeof text, "Syzygy tablebases: none (no path)");
        logger.logWrite(LogInfo, "%s", text);
    } else {
        // The path is cut to TbFolderTextSize characters so the message fits its buffer.
        std::snprintf(text, sizeof text, "Syzygy tablebases: none found in %.*s", TbFolderTextSize, path);
        logger.logWrite(LogWarning, "%s", text);
    }
    h.reportOption(text);
}

void applySyzygyProbeDepth(ProtocolHandler& h, const OptionValue& v) {
    h.engine->setTablebaseProbeDepth(v.number);
}

void applySyzygy50MoveRule(ProtocolHandler& h, const OptionValue& v) {
    h.engine->setTablebaseFiftyMoveRule(v.number);
}

void applySyzygyProbeLimit(ProtocolHandler& h, const OptionValue& v) {
    h.engine->setTablebaseProbeLimit(v.number);
}

// clang-format off
constexpr EngineOption Options[] = {
    // name                 kind                 ini key               configured default               text                       fixed min               max                range                          start  xboard apply
    {"Hash",                OptionKind::Spin,   "Hash",               &EngineSettings::Hash,               nullptr,                   0,  HashMinMegabytes, HashMaxMegabytes, OptionRange::Clamp,            false, false, applyHash},
    {"Ponder",              OptionKind::Check,  nullptr,              nullptr,                             nullptr,                   0,  0,                1,                OptionRange::Clamp,            false, false, applyPonder},
    {"OwnBook",             OptionKind::Check,  "Book",               &EngineSettings::Book,               nullptr,                   0,  0,                1,                OptionRange::Clamp,            false, false, applyOwnBook},
    {"Book File",           OptionKind::String, "BookFile",           nullptr,                             &EngineSettings::BookFile, 0,  0,                0,                OptionRange::Clamp,            false, false, applyBookFile},
    {"Clear Hash",          OptionKind::Button, nullptr,              nullptr,                             nullptr,                   0,  0,                0,                OptionRange::Clamp,            false, true,  applyClearHash},
    {"UCI_Chess960",        OptionKind::Check,  nullptr,              nullptr,                             nullptr,                   0,  0,                1,                OptionRange::Clamp,            false, false, applyChess960},
    {"MultiPV",             OptionKind::Spin,   nullptr,              nullptr,                             nullptr,                   1,  1,                MaxPvLines,       OptionRange::Clamp,            false, false, applyMultiPv},
    {"NullMovePruning",     OptionKind::Check,  "UseNullMovePruning", &EngineSettings::UseNullMovePruning, nullptr,                   1,  0,                1,                OptionRange::Clamp,            true,  false, applyNullMove},
    {"LateMoveReduction",   OptionKind::Check,  "UseLMR",             &EngineSettings::UseLMR,             nullptr,                   1,  0,                1,                OptionRange::Clamp,            true,  false, applyLateMoveReduction},
    {"UCI_LimitStrength",   OptionKind::Check,  "UseStrength",        &EngineSettings::UseStrength,        nullptr,                   0,  0,                1,                OptionRange::Clamp,            true,  false, applyLimitStrength},
    {"UCI_Elo",             OptionKind::Spin,   "StrengthELO",        &EngineSettings::StrengthELO,        nullptr,                   0,  StrengthMinElo,   StrengthMaxElo,   OptionRange::NegativeMeansMax, true,  false, applyElo},
    {"Move Overhead",       OptionKind::Spin,   "MoveOverhead",       &EngineSettings::MoveOverhead,       nullptr,                   0,  0,                MaxMoveOverhead,  OptionRange::Clamp,            true,  false, applyMoveOverhead},
    {"Threads",             OptionKind::Spin,   nullptr,              nullptr,                             nullptr,                   1,  1,                MaxSearchThreads, OptionRange::Clamp,            false, false, applyThreads},
    // The tablebase options, last: a build without tablebases leaves them off.
    {"SyzygyPath",          OptionKind::String, "SyzygyPath",         nullptr,                             &EngineSettings::SyzygyPath, 0, 0,             0,                OptionRange::Clamp,            true,  false, applySyzygyPath},
    {"SyzygyProbeDepth",    OptionKind::Spin,   "SyzygyProbeDepth",   &EngineSettings::SyzygyProbeDepth,   nullptr,                   1,  1,                100,              OptionRange::Clamp,            true,  false, applySyzygyProbeDepth},
    {"Syzygy50MoveRule",    OptionKind::Check,  "Syzygy50MoveRule",   &EngineSettings::Syzygy50MoveRule,   nullptr,                   1,  0,                1,                OptionRange::Clamp,            true,  false, applySyzygy50MoveRule},
    {"SyzygyProbeLimit",    OptionKind::Spin,   "SyzygyProbeLimit",   &EngineSettings::SyzygyProbeLimit,   nullptr,                   7,  0,                7,                OptionRange::Clamp,            true,  false, applySyzygyProbeLimit},
};
// clang-format on

constexpr int AllOptionCount = static_cast<int>(sizeof Options / sizeof Options[0]);
// The last four rows of Options are the tablebase rows; adding, removing or moving a row there
// must keep this count true.
constexpr int TablebaseOptionCount = 4;

// The options of this build: the tablebase rows only where tables can be probed.
int activeOptionCount() { return tablebasesBuiltIn() ? AllOptionCount : AllOptionCount - TablebaseOptionCount; }

// Lets a range-for walk only the options of this build; end() is worked out on each loop.
struct ActiveOptions {
    const EngineOption* begin() const { return Options; }
    const EngineOption* end() const { return Options + activeOptionCount(); }
};
constexpr ActiveOptions activeOptions{};

// Compares exactly `length` characters; findOption checks the lengths first, so neither name is
// read past its end.
bool sameName(const char* a, const char* b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const char* boolText(int value) { return value ? "true" : "false"; }

}  // namespace

const EngineOption* optionTable(int& count) {
    count = activeOptionCount();
    return Options;
}

// Case is ignored, so "multipv" finds MultiPV; the tablebase rows are found only when the build
// has them.
const EngineOption* findOption(const char* name, std::size_t length) {
    for (const EngineOption& option : activeOptions)
        if (std::strlen(option.name) == length && sameName(option.name, name, length)) return &option;
    return nullptr;
}

int optionNumberInRange(const EngineOption& option, int64_t number) {
    // A check option becomes 0 or 1 from any number: 5 gives 1.
    if (option.kind == OptionKind::Check) return number != 0 ? 1 : 0;
    // For UCI_Elo, -1 gives StrengthMaxElo rather than StrengthMinElo.
    if (option.range == OptionRange::NegativeMeansMax && number < 0) return option.max;
    if (number < option.min) return option.min;
    if (number > option.max) return option.max;
    // The number now lies between min and max, so the conversion to int cannot overflow.
    return clampToInt(number);
}

int optionDefault(const EngineOption& option, const EngineSettings& settings) {
    // The configured value is read from the settings through the member pointer; it goes through
    // the range as well, so an out-of-range value in the ini is advertised as the value it will
    // actually take.
    const int value = option.configured != nullptr ? settings.*option.configured : option.fixedDefault;
    return optionNumberInRange(option, value);
}

void sendUciOptions(const EngineSettings& settings) {
    for (const EngineOption& option : activeOptions) {
        const int value = optionDefault(option, settings);
        switch (option.kind) {
        case OptionKind::Spin:
            sendToGui("option name %s type spin default %d min %d max %d", option.name, value, option.min,
                      option.max);
            break;
        case OptionKind::Check:
            sendToGui("option name %s type check default %s", option.name, boolText(value));
            break;
        case OptionKind::String:
            // A string option advertises the text held in the settings, not a number.
            sendToGui("option name %s type string default %s", option.name, settings.*option.configuredText);
            break;
        case OptionKind::Button: sendToGui("option name %s type button", option.name); break;
        }
    }
}

void sendXboardOptionFeatures(const EngineSettings& settings) {
    for (const EngineOption& option : activeOptions) {
        // In the table as it stands only Clear Hash is marked.
        if (!option.offeredToXboard) continue;
        const int value = optionDefault(option, settings);
        switch (option.kind) {
        case OptionKind::Spin:
            sendToGui("feature option=\"%s -spin %d %d %d\"", option.name, value, option.min, option.max);
            break;
        // XBoard check options carry 0 or 1, not the words true and false.
        case OptionKind::Check: sendToGui("feature option=\"%s -check %d\"", option.name, value); break;
        case OptionKind::String:
            sendToGui("feature option=\"%s -string %s\"", option.name, settings.*option.configuredText);
            break;
        case OptionKind::Button: sendToGui("feature option=\"%s -button\"", option.name); break;
        }
    }
}

void applyConfiguredOptions(ProtocolHandler& handler) {
    for (const EngineOption& option : activeOptions) {
        // Rows go in table order, so UCI_LimitStrength is applied before UCI_Elo.
        if (!option.appliedAtStart) continue;
        // String rows pass the settings buffer itself, which copyOptionText recognises and leaves
        // as it is.
        const char* text = option.kind == OptionKind::String ? (*handler.settings).*option.configuredText : "";
        option.apply(handler, OptionValue{optionDefault(option, *handler.settings), text});
    }
}

void setOption(ProtocolHandler& handler, const EngineOption& option, const char* valueText) {
    OptionValue value;
    value.text = valueText;
    // The comparison is exact: "True" or "1" reads as 0.
    if (option.kind == OptionKind::Check)
        value.number = std::strcmp(valueText, "true") == 0 ? 1 : 0;
    else if (option.kind == OptionKind::Spin)
        value.number = optionNumberInRange(option, readInt64(valueText));
    // String and button options get number 0; the string's apply reads the whole value text.
    option.apply(handler, value);
}

// ---- Shared by the options and the front ends ----

void ProtocolHandler::setPonderOption(int on) { engine->setPonderAllowed(on); }

// Sends the text unchanged; front ends with a form for such messages override it.
void ProtocolHandler::reportOption(const char* text) { sendLine(text); }

void resizeHashTable(ProtocolHandler& handler, int megabytes) {
    Engine& e = *handler.engine;
    // Clamped here as well because resizeHashTable is also called outside the option table; 0
    // becomes HashMinMegabytes.
    const int wanted = megabytes < HashMinMegabytes   ? HashMinMegabytes
                       : megabytes > HashMaxMegabytes ? HashMaxMegabytes
                                                      : megabytes;
    const int size = e.resizeHash(wanted);
    // A report also goes out when the size matches but no storage could be had, so the GUI never
    // believes a table is there when it is not.
    if (size != wanted || !e.tt.hasStorage()) {
        char text[128];
        std::snprintf(text, sizeof text, "hash table of %d MB not available, using %d MB", wanted, size);
        logger.logWrite(LogError, "%s", text);
        handler.reportOption(text);
    }
}

bool loadConfiguredBook(ProtocolHandler& handler, bool reportFailure) {
    // The file name is taken from the settings, so Book File must be stored before this call.
    if (handler.engine->loadBook(handler.settings->BookFile)) return true;
    // The message is the book's own status text, which tells why the load failed.
    if (reportFailure) handler.reportOption(handler.engine->book.loadStatusText());
    return false;
}
