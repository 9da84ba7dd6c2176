// EngineSettings: the configured values (defaults, then vexlor.ini) and the
// state the command loop shares with the front ends for the whole run. The
// state of a game belongs to the front end's own session record.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "log/guiline.h"

class Engine;
class InputLineStore;
class ProtocolHandler;

// Fixed text buffers.
// Longest input line read (a UCI move list of about 200,000 plies); a longer
// line is dropped whole and its handler told so.
inline constexpr int InputLineLimit = 1 << 20;
inline constexpr int ValueBufferSize = 256;  // single command values
inline constexpr int BookFileSize = 1024;    // book file name

inline constexpr int HashMinMegabytes = 1;
inline constexpr int HashMaxMegabytes = 16384;

// Protocol kinds.
inline constexpr int ProtocolNone = 0;
inline constexpr int ProtocolUci = 1;
inline constexpr int ProtocolXboard = 2;

struct EngineSettings {
    Engine* engine = nullptr;                 // created at start-up, destroyed at exit
    ProtocolHandler* protocol = nullptr;      // the current front end (owned)
    InputLineStore* input = nullptr;          // where input lines come from (standard input's store)
    char* lineBuffer = nullptr;               // input line, allocated by the command loop
    int lineBufferCapacity = LineBufferSize;  // bytes at lineBuffer (at least the store's line capacity)
    bool lineTooLong = false;                 // the last line read did not fit and was dropped
    int protocolKind = ProtocolNone;          // 0 none yet, 1 UCI, 2 XBoard
    bool quitRequested = false;               // the command loop ends when set
    int popcountAvailable = 0;                // the processor has POPCNT

    // Values read from vexlor.ini (section "Engine"); key = field name.
    int Hash = 32;               // megabytes, 1..16384
    int Book = 0;                // 1 = use the opening book
    int UseStrength = 0;         // limit the playing strength
    int StrengthELO = 2600;      // strength target
    int LogLevel = 0;            // bit mask of enabled log levels; 0 = no log file
    int LogFormat = 0;           // 0 text, else HTML
    int LogPID = 0;              // process id in the log file name
    int UseNullMovePruning = 1;  // UCI NullMovePruning default
    int UseLMR = 1;              // UCI LateMoveReduction default
    int MoveOverhead = 20;       // milliseconds the GUI adds per move (UCI Move Overhead default)
    char buildText[8] = {};      // "64 bits" or "32 bits"
    char BookFile[BookFileSize] = "vexlorbook-11.bin";
};
