/*
 * Records the compiler-given date and time of this build.
 */
#include "base/identity.h"

const char BuildDate[] = __DATE__;
const char BuildTime[] = __TIME__;
