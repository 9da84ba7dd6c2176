// The UCI front end in-process: what setoption and go write into the Engine
// and the settings, and the texts of the info and bestmove lines.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/fen.h"
#include "board/move.h"
#include "eval/strength.h"
#include "main/settings.h"
#include "protocol/uci.h"
#include "search/engine.h"
#include "support/tempdir.h"

namespace {

// Stalemate with Black to move: a go searches nothing and ends at once.
const char* const StalemateFen = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";

// Each test gets default settings with a 1 MB table, a fresh Engine recorded in those settings,
// and a UciProtocol attached to both. The case-table tests call SetUp again for every case, so a
// case never sees what an earlier one set. strengthElo and strengthLimited are free variables
// outside the Engine, so SetUp and TearDown reset them by hand; otherwise a UCI_Elo from one test
// would still be in force in the next.
struct UciFixture : ::testing::Test {
    void SetUp() override {
        setDefaultSettings(settings);
        // With Hash at 1, the Hash cases below can expect 65536 entries per megabyte, and they can
        // check that setoption Hash leaves this setting at 1.
        settings.Hash = 1;
        engine = std::make_unique<Engine>();
        settings.engine = engine.get();
        uci = std::make_unique<UciProtocol>(engine.get(), &settings);
        uci->attach();
        engine->initTables(1);
        engine->newGame();
        // 2600 with no limit is the state the strength cases treat as unweakened; UCI_Elo 2600 and
        // out-of-range values also end here.
        strengthElo = 2600;
        strengthLimited = 0;
    }
    // Restores the strength globals so that tests outside this fixture start unweakened.
    void TearDown() override {
        strengthElo = 2600;
        strengthLimited = 0;
    }

    // Handles the lines and returns what they wrote to standard output.
    std::string run(std::initializer_list<const char*> lines) {
        ::testing::internal::CaptureStdout();
        // Lines go through handleLine one at a time, so all output is captured, including a
        // bestmove from a search that ends at once.
        for (const char* line : lines) uci->handleLine(line);
        // Capture stops here, so run can be called again in the same test to see only the next
        // lines' output.
        return ::testing::internal::GetCapturedStdout();
    }

