// The program-wide strength settings (off, 2600 Elo until a front end
// changes them).
#include "eval/strength.h"

int strengthLimited = 0;
int strengthElo = 2600;
