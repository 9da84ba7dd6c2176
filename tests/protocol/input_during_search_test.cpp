// Lines that arrive while a search runs: a GUI thread writes a burst of
// commands into the front end's input store during an analysis, far more
// than the store holds at once, and the running search must answer every
// one of them, in order, before the analysis ends.
#include <string>
#include <thread>

#include "xboard_fixture.h"

namespace {

using InputDuringSearch = XboardFixture;

TEST_F(InputDuringSearch, BurstOfLinesIsAnsweredInOrder) {
#ifdef VEXLOR_SLOW_BUILD
    const int pings = 200;
#else
    const int pings = 600;
#endif
    // Room for one long line, a part of the burst only: the writer has to
    // wait for the search to take lines.
    InputLineStore small(LineBufferSize, 0);
    settings.input = &small;
    std::thread gui([&] {
        std::string burst;
        for (int i = 1; i <= pings; ++i) {
            burst += "ping " + std::to_string(i) + "\n";
            if (i % 8 == 0 || i == pings) {
                small.append(burst.data(), burst.size());
                burst.clear();
            }
        }
        small.append("exit\n", 5);
    });
    // Returns when the analysis has handled "exit".
    const std::string written = send("analyze");
    gui.join();
    settings.input = &input;

    std::string pongs;
    std::string expected;
    size_t start = 0;
    while (start < written.size()) {
        const size_t end = written.find('\n', start);
        const std::string line = written.substr(start, end - start);
        if (line.compare(0, 5, "pong ") == 0) pongs += line + "\n";
        start = end == std::string::npos ? written.size() : end + 1;
    }
    for (int i = 1; i <= pings; ++i) expected += "pong " + std::to_string(i) + "\n";
    EXPECT_EQ(pongs, expected);
    EXPECT_FALSE(engine->searching);
}

}  // namespace
