// The two program-wide strength settings. The front ends set them; the
// alpha-beta search (move skipping) and the evaluation (score blending) read
// them. Start-up sets them to off and the top of the range.
#pragma once

// The range of the Elo target.
inline constexpr int StrengthMinElo = 1000;
inline constexpr int StrengthMaxElo = 2600;

// Nonzero when the playing strength is limited to strengthElo.
extern int strengthLimited;
// Strength target in Elo, StrengthMinElo..StrengthMaxElo.
extern int strengthElo;

// Sets the target, held inside the range, and limits the strength when
// `limit` asks for it and the target is below the top of the range (at the
// top the engine plays at full strength).
void setStrength(int limit, int elo);