    // engine and uci are rebuilt by every SetUp call; settings is reset in place by
    // setDefaultSettings.
    EngineSettings settings;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<UciProtocol> uci;
};

// A setoption line, a predicate over the engine, the settings and the session state after that one
// line, and a label printed when the predicate fails.
struct OptionCase {
    const char* line;
    std::function<bool(const Engine&, const EngineSettings&, const UciSessionState&)> holds;
    const char* what;
};

// Each row starts from a fresh fixture, so every predicate checks the defaults changed by its own
// line only. Values are clamped rather than refused (MultiPV 50 to 32, 0 and -7 to 1), and
// malformed lines change nothing.
TEST_F(UciFixture, SetOptionEffects) {
    const OptionCase cases[] = {
        {"setoption name MultiPV value 3",
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.multiPv == 3; },
         "MultiPV 3"},
        {"setoption name MultiPV value 50",
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.multiPv == 32; },
         "MultiPV 50 -> 32"},
        {"setoption name MultiPV value 0",
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.multiPv == 1; },
         "MultiPV 0 -> 1"},
        {"setoption name MultiPV value -7",
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.multiPv == 1; },
         "MultiPV -7 -> 1"},
        {"setoption name UCI_Elo value 500",
         [](const Engine&, const EngineSettings&, const UciSessionState&) {
             // 500 is raised to 1000, the bottom of the range, but the weakening stays off because
             // UCI_LimitStrength defaults to off.
             return strengthElo == 1000 && strengthLimited == 0;
         },
         "UCI_Elo 500 -> 1000, not limited while UCI_LimitStrength is off"},
        {"setoption name UCI_Elo value 1800",
         [](const Engine&, const EngineSettings&, const UciSessionState&) {
             return strengthElo == 1800 && strengthLimited == 0;
         },
         "UCI_Elo 1800"},
        {"setoption name UCI_Elo value 2600",
         [](const Engine&, const EngineSettings&, const UciSessionState&) {
             return strengthElo == 2600 && strengthLimited == 0;
         },
         "UCI_Elo 2600 -> unlimited"},
        {"setoption name UCI_Elo value -1",
         [](const Engine&, const EngineSettings&, const UciSessionState&) {
             // A negative Elo ends at the top of the range, 2600, while a negative MultiPV ends at
             // the bottom, 1.
             return strengthElo == 2600 && strengthLimited == 0;
         },
         "UCI_Elo -1 reads as unsigned -> 2600"},
        {"setoption name UCI_Elo value 99999999999",
         [](const Engine&, const EngineSettings&, const UciSessionState&) {
             return strengthElo == 2600 && strengthLimited == 0;
         },
         "UCI_Elo beyond 32 bits -> 2600"},
        {"setoption name UCI_LimitStrength value true",
         [](const Engine&, const EngineSettings&, const UciSessionState&) {
             // Turning the limit on while the target is still 2600 weakens nothing; see the fifth
             // case of EloAppliesOnlyWithLimitStrength.
             return strengthElo == 2600 && strengthLimited == 0;
         },
         "UCI_LimitStrength has no effect"},
        {"setoption name Ponder value true",
         [](const Engine& e, const EngineSettings&, const UciSessionState& u) {
             // Ponder sets both the engine flag and the session's own copy;
             // PonderFalseClearsThePonderState checks that false clears both.
             return e.ponderEnabled == 1 && u.ponderOption == 1;
         },
         "Ponder true"},
        {"setoption name NullMovePruning value false",
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.useNullMove == 0; },
         "NullMovePruning false"},
        {"setoption name NullMovePruning value TRUE",
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.useNullMove == 0; },
         "check values compare with true exactly"},
        {"setoption name LateMoveReduction value false",
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.useLmr == 0; },
         "LateMoveReduction false"},
        {"setoption name UCI_Chess960 value true",
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.board.chess960 == 1; },
         "UCI_Chess960 true"},
        {"setoption name Hash value 2",
         [](const Engine& e, const EngineSettings& s, const UciSessionState&) {
             // Two megabytes give twice the 65536 entries of one, and settings.Hash stays 1: the
             // option resizes the engine's table only.
             return e.hashMegabytes == 2 && e.tt.entryCount == 2u * 65536u && s.Hash == 1;
         },
         "Hash 2 resizes the table, not the setting"},
        {"setoption name Hash value 0",
         [](const Engine& e, const EngineSettings&, const UciSessionState&) {
             // Zero is raised to the 1 MB minimum, which gives 65536 entries.
             return e.hashMegabytes == 1 && e.tt.entryCount == 65536u;
         },
         "Hash 0 -> 1"},
        {"setoption name Hash value -5",
         [](const Engine& e, const EngineSettings&, const UciSessionState&) {
             // A negative size also falls back to 1 MB, and the table still has storage
             // afterwards.
             return e.hashMegabytes == 1 && e.tt.hasStorage();
         },
         "Hash -5 -> 1"},
        {"setoption name OwnBook value false",
         [](const Engine& e, const EngineSettings& s, const UciSessionState&) {
             // false clears all three at once: the setting, the engine flag and any loaded book
             // entries.
             return s.Book == 0 && e.useBook == 0 && e.book.empty();
         },
         "OwnBook false"},
        {"setoption name Book File value my book.bin",
         [](const Engine&, const EngineSettings& s, const UciSessionState&) {
             // Everything after "value " is the file name, inner blanks included.
             return std::strcmp(s.BookFile, "my book.bin") == 0;
         },
         "Book File keeps blanks"},
        {"setoption name Book File valuex",
         [](const Engine&, const EngineSettings& s, const UciSessionState&) {
             // "valuex" is not the word "value", so the line is ignored and the default name from
             // setDefaultSettings stays.
             return std::strcmp(s.BookFile, "vexlorbook-11.bin") == 0;
         },
         "Book File without value is ignored"},
        {"setoption name MultiPV 5",
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.multiPv == 1; },
         "missing value word"},
        {"setoption MultiPV value 5",
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.multiPv == 1; },
         "missing name word"},
    };
    // Every row must also print nothing: neither clamping nor a malformed line is reported to the
    // GUI.
    for (const OptionCase& c : cases) {
        SetUp();
        const std::string out = run({c.line});
        // uci->session is the UciSessionState that the session-level predicates read.
        EXPECT_TRUE(c.holds(*engine, settings, uci->session)) << c.what;
        EXPECT_EQ(out, "") << c.what;
    }
}

