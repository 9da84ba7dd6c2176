// The two program-wide strength settings. The front ends write them; the
// alpha-beta search (move skipping) and the evaluation (score blending) read
// them. Start-up sets them to off and 2600.
#pragma once

// Nonzero when the playing strength is limited to strengthElo.
extern int strengthLimited;
// Strength target in Elo, 1000..2600.
extern int strengthElo;
