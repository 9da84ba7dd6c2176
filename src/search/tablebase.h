// Syzygy endgame tablebases: the engine's one door to the probing library
// (Debian's libfathom). Only tablebase.cpp sees the library; a build without
// it (VEXLOR_SYZYGY unset) compiles the same functions as a stub that never
// has a table, so the search and the front ends call them unconditionally.
//
// The library keeps its tables in process-wide state. Loading and freeing
// them (loadTablebases) must happen while no search runs; probeWdl may be
// called from every search thread at once; probeRoot only from the thread
// that owns the root, before the helper threads start.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/move.h"
#include "board/types.h"
#include "search/score.h"

// What a table says about the side to move. Cursed wins and blessed losses
// are wins and losses that the fifty-move rule turns into draws.
enum class TbOutcome : int {
    Failed = -1,  // not in the tables, or the probe failed
    Loss = 0,
    BlessedLoss = 1,
    Draw = 2,
    CursedWin = 3,
    Win = 4,
};

// The outcome for the other side.
constexpr TbOutcome invertOutcome(TbOutcome outcome) {
    return outcome == TbOutcome::Failed ? outcome : static_cast<TbOutcome>(4 - static_cast<int>(outcome));
}

// The search's score for a tablebase outcome of a position `ply` plies from
// the root, and what it says about the true value (`bound`). A win is at
// least TablebaseWinScore - ply (the search may still find a mate), a loss
// at most its negative, a draw exactly 0. With the fifty-move rule counted
// (`fiftyMoveRule`) a cursed win is a draw scored +1 and a blessed loss one
// scored -1; without it they are a win and a loss.
constexpr int tablebaseScore(TbOutcome outcome, int ply, bool fiftyMoveRule, Bound& bound) {
    switch (outcome) {
    case TbOutcome::Win: bound = BoundLower; return TablebaseWinScore - ply;
    case TbOutcome::Loss: bound = BoundUpper; return ply - TablebaseWinScore;
    case TbOutcome::CursedWin:
        if (!fiftyMoveRule) return tablebaseScore(TbOutcome::Win, ply, false, bound);
        bound = BoundExact;
        return 1;
    case TbOutcome::BlessedLoss:
        if (!fiftyMoveRule) return tablebaseScore(TbOutcome::Loss, ply, false, bound);
        bound = BoundExact;
        return -1;
    default: bound = BoundExact; return 0;
    }
}

// What a load found. Folders that do not exist are counted and the first
// one named (cut to the buffer); the tables are those of the folders that do.
inline constexpr int TbFolderTextSize = 256;
struct TablebaseLoad {
    int wdlTables = 0;  // material combinations with a WDL file (.rtbw)
    int dtzTables = 0;  // ... with a DTZ file (.rtbz)
    int largest = 0;    // most pieces (kings included) of a loaded table; 0: none
    int missingFolders = 0;
    char firstMissing[TbFolderTextSize] = {};
    bool failed = false;  // the library refused the path
};

// The separator of folders in a path list: ';' on Windows, ':' elsewhere.
#ifdef _WIN32
inline constexpr char TablebasePathSeparator = ';';
#else
inline constexpr char TablebasePathSeparator = ':';
#endif

// Whether this build can probe tables at all.
bool tablebasesBuiltIn();

// Loads the tables of `path`, a list of folders; an empty path or "<empty>"
// frees the tables there were. Only while no search runs.
TablebaseLoad loadTablebases(const char* path);

// Most pieces a loaded table has (kings included); 0 with no table.
int tablebaseLargest();

// The WDL value of the position for the side to move, as if the fifty-move
// counter were 0 (the tables' own assumption): exact right after a capture or
// a pawn move. Failed with castling rights, too many pieces or no table.
// Safe from any number of threads at once; allocates nothing.
TbOutcome probeWdl(const Board& board);

// One root move's value from the DTZ tables, from the root side's view:
// the outcome with the fifty-move counter of the root taken into account,
// and the distance in plies to the next capture or pawn move (DTZ) that
// keeps it.
struct TbMoveValue {
    TbOutcome outcome = TbOutcome::Failed;
    int dtz = 0;
};

// Probes the DTZ tables for every legal move of the root: `moves` are the
// legal moves there are (`count` of them) and values[k] receives the value
// of moves[k]. Returns false (values undefined) when the root is not in the
// tables or a probe failed, as when only WDL files are there. Not thread
// safe: only for the search's own thread, before helpers search.
bool probeRoot(const Board& board, const MoveEntry* moves, int count, TbMoveValue* values);
