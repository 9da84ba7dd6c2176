// The program-wide strength settings (off, full strength until a front end
// changes them).
#include "eval/strength.h"

int strengthLimited = 0;
int strengthElo = StrengthMaxElo;

void setStrength(int limit, int elo) {
    strengthElo = elo < StrengthMinElo ? StrengthMinElo : (elo > StrengthMaxElo ? StrengthMaxElo : elo);
    strengthLimited = limit && strengthElo < StrengthMaxElo ? 1 : 0;
}
