// Two command-line test drivers: the evaluation speed suite and the FEN
// syntax check suite. The Engine must be prepared (tables initialised, new
// game) by the caller; both print their results on standard output and
// return 1 (also when the file cannot be opened, which is logged).
#pragma once

#include <cstdio>

class Engine;

// "-evalsuite": evaluates every FEN line of `fileName` and reports the speed.
int runEvalSuite(Engine& engine, const char* fileName);

// "-checkfensuite": light syntax check of every FEN line of `fileName`.
int runCheckFenSuite(Engine& engine, const char* fileName);

// The FEN line check of the suite, on a line of at most 511 characters
// (control characters count as blanks). Returns 1 when valid.
int checkFenLine(const char* line);

// Variants writing to `out` instead of standard output (used by tests).
int runEvalSuite(Engine& engine, const char* fileName, std::FILE* out);
int runCheckFenSuite(Engine& engine, const char* fileName, std::FILE* out);