// ponderMove is set by hand so that the test can see setoption Ponder false reset it to NullMove.
TEST_F(UciFixture, PonderFalseClearsThePonderState) {
    run({"setoption name Ponder value true"});
    engine->ponderMove = 1234;
    run({"setoption name Ponder value false"});
    EXPECT_EQ(engine->ponderEnabled, 0);
    EXPECT_EQ(engine->pondering, 0);
    EXPECT_EQ(engine->ponderMove, NullMove);
    EXPECT_EQ(uci->session.ponderOption, 0);
}

// ponderSearch = 1 makes the session look as if a ponder go were pending; setting the option must
// still start no search and print nothing.
TEST_F(UciFixture, SetOptionPonderNeverStartsASearch) {
    uci->session.ponderSearch = 1;
    const std::string out = run({"setoption name Ponder value true"});
    EXPECT_EQ(out, "");
    EXPECT_EQ(engine->searchCount, 0);
}

// The stored entry is probed before the option so that the later nullptr can only come from Clear
// Hash, a button option sent without a value part.
TEST_F(UciFixture, ClearHashEmptiesTheTable) {
    engine->tt.store(engine->board.key, 0, 55, 8, 0, BoundExact);
    ASSERT_NE(engine->tt.probe(engine->board.key), nullptr);
    run({"setoption name Clear Hash"});
    EXPECT_EQ(engine->tt.probe(engine->board.key), nullptr);
}

// A 2000-character name keeps its first BookFileSize - 1 characters, which leaves room in the
// array for the terminating zero.
TEST_F(UciFixture, LongBookFileNameIsCut) {
    const std::string name(2000, 'b');
    const std::string line = "setoption name Book File value " + name;
    run({line.c_str()});
    EXPECT_EQ(std::strlen(settings.BookFile), static_cast<size_t>(BookFileSize - 1));
    EXPECT_EQ(std::string(settings.BookFile), name.substr(0, BookFileSize - 1));
}

// A book that cannot be used is reported with its reason.
TEST_F(UciFixture, UnusableBookIsReported) {
    // The second file starts with four bytes the loader does not accept as the book's magic
    // number, followed by filler.
    TempWorkDir dir;
    dir.writeFile("notabook.bin", std::string("PGN?") + std::string(59, 'x'));
    const std::pair<std::string, const char*> cases[] = {
        {"/nonexistent/book.bin", "info string book file not found\n"},
        {dir.path() + "/notabook.bin", "info string book file is not a Vexlor book (bad magic number)\n"},
    };
    // Each row starts fresh; Book File sets the name, and OwnBook true then loads the book and
    // prints the single info line for the failure.
    for (const auto& [file, message] : cases) {
        SetUp();
        const std::string option = "setoption name Book File value " + file;
        const std::string out = run({option.c_str(), "setoption name OwnBook value true"});
        EXPECT_EQ(out, message) << file;
        EXPECT_TRUE(engine->book.empty()) << file;
    }
}

// GUIs send options in the order the engine lists them: OwnBook (whose load
// of the default name fails) before Book File. The book named afterwards
// must still be loaded, and OwnBook false must still turn it off.
TEST_F(UciFixture, BookFileAfterOwnBookIsLoaded) {
    // The test expects this file to hold 11 book entries once loaded.
    const std::string book =
        std::string("setoption name Book File value ") + VEXLOR_TEST_DATA + "/three-positions.bin";
    // OwnBook comes first and its load of the default name fails; the later Book File must still
    // load the named book because OwnBook is on.
    run({"setoption name OwnBook value true", book.c_str()});
    EXPECT_EQ(settings.Book, 1);
    EXPECT_EQ(engine->book.size(), 11u);
    // Turning OwnBook off unloads the entries that were already loaded.
    run({"setoption name OwnBook value false"});
    EXPECT_TRUE(engine->book.empty());
    // With OwnBook off, naming the book again does not load it: a load needs OwnBook to be on.
    run({book.c_str()});
    EXPECT_TRUE(engine->book.empty());
}

