// Coordinate move text from a GUI: any list of words is applied to the start
// position; illegal or unreadable moves are refused without damage.
#include "fuzz_support.h"
#include "protocol/guimoves.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Engine& engine = fuzz::sharedEngine();
    engine.newGame();
    std::string text = fuzz::asText(data, size);
    applyMoveList(engine, text.c_str());
    if (!engine.board.isConsistent()) std::abort();
    return 0;
}
