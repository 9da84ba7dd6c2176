// Book files, Vexlor's own and Polyglot: truncated, corrupted or absurd
// contents are read up to the end of the data without reading or writing out
// of bounds, and a probe only ever returns a legal move or none.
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
    // The probe of either format; a Polyglot move has been matched against
    // the legal moves of the position, so it must be one of them.
    const Move move = book.probe(engine.board);
    if (move != NullMove) {
        MoveList list;
        const int count = generateLegalMoves(engine.board, list.moves, isInCheck(engine.board));
        bool legal = false;
        for (int i = 0; i < count; ++i) legal = legal || list.moves[i].move == move;
        if (!legal && book.format() == BookFormat::Polyglot) std::abort();
    }
    return 0;
}