// The Elo target weakens the engine only while UCI_LimitStrength is on,
// whatever the order of the two options.
TEST_F(UciFixture, EloAppliesOnlyWithLimitStrength) {
    // Lines are sent in order, each through its own run call; limited and elo are the expected
    // values of the strength globals afterwards.
    struct Case {
        std::vector<const char*> lines;
        int limited;
        int elo;
    };
    // The last row shows the lower clamp applying while limited: 400 becomes 1000.
    const Case cases[] = {
        {{"setoption name UCI_Elo value 1500"}, 0, 1500},
        {{"setoption name UCI_Elo value 1500", "setoption name UCI_LimitStrength value true"}, 1, 1500},
        {{"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1200"}, 1, 1200},
        {{"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1500",
          "setoption name UCI_LimitStrength value false"},
         0,
         1500},
        {{"setoption name UCI_LimitStrength value true"}, 0, 2600},
        {{"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 400"}, 1, 1000},
    };
    // A fresh fixture per row, so the order of options within a row is the only thing each row
    // tests.
    for (const Case& c : cases) {
        SetUp();
        for (const char* line : c.lines) run({line});
        EXPECT_EQ(strengthLimited, c.limited) << c.lines.back();
        EXPECT_EQ(strengthElo, c.elo) << c.lines.back();
    }
}

// The rows share one fixture, and each one overwrites the previous value. The value is kept within
// 0 to 5000: -5 gives 0 and 99999 gives 5000.
TEST_F(UciFixture, MoveOverheadIsClamped) {
    const std::pair<const char*, int> cases[] = {
        {"setoption name Move Overhead value 1000", 1000},
        {"setoption name Move Overhead value -5", 0},
        {"setoption name Move Overhead value 99999", 5000},
        {"setoption name Move Overhead value 0", 0},
    };
    for (const auto& [line, expected] : cases) {
        run({line});
        EXPECT_EQ(engine->moveOverhead, expected) << line;
    }
}

// The values configured in vexlor.ini are the ones the identification
// advertises, so they must be in force once "uci" has been answered: a GUI
// that trusts the advertised default never sends it.
TEST_F(UciFixture, ConfiguredValuesAreInForceAfterUci) {
    // configure edits the settings before "uci"; holds checks the engine once the identification
    // has been answered.
    struct Case {
        std::function<void(EngineSettings&)> configure;
        std::function<bool(const Engine&)> holds;
        const char* what;
    };
    const Case cases[] = {
        {[](EngineSettings& s) { s.UseNullMovePruning = 0; }, [](const Engine& e) { return e.useNullMove == 0; },
         "null move off"},
        {[](EngineSettings& s) { s.UseLMR = 0; }, [](const Engine& e) { return e.useLmr == 0; }, "LMR off"},
        {[](EngineSettings& s) { s.MoveOverhead = 3000; }, [](const Engine& e) { return e.moveOverhead == 3000; },
         "move overhead"},
        {[](EngineSettings& s) { s.UseStrength = 1, s.StrengthELO = 1500; },
         [](const Engine&) { return strengthLimited == 1 && strengthElo == 1500; }, "strength"},
        {[](EngineSettings&) {},
         [](const Engine& e) { return e.useNullMove == 1 && e.useLmr == 1 && strengthLimited == 0; }, "defaults"},
    };
    // Each row starts from a fresh fixture, so one row's configure cannot leak into the next.
    for (const Case& c : cases) {
        SetUp();
        // Both searches are forced on first, so an "off" seen afterwards can only come from the
        // uci handshake reading the settings, and the "defaults" row shows that the handshake
        // leaves them on.
        engine->setNullMovePruning(1);
        engine->setLateMoveReduction(1);
        c.configure(settings);
        run({"uci"});
        EXPECT_TRUE(c.holds(*engine)) << c.what;
    }
}

