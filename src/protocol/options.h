// The engine's options, in one table: the UCI identification is printed
// from it, setoption and XBoard's option, memory and cores commands are
// matched against it, vexlor.ini's keys are read through it, and the values
// configured there are put in force from it when a protocol starts. A new
// option is one more row; nothing else has to agree with it by hand.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/settings.h"

class ProtocolHandler;

enum class OptionKind { Spin, Check, String, Button };

// How a number outside the range is brought into it.
enum class OptionRange {
    Clamp,             // to the nearer end
    NegativeMeansMax,  // read as unsigned: a negative number counts as a huge one
};

// A value handed to an option's apply function: the number for spin and
// check options (check: 1 for "true", else 0), already inside the range;
// the text for string options.
struct OptionValue {
    int number = 0;
    const char* text = "";
};

struct EngineOption {
    const char* name;  // as the GUI sees it
    OptionKind kind;
    const char* iniKey;               // key in vexlor.ini, nullptr when there is none
    int EngineSettings::*configured;  // spin, check: the configured default; nullptr for a fixed one
    char (EngineSettings::*configuredText)[BookFileSize];  // string: the configured default
    int fixedDefault;                                      // spin, check without a configured default
    int min;
    int max;
    OptionRange range;
    // Put in force from the configured value whenever a protocol starts
    // (uci, xboard); the others are set up by the start itself (tables,
    // book) or keep their value until changed.
    bool appliedAtStart;
    // Offered to XBoard GUIs as a feature option and set by "option".
    bool offeredToXboard;
    void (*apply)(ProtocolHandler& handler, const OptionValue& value);
};

// The options in the order the UCI identification lists them.
const EngineOption* optionTable(int& count);

// The option with this name (letters compared without regard to case), or
// nullptr.
const EngineOption* findOption(const char* name, std::size_t length);

// The number brought into the option's range.
int optionNumberInRange(const EngineOption& option, int64_t number);

// The default an option is advertised with, which is the value in force
// after the protocol starts: the configured value in range, or the fixed
// default. Check options give 0 or 1.
int optionDefault(const EngineOption& option, const EngineSettings& settings);

// Sends the UCI "option name ..." lines, one for each option.
void sendUciOptions(const EngineSettings& settings);

// Sends XBoard's feature option lines for the options offered to XBoard.
void sendXboardOptionFeatures(const EngineSettings& settings);

// Puts every option marked appliedAtStart in force from its configured value.
void applyConfiguredOptions(ProtocolHandler& handler);

// Sets an option from the text of a value: "true" for a check option, a
// decimal number for a spin option (text that is not a number reads as 0,
// and the number is brought into range), any text for a string option; a
// button ignores the value.
void setOption(ProtocolHandler& handler, const EngineOption& option, const char* valueText);

// The transposition table resized to a number of megabytes brought into
// the Hash range; when memory for it cannot be had, the largest smaller size
// that can is used and the GUI is told.
void resizeHashTable(ProtocolHandler& handler, int megabytes);

// Loads the configured Book File; a failure is told to the GUI when asked.
// Returns whether the book is loaded.
bool loadConfiguredBook(ProtocolHandler& handler, bool reportFailure);
