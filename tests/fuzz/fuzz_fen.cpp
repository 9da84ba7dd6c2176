// FEN text: the reader must reject or accept any bytes without touching
// memory outside the board; an accepted position must survive move
// generation, make/unmake, a shallow perft, evaluation and a tiny search.
#include "board/fen.h"
#include "board/makemove.h"
#include "board/perft.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Engine& engine = fuzz::sharedEngine();
    engine.newGame();
    std::string text = fuzz::asText(data, size);
    if (!setPositionFromFen(engine, text.c_str())) return 0;
    char fen[FenBufferSize * 2];
    positionToFen(engine, fen);
    countPerft(engine.board, 2);
    engine.evaluator.evaluate(engine.board);
    engine.searchMode = ModeNodeLimit;
    engine.nodeLimit = 300;
    engine.think(0);
    return 0;
}