// Option names are matched whole, without regard to case; a name that is
// only the start of another one, or with another word after it, sets nothing.
TEST_F(UciFixture, OptionNamesAreMatchedWhole) {
    // The rows share one fixture and run in order: rows three to five expect the 4 set by row two,
    // because a name that does not match as a whole word sets nothing. 40 is above the limit and
    // becomes MaxPvLines.
    const std::pair<const char*, int> cases[] = {
        {"setoption name multipv value 3", 3},  {"setoption name MULTIPV value 4", 4},
        {"setoption name MultiPVs value 5", 4}, {"setoption name Multi value 6", 4},
        {"setoption name MultiPV", 4},          {"setoption name MultiPV value 40", MaxPvLines},
    };
    for (const auto& [line, lines] : cases) {
        run({line});
        EXPECT_EQ(engine->multiPv, lines) << line;
    }
}

// A go line, the searchMode it must select, and a predicate over the limits it stored.
struct GoCase {
    const char* line;
    int mode;
    std::function<bool(const Engine&, const EngineSettings&, const UciSessionState&)> holds;
};

// The depth is kept within 1 to 127. Movetime is stored multiplied by 1000 (250 gives 250000), and
// 3000000 would overflow an int, so it is capped at 2147483647. Negative node and movestogo counts
// become 0, and 5000000000 nodes survive as a 64-bit value. A bare go, or one with mate only, is
// infinite.
TEST_F(UciFixture, GoSetsTheLimits) {
    const GoCase cases[] = {
        {"go depth 0", ModeFixedDepth,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.depthLimit == 1; }},
        {"go depth 500", ModeFixedDepth,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.depthLimit == 127; }},
        {"go depth 6", ModeFixedDepth,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.depthLimit == 6; }},
        {"go movetime 250", ModeMoveTime,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.moveTime == 250000; }},
        {"go movetime -5", ModeMoveTime,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.moveTime == 0; }},
        {"go movetime 3000000", ModeMoveTime,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.moveTime == 2147483647; }},
        {"go nodes -5", ModeNodeLimit,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.nodeLimit == 0; }},
        {"go nodes 5000000000", ModeNodeLimit,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) {
             // This row shows the node limit is held in 64 bits: 5000000000 is beyond 32 bits and
             // is kept exactly.
             return e.nodeLimit == 5000000000ull;
         }},
        {"go wtime 60000 btime 30000", ModeClock,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) {
             // Clocks without winc, binc and movestogo leave those at zero because each go starts
             // from a clean slate.
             return e.clock[White] == 60000.0f && e.clock[Black] == 30000.0f && e.increment[White] == 0 &&
                    e.increment[Black] == 0 && e.movesToGo == 0;
         }},
        {"go wtime 1000 btime 2000 winc 30 binc 40 movestogo 12", ModeClock,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) {
             return e.clock[White] == 1000.0f && e.clock[Black] == 2000.0f && e.increment[White] == 30 &&
                    e.increment[Black] == 40 && e.movesToGo == 12;
         }},
        {"go movestogo -3", ModeClock,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.movesToGo == 0; }},
        {"go movetime 1000 depth 6", ModeFixedDepth,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) {
             // When a go names both depth and movetime, the mode comes from the keyword given
             // last, while both values are still stored.
             return e.depthLimit == 6 && e.moveTime == 1000000;
         }},
        {"go depth 6 movetime 1000", ModeMoveTime,
         [](const Engine&, const EngineSettings&, const UciSessionState&) { return true; }},
        {"go infinite", ModeInfinite,
         [](const Engine&, const EngineSettings&, const UciSessionState& u) {
             // A go infinite is not a ponder search: only "go ponder" sets ponderSearch.
             return u.infiniteSearch == 1 && u.ponderSearch == 0;
         }},
        {"go ponder movetime 100", ModeMoveTime,
         [](const Engine&, const EngineSettings&, const UciSessionState& u) { return u.ponderSearch == 1; }},
        {"go depth", ModeInfinite,
         [](const Engine&, const EngineSettings&, const UciSessionState&) { return true; }},  // needs a blank
        {"go", ModeInfinite,
         [](const Engine&, const EngineSettings&, const UciSessionState& u) { return u.infiniteSearch == 1; }},
        {"go mate 3", ModeInfinite,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.mateLimit == 3; }},
        {"go mate 2 movetime 500", ModeMoveTime,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) {
             // The mate limit is combined with the mode of the other limit, here movetime 500
             // stored as 500000.
             return e.mateLimit == 2 && e.moveTime == 500000;
         }},
        {"go depth  5", ModeFixedDepth,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.depthLimit == 1; }},
        {"go searchmoves e2e4 depth 4", ModeFixedDepth,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.depthLimit == 4; }},
        {"go wtime abc", ModeClock,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.clock[White] == 0.0f; }},
    };
    // Each row gets a fresh fixture in the stalemate position, so the go finishes inside run and
    // its output can be checked at once.
    for (const GoCase& c : cases) {
        SetUp();
        // setPositionFromFen returns 1 when it accepts the FEN.
        ASSERT_EQ(setPositionFromFen(*engine, StalemateFen), 1);
        const std::string out = run({c.line});
        // searchMode is checked for every row, including rows whose predicate is simply true.
        EXPECT_EQ(engine->searchMode, c.mode) << c.line;
        EXPECT_TRUE(c.holds(*engine, settings, uci->session)) << c.line;
        // No legal move: the null move answers the go (held until stop for
        // a search without limits and for a ponder search).
        if (c.mode == ModeInfinite || uci->session.ponderSearch)
            EXPECT_EQ(out, "") << c.line;
        else
            EXPECT_EQ(out, "bestmove 0000\n") << c.line;
    }
}

