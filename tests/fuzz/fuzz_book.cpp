// Book files: truncated, corrupted or absurd contents are read up to the end
// of the data without reading or writing out of bounds.
#include "book/book.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Engine& engine = fuzz::sharedEngine();
    const char* name = fuzz::writeScratchFile(".bin", data, size);
    OpeningBook book;
    book.load(name);
    for (std::size_t i = 0; i < book.size(); ++i) {
        const BookEntry& entry = book.entry(i);
        if (entry.moveCount < 0 || entry.moveCount > BookMaxMoves) std::abort();
        book.probeKey(entry.key);
    }
    book.probeKey(engine.board.key);
    return 0;
}
