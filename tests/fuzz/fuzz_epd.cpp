// EPD and perft-suite lines: the three line readers (perft suite, test
// suite, exchange test) take any file contents with bounded fields.
#include "fuzz_support.h"
#include "modes/perftreport.h"
#include "modes/testsuite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Engine& engine = fuzz::sharedEngine();
    const char* name = fuzz::writeScratchFile(".epd", data, size);
    engine.newGame();
    runPerftSuite(engine.perftTester, name, 1);
    engine.newGame();
    engine.searchMode = ModeNodeLimit;
    engine.nodeLimit = 200;
    runTestSuite(engine, name);
    engine.newGame();
    runSeeTest(engine, name);
    return 0;
}
