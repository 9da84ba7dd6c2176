// PGN text for book building: any bytes are parsed into games and lines, and
// the book written from them can be loaded back.
#include "book/book.h"
#include "book/bookbuilder.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Engine& engine = fuzz::sharedEngine();
    engine.newGame();
    std::string pgn = fuzz::writeScratchFile(".pgn", data, size);
    std::string book = pgn + ".bin";
    if (buildBookOnBoard(engine.board, pgn.c_str(), book.c_str(), 12, 1)) {
        OpeningBook loaded;
        loaded.readFile(book.c_str());
    }
    std::remove(book.c_str());
    return 0;
}
