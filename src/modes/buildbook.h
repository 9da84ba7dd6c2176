// The "-buildbook" command-line mode.
#pragma once

class Engine;

// Builds bookFileName from the first depth plies of the games in pgnFileName
// (lines played in at least count games; see buildBookOnBoard) on the
// Engine's board, and leaves the Engine reset for a new game. Returns 1 when
// the book was written whole, else 0.
int buildBook(Engine& engine, const char* pgnFileName, const char* bookFileName, int depth, int count);