// Each go states its whole search: what an earlier go set (a mode, the
// increments, a mate limit, a root move list) never stays in force.
TEST_F(UciFixture, GoForgetsTheEarlierSearch) {
    // The rows run in order on one fixture. Each one checks that a field set either by the priming
    // go or by the previous row has been reset; for example, row two sees no mate limit from row
    // one.
    const GoCase cases[] = {
        {"go mate 3", ModeInfinite,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.mateLimit == 3; }},
        {"go wtime 1000 btime 1000", ModeClock,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) {
             return e.mateLimit == 0 && e.increment[White] == 0 && e.increment[Black] == 0;
         }},
        {"go depth 3", ModeFixedDepth,
         [](const Engine& e, const EngineSettings&, const UciSessionState&) { return e.searchMoveCount == 0; }},
    };
    // Stalemate makes each go end at once, so the priming gos below leave their limits behind
    // without needing a search.
    ASSERT_EQ(setPositionFromFen(*engine, StalemateFen), 1);
    // Primes every kind of leftover: an infinite mode, clocks with increments, and a root move
    // list.
    run({"go infinite", "stop", "go wtime 5000 btime 5000 winc 100 binc 100", "go searchmoves e2e4 depth 2"});
    for (const GoCase& c : cases) {
        // stop releases the bestmove that an infinite go holds back, so the session is idle before
        // the next row.
        run({c.line, "stop"});
        EXPECT_EQ(engine->searchMode, c.mode) << c.line;
        EXPECT_TRUE(c.holds(*engine, settings, uci->session)) << c.line;
    }
}

// The position is the start position left by newGame. e7e5 is a Black move and h2h5 is not legal
// for White, so only the other two remain, in the order they were given.
TEST_F(UciFixture, SearchMovesKeepsTheLegalOnes) {
    run({"go searchmoves e2e4 e7e5 g1f3 h2h5 depth 1"});
    ASSERT_EQ(engine->searchMoveCount, 2);
    char first[MoveTextSize], second[MoveTextSize];
    // The listed moves are turned back to text to check which moves were kept and in what order.
    moveToText(engine->searchMoves[0], 0, first);
    moveToText(engine->searchMoves[1], 0, second);
    EXPECT_STREQ(first, "e2e4");
    EXPECT_STREQ(second, "g1f3");
}

