// Moves from the GUI: coordinate text, promotion letters, castling in both
// notations and both modes, en passant, illegal moves and their reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/fen.h"
#include "protocol/guimoves.h"
#include "protocol/output.h"
#include "search/engine.h"

namespace {

// Keeps the texts the move code reports.
class RecordingOutput : public NullOutput {
public:
    // Keeps every reported text in order, so a case can check that exactly one report, naming the
    // first illegal move, was made.
    void reportString(const char* text) override { strings.emplace_back(text); }
    std::vector<std::string> strings;
};

// Each test gets a new engine with a fresh game, and its reports go to the recorder instead of a
// real output.
struct GuiMovesTest : ::testing::Test {
    void SetUp() override {
        engine = std::make_unique<Engine>();
        engine->initTables(1);
        engine->newGame();
        engine->output = &recorder;
    }

    // An ASSERT inside this helper ends only the helper on a bad FEN, not the calling test.
    void setFen(const char* fen) { ASSERT_EQ(setPositionFromFen(*engine, fen), 1) << fen; }

    std::string fen() const {
        char text[FenBufferSize];
        positionToFen(*engine, text);
        return text;
    }

    std::unique_ptr<Engine> engine;
    RecordingOutput recorder;
};

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const CastlingFen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
// Pawns on d2 and d7 keep a rook on d1 or d8 from attacking the other side's d-file.
const char* const BlockedFileFen = "r3k2r/3p4/8/8/8/8/3P4/R3K2R w KQkq - 0 1";
const char* const PromotionFen = "7k/4P3/8/8/8/8/8/4K3 w - - 0 1";

struct ListCase {
    const char* name;
    const char* startFen;
    int chess960;
    const char* moves;
    int result;
    // The last FEN field counts the plies played since the FEN was set: 0 when nothing was played,
    // 2 after e2e4 e7e5, and 5 after the five-move en passant line.
    const char* fenAfter;  // positionToFen afterwards
    const char* report;    // "" when nothing is reported
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name << ": " << c.moves; }

// A list stops at its first illegal move, so the case with g1g5 keeps e2e4 e7e5 played and never
// reads b8c6. A short token or a bad fifth character counts as illegal like any other move.
const ListCase ListCases[] = {
    {"two moves", StartFen, 0, "e2e4 e7e5", 1, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
     ""},
    {"illegal move stops the list", StartFen, 0, "e2e4 e7e5 g1g5 b8c6", 0,
     "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", "Illegal move: g1g5"},
    {"extra blanks between moves", StartFen, 0, "  g1f3   g8f6 ", 1,
     "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2", ""},
    {"empty list", StartFen, 0, "", 1, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0", ""},
    {"promotion to queen", PromotionFen, 0, "e7e8q", 1, "4Q2k/8/8/8/8/8/8/4K3 b - - 0 1", ""},
    {"under-promotion then a reply", PromotionFen, 0, "e7e8n h8h7", 1, "4N3/7k/8/8/8/8/8/4K3 w - - 1 2", ""},
    {"upper-case promotion letter", PromotionFen, 0, "e7e8Q", 0, "7k/4P3/8/8/8/8/8/4K3 w - - 0 0",
     "Illegal move: e7e8Q"},
    {"pawn to the last rank without a letter", PromotionFen, 0, "e7e8", 0, "7k/4P3/8/8/8/8/8/4K3 w - - 0 0",
     "Illegal move: e7e8"},
    {"promotion letter on a knight move", StartFen, 0, "g1f3q", 0,
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0", "Illegal move: g1f3q"},
    {"promotion letter on a pawn push", StartFen, 0, "e2e4q", 0,
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0", "Illegal move: e2e4q"},
    {"bad fifth character", StartFen, 0, "e2e4x", 0, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0",
     "Illegal move: e2e4x"},
    {"square off the board", StartFen, 0, "e2e9", 0, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0",
     "Illegal move: e2e9"},
    {"short token at the end", StartFen, 0, "e2e4 e7", 0,
     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "Illegal move: e7"},
    {"standard king-side castling", CastlingFen, 0, "e1g1", 1, "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1", ""},
    {"O-O", CastlingFen, 0, "O-O", 1, "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1", ""},
    {"queen side for both", BlockedFileFen, 0, "e1c1 e8c8", 1, "2kr3r/3p4/8/8/8/8/3P4/2KR3R w - - 2 2", ""},
    {"O-O-O for both", BlockedFileFen, 0, "O-O-O O-O-O", 1, "2kr3r/3p4/8/8/8/8/3P4/2KR3R w - - 2 2", ""},
    {"castling into the rook's file", CastlingFen, 0, "e1c1 e8c8", 0, "r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1",
     "Illegal move: e8c8"},
    {"O not followed by -O", CastlingFen, 0, "O-X", 0, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 0",
     "Illegal move: O-X"},
    {"O-O without the right", "r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", 0, "O-O", 0,
     "r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 0", "Illegal move: O-O"},
    {"castling through an attacked square", "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", 0, "e1g1", 0,
     "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 0", "Illegal move: e1g1"},
    {"Chess960 king takes rook", CastlingFen, 1, "e1h1", 1, "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1", ""},
    {"Chess960 king-to-square form is a plain king move", CastlingFen, 1, "e1g1", 0,
     "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 0", "Illegal move: e1g1"},
    {"Chess960 queen side, king and rook swap", "1k6/8/8/8/8/8/8/RK5R w HA - 0 1", 1, "b1a1", 1,
     "1k6/8/8/8/8/8/8/2KR3R b - - 1 1", ""},
    {"Chess960 O-O-O", "1k6/8/8/8/8/8/8/RK5R w HA - 0 1", 1, "O-O-O", 1, "1k6/8/8/8/8/8/8/2KR3R b - - 1 1", ""},
    {"en passant", StartFen, 0, "e2e4 a7a6 e4e5 d7d5 e5d6", 1,
     "rnbqkbnr/1pp1pppp/p2P4/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 5", ""},
    {"en passant right lapsed", StartFen, 0, "e2e4 d7d5 e4e5 a7a6 e5d6", 0,
     "rnbqkbnr/1pp1pppp/p7/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 4", "Illegal move: e5d6"},
    {"pinned piece may not move", "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", 0, "e2d3", 0,
     "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 0", "Illegal move: e2d3"},
    {"opponent's piece", StartFen, 0, "e7e5", 0, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0",
     "Illegal move: e7e5"},
    {"king may not walk into check", "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", 0, "e1d1", 0,
     "4k3/8/8/8/8/8/3r4/4K3 w - - 0 0", "Illegal move: e1d1"},
};

class ApplyMoveList : public GuiMovesTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ApplyMoveList, PlaysTheMovesUpToTheFirstIllegalOne) {
    const ListCase& c = GetParam();
    setFen(c.startFen);
    // Chess960 mode is set on the board after the FEN is read, and it decides how castling text is
    // read. In it, e1h1 castles, while e1g1 is a plain king move and is refused.
    engine->board.chess960 = c.chess960;
    // The result is 1 when every move was played and 0 when the list stopped. Moves before the
    // stop stay played, as the expected FENs show.
    EXPECT_EQ(applyMoveList(*engine, c.moves), c.result);
    EXPECT_EQ(fen(), c.fenAfter);
    EXPECT_TRUE(engine->board.isConsistent());
    if (c.report[0] == '\0') {
        EXPECT_TRUE(recorder.strings.empty());
    } else {
        // Exactly one report is made, because the list is not read past the move that stopped it.
        ASSERT_EQ(recorder.strings.size(), 1u);
        EXPECT_EQ(recorder.strings[0], c.report);
    }
    // Every move played is in the game record and the key history.
    EXPECT_EQ(engine->keyHistoryCount, engine->gameRecordCount);
    // Guarded because an empty record has no last entry to compare with lastMove.
    if (engine->gameRecordCount > 0) {
        EXPECT_EQ(engine->lastMove, engine->gameRecord[engine->gameRecordCount - 1].move);
    }
}

// Case names hold blanks, hyphens and quotes, and googletest accepts only letters, digits and
// underscores in a parameter's name, so every other character becomes an underscore.
INSTANTIATE_TEST_SUITE_P(Cases, ApplyMoveList, ::testing::ValuesIn(ListCases),
                         [](const ::testing::TestParamInfo<ListCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST_F(GuiMovesTest, PromotionLetterAtTheVeryEndOfTheText) {
    // The character after a promotion letter is skipped unread, but never
    // the terminator: text after the list must not be read.
    setFen(PromotionFen);
    const char buffer[] = {'e', '7', 'e', '8', 'q', '\0', 'g', '1', 'f', '3', '\0'};
    EXPECT_EQ(applyMoveList(*engine, buffer), 1);
    // Only e7e8q is recorded: the g1f3 after the terminator was never played.
    EXPECT_EQ(engine->gameRecordCount, 1);
}

TEST_F(GuiMovesTest, CharacterAfterPromotionLetterIsPassedOver) {
    setFen(PromotionFen);
    // The comma after the promotion letter is passed over, so h8h7 is read next. The king move
    // then gives half-move clock 1 and ply count 2.
    EXPECT_EQ(applyMoveList(*engine, "e7e8q,h8h7"), 1);
    EXPECT_EQ(fen(), "4Q3/7k/8/8/8/8/8/4K3 w - - 1 2");
}

TEST_F(GuiMovesTest, LongGameGrowsTheRecord) {
    // Knight shuffles past the initial record capacity and the key array.
    std::string moves;
    // Each group of four plies brings both knights back, so 300 groups make 1200 plies, with the
    // same positions recurring throughout.
    for (int i = 0; i < 300; ++i) moves += "g1f3 g8f6 f3g1 f6g8 ";
    EXPECT_EQ(applyMoveList(*engine, moves.c_str()), 1);
    EXPECT_EQ(engine->gameRecordCount, 1200);
    EXPECT_GE(engine->gameRecordCapacity, 1200);
    // The key history stays within KeyHistorySize while the record grows past 1200 entries.
    EXPECT_LE(engine->keyHistoryCount, KeyHistorySize);
    EXPECT_TRUE(engine->board.isConsistent());
}

// One move text through applyMoveText, with the same result, FEN and report checks as ListCase.
struct TextCase {
    const char* startFen;
    const char* text;
    int result;
    const char* fenAfter;
    const char* report;
};

// With exactly five characters the fifth must be a lower-case promotion letter. So the trailing
// blank in "e2e4 " and the king letter in "e7e8k" are refused, and the empty text is reported with
// nothing after the colon.
TEST_F(GuiMovesTest, ApplyMoveTextReadsOneMove) {
    const TextCase cases[] = {
        {StartFen, "e2e4", 1, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", ""},
        // Characters after the fourth are ignored unless the text is five long.
        {StartFen, "g1f3 and more", 1, "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1", ""},
        {StartFen, "e2e4 ", 0, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0", "Illegal move: e2e4"},
        {PromotionFen, "e7e8r", 1, "4R2k/8/8/8/8/8/8/4K3 b - - 0 1", ""},
        {PromotionFen, "e7e8k", 0, "7k/4P3/8/8/8/8/8/4K3 w - - 0 0", "Illegal move: e7e8k"},
        {CastlingFen, "O-O-O", 1, "r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1", ""},
        {CastlingFen, "O-O", 1, "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1", ""},
        {StartFen, "hello", 0, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0", "Illegal move: hello"},
        {StartFen, "", 0, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0", "Illegal move: "},
    };
    for (const TextCase& c : cases) {
        // The recorder is shared by all cases in the loop, so it is emptied before each one.
        recorder.strings.clear();
        setFen(c.startFen);
        EXPECT_EQ(applyMoveText(*engine, c.text), c.result) << c.text;
        EXPECT_EQ(fen(), c.fenAfter) << c.text;
        if (c.report[0] == '\0') {
            EXPECT_TRUE(recorder.strings.empty()) << c.text;
        } else {
            ASSERT_EQ(recorder.strings.size(), 1u) << c.text;
            EXPECT_EQ(recorder.strings[0], c.report);
        }
    }
}

}  // namespace
