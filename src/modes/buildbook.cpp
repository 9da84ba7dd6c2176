/*
 * Runs the book builder on the Engine's board, then calls newGame so the Engine restarts whatever
 * the builder left behind.
 */
#include "modes/buildbook.h"

#include "book/bookbuilder.h"
#include "search/engine.h"

int buildBook(Engine& engine, const char* pgnFileName, const char* bookFileName, int depth, int count) {
    const int result = buildBookOnBoard(engine.board, pgnFileName, bookFileName, depth, count);
    engine.newGame();
    return result;
}
