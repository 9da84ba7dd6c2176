// The perft reports and the perft suite: counts of the legal move tree with
// their time and speed, as the protocols' perft commands and the command
// line print them.
#pragma once

#include "board/perft.h"

// The drivers run on tester.board and leave the position unchanged. They
// print their report (sendToGui) and return 1; a depth outside 1..127, a
// missing board or a failed allocation is reported in the log and returns 0.
int perft(PerftTester& tester, int depth);
int divide(PerftTester& tester, int depth);
int perftDetailed(PerftTester& tester, int depth);

// Checks every line of an EPD perft suite (";D<depth> <count>" fields) at the
// given depth and prints "score = passed / total". Positions are set through
// the Engine when tester.engine is set (clearing its transposition table),
// else on tester.board alone. Returns 0 when the file cannot be opened.
int runPerftSuite(PerftTester& tester, const char* fileName, int depth);
