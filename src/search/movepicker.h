// Staged move ordering: one MovePicker per ply hands out the moves of a node
// best-first (hash move, winning captures, killers, quiet moves by history,
// losing captures), generating each group only when it is needed.
#pragma once

#include <cstdint>

#include "board/move.h"
#include "board/types.h"

class Engine;

// History counters by colour to move, moving piece type and destination.
using HistoryTable = uint16_t[2][8][64];

// The highest value a history counter may reach.
constexpr int HistoryLimit = 9999;

// Ordering scores shared by the picker, the quiescence search and the root.
constexpr int CaptureScoreBase = 50000;    // + 16 victim - attacker + 16 promoted
constexpr int QuietScoreBase = 4000;       // + history
constexpr int UnderPromotionScore = 4000;  // non-capturing N/B/R promotion (main search)
constexpr int EvasionKiller1Score = 45010;
constexpr int EvasionKiller2Score = 45000;
constexpr int QuiescenceLosingScore = 2000;  // victim < attacker in quiescence
constexpr int QuiescenceNeverScore = -1;     // non-capturing under-promotion: never searched

// Picker stages; the late-move reduction reduces only moves of Stage::Quiets.
namespace Stage {
constexpr int32_t Done = 0;
constexpr int32_t HashMove = 1;
constexpr int32_t GenerateCaptures = 2;
constexpr int32_t GoodCaptures = 3;
constexpr int32_t Killer1 = 4;
constexpr int32_t Killer2 = 5;
constexpr int32_t GenerateQuiets = 6;
constexpr int32_t Quiets = 7;
constexpr int32_t BadCaptures = 8;
constexpr int32_t EvasionHashMove = 9;
constexpr int32_t GenerateEvasions = 10;
constexpr int32_t Evasions = 11;
}  // namespace Stage

struct MovePicker {
    int32_t stage = Stage::Done;      // stage that produced the last move returned
    int32_t nextStage = Stage::Done;  // stage to run on the next request
    int32_t ply = 0;                  // selects the killers
    uint32_t cursor = 0;              // next entry to return
    uint32_t badCursor = 255;         // next free slot for a losing capture (counts down)
    Move hashMove = 0;
    Move killer1 = 0;
    Move killer2 = 0;
    MoveList moves{};

    // Starts a node: the evasion stages when in check, else the normal ones.
    void init(Move hash, int nodePly, int inCheck);

    // The next pseudo-legal move of the node, or 0 when there are no more.
    Move nextMove(Engine& engine);
};

// Stable insertion sort by descending score (equal scores keep their order).
void sortMoves(MoveEntry* entries, int count);

// Main-search capture score: 50000 + 16 victim - attacker + 16 promoted.
int captureScore(Move move);

// Scores quiescence evasions and quiet checks, then sorts them.
void scoreQuiescenceMoves(MoveEntry* entries, int count, int colour, const HistoryTable& history);

// Scores the captures and promotions of a quiescence node, then sorts them.
void scoreQuiescenceCaptures(MoveEntry* entries, int count);