// In stalemate, go infinite prints nothing until stop, which then releases the held null move. A
// second stop finds nothing held and prints nothing, so bestmove is sent exactly once.
TEST_F(UciFixture, HeldNullMoveIsReleasedByStop) {
    ASSERT_EQ(setPositionFromFen(*engine, StalemateFen), 1);
    EXPECT_EQ(run({"go infinite"}), "");
    EXPECT_EQ(run({"stop"}), "bestmove 0000\n");
    EXPECT_EQ(run({"stop"}), "");
}

// The rows share one fixture and run in order, so the rejected and malformed rows expect the
// position left by row five. In the expected texts the last field equals the number of moves
// played since the position was set: 0 for none, 2 after e2e4 e7e5, 1 after e1g1.
TEST_F(UciFixture, PositionCommands) {
    struct Case {
        const char* line;
        const char* fen;
    };
    const Case cases[] = {
        {"position startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0"},
        {"position startpos moves e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
        {"position startpos moves", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0"},
        {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
        {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1", "4k3/8/8/8/8/8/8/4K2R w K - 0 0"},
        // A rejected FEN keeps the previous position and plays no move.
        {"position fen 4k3/8/8/8/8/8/8/4X2R w - - 0 1 moves e1d1", "4k3/8/8/8/8/8/8/4K2R w K - 0 0"},
        {"position", "4k3/8/8/8/8/8/8/4K2R w K - 0 0"},
        {"position something", "4k3/8/8/8/8/8/8/4K2R w K - 0 0"},
    };
    // Each row is one position command followed by a FEN dump of the resulting board.
    for (const Case& c : cases) {
        run({c.line});
        char fen[FenBufferSize];
        positionToFen(*engine, fen);
        EXPECT_STREQ(fen, c.fen) << c.line;
        // The board's own consistency check runs after every command, rejected ones included, so a
        // half-applied FEN would fail here.
        EXPECT_TRUE(engine->board.isConsistent()) << c.line;
    }
}

// perft 2 from the start position counts 20 times 20, which gives 400; rfind(..., 0) == 0 is a
// starts-with test. Bare perft, debug on and an unknown word print nothing, so readyok is all the
// last run writes.
TEST_F(UciFixture, TestingCommands) {
    const std::string perft = run({"perft 2"});
    EXPECT_EQ(perft.rfind("Depth 2\nNodes = 400\n", 0), 0u) << perft;
    run({"position startpos moves e2e4"});
    char key[32];
    // printHashKey is expected to print the key as 16 lowercase hex digits followed by a newline.
    std::snprintf(key, sizeof key, "%016llx\n", static_cast<unsigned long long>(engine->board.key));
    EXPECT_EQ(run({"printHashKey"}), key);
    EXPECT_EQ(run({"printFEN"}), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n");
    const std::string eval = run({"eval"});
    EXPECT_EQ(eval.rfind("eval = ", 0), 0u) << eval;
    EXPECT_EQ(run({"debug on", "perft", "hello", "isready"}), "readyok\n");
}

// index 0 prints no multipv field. In these cases elapsed is in units where 1000 make one printed
// millisecond of time (1500 prints 1), and nps = nodes * 1000000 / elapsed; for example 3000 *
// 1000000 / 1500 = 2000000.
struct InfoCase {
    int index;
    int score;
    int bound;
    double elapsed;
    uint64_t nodes;
    const char* expected;
};

// In these cases a score of 31744 or more prints as a mate and 31743 prints as cp. With d = 32000
// - score, the mate count is (d + 2) / 2 in integer division: 31999 gives 1, 31997 gives 2 and
// 31744 gives 129. For losses, -31998 gives -1 and -31996 gives -2.
TEST(UciText, InfoLines) {
    const Move pv[] = {buildMove(E2, E4, Pawn, NoPiece, NoPiece, DoublePushFlag), buildMove(E7, E5, Pawn)};
    const InfoCase cases[] = {
        {0, 25, BoundExact, 2000000.0, 1000000,
         "info depth 7 seldepth 9 score cp 25 time 2000 nodes 1000000 nps 500000 pv e2e4 e7e5"},
        {0, -40, BoundUpper, 1500.0, 3000,
         "info depth 7 seldepth 9 score cp -40 upperbound time 1 nodes 3000 nps 2000000 pv e2e4 e7e5"},
        {0, 40, BoundLower, 1500.0, 3000,
         "info depth 7 seldepth 9 score cp 40 lowerbound time 1 nodes 3000 nps 2000000 pv e2e4 e7e5"},
        {0, 31999, BoundExact, 1000.0, 1,
         "info depth 7 seldepth 9 score mate 1 time 1 nodes 1 nps 1000 pv e2e4 e7e5"},
        {0, 31997, BoundExact, 1000.0, 1,
         "info depth 7 seldepth 9 score mate 2 time 1 nodes 1 nps 1000 pv e2e4 e7e5"},
        {0, 31744, BoundExact, 1000.0, 1,
         "info depth 7 seldepth 9 score mate 129 time 1 nodes 1 nps 1000 pv e2e4 e7e5"},
        {0, 31743, BoundExact, 1000.0, 1,
         "info depth 7 seldepth 9 score cp 31743 time 1 nodes 1 nps 1000 pv e2e4 e7e5"},
        {0, -31998, BoundExact, 1000.0, 1,
         "info depth 7 seldepth 9 score mate -1 time 1 nodes 1 nps 1000 pv e2e4 e7e5"},
        {0, -31996, BoundExact, 1000.0, 1,
         "info depth 7 seldepth 9 score mate -2 time 1 nodes 1 nps 1000 pv e2e4 e7e5"},
        // A zero time prints 16 ms and the speed over 16 ms.
        {0, 0, BoundExact, 0.0, 160,
         "info depth 7 seldepth 9 score cp 0 time 16 nodes 160 nps 10000 pv e2e4 e7e5"},
        // A tiny time must not overflow the speed.
        {0, 0, BoundExact, 1.0, 5000000000ull,
         "info depth 7 seldepth 9 score cp 0 time 0 nodes 5000000000 nps 5000000000000000 pv e2e4 e7e5"},
        // Many threads pass 2^31 nodes a second: the speed is not cut there.
        {0, 0, BoundExact, 2000000.0, 6000000000ull,
         "info depth 7 seldepth 9 score cp 0 time 2000 nodes 6000000000 nps 3000000000 pv e2e4 e7e5"},
        {3, 12, BoundExact, 1000.0, 10,
         "info multipv 3 depth 7 seldepth 9 score cp 12 time 1 nodes 10 nps 10000 pv e2e4 e7e5"},
    };
    // Each case formats into a fresh LineBufferSize array and compares the whole line.
    for (const InfoCase& c : cases) {
        char line[LineBufferSize];
        // Depth 7, a two-move pv and seldepth 9 are fixed, so only the varied fields differ
        // between the expected lines.
        formatUciInfo(line, c.index, 7, c.score, pv, 2, c.nodes, c.elapsed, 9, c.bound, 0);
        EXPECT_STREQ(line, c.expected);
    }
}

// A castle built from king and rook squares prints as the king's target square, e1g1, when the
// last argument is 0, and as the rook square, e1h1, when it is 1. A ponder move is appended only
// when it is not NullMove, a promotion adds its piece letter, and a null best move prints 0000.
TEST(UciText, BestMoveLines) {
    const Move castle = buildCastle(E1, H1);
    const Move promotion = buildMove(E7, E8, Pawn, NoPiece, Queen);
    char text[BestMoveTextSize];
    formatBestMove(text, castle, promotion, 0);
    EXPECT_STREQ(text, "bestmove e1g1 ponder e7e8q");
    formatBestMove(text, castle, NullMove, 1);
    EXPECT_STREQ(text, "bestmove e1h1");
    formatBestMove(text, NullMove, NullMove, 0);
    EXPECT_STREQ(text, "bestmove 0000");
}

}  // namespace
