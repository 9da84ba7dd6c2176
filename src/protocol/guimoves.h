// Moves sent by a GUI as coordinate text (e2e4, e7e8q, O-O, O-O-O), checked
// against the Engine's board and played into its game record.
#pragma once

class Engine;

// Applies a blank-separated list of moves (the tail of a UCI "position"
// command). Returns 1 when every move was played; at the first move that
// cannot be played it reports "Illegal move: ..." through the Engine's
// output, keeps the moves before it and returns 0 without reading the rest.
int applyMoveList(Engine& engine, const char* text);

// Applies one move given alone (an XBoard move line). A promotion letter is
// read only when the text is exactly five characters long. Returns 1 or 0
// like applyMoveList.
int applyMoveText(Engine& engine, const char* text);
