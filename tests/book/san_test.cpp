// SAN move text: reading it into the generator's move word, and writing it.
#include "book/san.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/move.h"
#include "bookhelpers.h"
#include "support/casename.h"

using namespace booktest;

namespace {

// One row of the reading table: a position, the SAN text read in it, and the coordinate text of
// the move it must yield. An empty expected string means the text must read as NullMove.
struct SanCase {
    const char* name;
    const char* fen;
    const char* text;
    const char* expected;  // coordinate text of the move, "" for none
};

// Several positions come in pairs that differ only in the SAN text, so each pair shows the reader
// separating two candidate pieces. The last group checks rejection: each text there is near legal
// but must read as NullMove.
const SanCase sanCases[] = {
    // Pieces, pawns and disambiguation.
    {"pawn double step", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e4", "e2e4"},
    {"knight move with check and glyphs", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Nf3+!?",
     "g1f3"},
    {"knight chosen by its file", "rnbqkb1r/ppp2ppp/3p1n2/4p3/4P3/3P1N2/PPP2PPP/RNBQKB1R b KQkq - 0 4", "Nbd7",
     "b8d7"},
    {"the other knight chosen by its file", "rnbqkb1r/ppp2ppp/3p1n2/4p3/4P3/3P1N2/PPP2PPP/RNBQKB1R b KQkq - 0 4",
     "Nfd7", "f6d7"},
    {"rook chosen by its rank", "k7/8/8/8/8/4R3/8/4R1K1 w - - 0 1", "R1e2", "e1e2"},
    {"the other rook chosen by its rank", "k7/8/8/8/8/4R3/8/4R1K1 w - - 0 1", "R3e2", "e3e2"},
    {"pawn capture", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "exd5", "e4d5"},
    {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6"},
    {"en passant with its suffix", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6e.p.", "e5d6"},
    // A pinned knight's move fits "Nd4" too; the legal one is meant.
    {"the pinned knight is left out", "4r1k1/8/8/1N6/8/8/4N3/4K3 w - - 0 1", "Nd4", "b5d4"},
    // Castling, both sides and both colours.
    {"White castles king side", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1"},
    {"White castles queen side", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", "e1c1"},
    {"Black castles king side", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O", "e8g8"},
    {"Black castles queen side", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", "e8c8"},
    // Promotions.
    {"promotion to a queen", "5b2/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e8=Q", "e7e8q"},
    {"promotion to a knight with check", "5b2/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e8=N+", "e7e8n"},
    {"capture promoting to a rook", "5b2/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "exf8=R", "e7f8r"},
    // Texts that fit no legal move.
    {"promotion without equals sign", "5b2/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e8Q", ""},
    {"castling with a check sign", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O+", ""},
    {"castling without the right", "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", "O-O", ""},
    {"pawn move too far", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e5", ""},
    {"knight square out of reach", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Nf6", ""},
    {"castling written with zeros", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "0-0", ""},
    {"unknown piece letter", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Zf3", ""},
    {"piece letter alone", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "N", ""},
    {"empty text", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", ""},
    {"only the pinned knight fits", "4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", "Nd4", ""},
};

// What GoogleTest prints for the case (in failures and in the test list).
void PrintTo(const SanCase& c, std::ostream* out) { *out << c.name << ": " << c.text; }

// The fixture has no state of its own; each instance takes one SanCase as its parameter.
class SanReading : public ::testing::TestWithParam<SanCase> {};

TEST_P(SanReading, MatchesTheGeneratorsMoveWord) {
    ensureTables();
    const SanCase& c = GetParam();
    Board board;
    ASSERT_EQ(setBoardFromFen(board, c.fen), 1) << c.fen;
    Key before = board.key;
    // The expected word comes from the legal move list through the coordinate text, so the
    // comparison covers the generator's flags as well as the squares.
    Move expected = c.expected[0] != '\0' ? legalMove(board, c.expected) : NullMove;
    // If a non-empty coordinate finds no legal move, the table row itself is wrong, so the test
    // stops rather than comparing against NullMove.
    if (c.expected[0] != '\0') {
        ASSERT_NE(expected, NullMove) << c.expected;
    }
    EXPECT_EQ(moveFromSan(board, c.text), expected) << c.text;
    // Reading must leave the position unchanged, and the hash key stands in for the whole board
    // here.
    EXPECT_EQ(board.key, before);
}

// Each instance is named from the case's name through caseName, so filters and the test list show
// readable names.
INSTANTIATE_TEST_SUITE_P(Texts, SanReading, ::testing::ValuesIn(sanCases),
                         [](const ::testing::TestParamInfo<SanCase>& info) { return caseName(info.param.name); });

// The row-by-row comparison already covers flags, but this test states the two special kinds
// directly. It also pins down how castling is encoded.
TEST(SanReading, EnPassantAndCastlingCarryTheirFlags) {
    ensureTables();
    Board board;
    ASSERT_EQ(setBoardFromFen(board, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"), 1);
    EXPECT_TRUE(isEnPassant(moveFromSan(board, "exd6")));
    ASSERT_EQ(setBoardFromFen(board, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"), 1);
    Move castle = moveFromSan(board, "O-O");
    EXPECT_TRUE(isCastle(castle));
    // Castling is encoded as the king moving to its own rook's square, so king side for White
    // targets H1, not G1.
    EXPECT_EQ(moveTo(castle), H1);  // the king takes its own rook
}

// Every legal move written as SAN reads back as the same move word, except
// where three pieces need the full origin square (not readable by design).
TEST(SanWriting, EveryLegalMoveOfThePerftSuiteReadsBack) {
    ensureTables();
    std::ifstream suite(std::string(VEXLOR_TEST_DATA) + "/perftsuite.epd");
    ASSERT_TRUE(suite.good());
    std::string line;
    int positions = 0;
    int checked = 0;
    int skipped = 0;
    while (std::getline(suite, line)) {
        // An EPD line carries its FEN before the first ';'. A line the parser rejects is skipped
        // and not counted as a position.
        std::string fen = line.substr(0, line.find(';'));
        Board board;
        if (setBoardFromFen(board, fen.c_str()) != 1) continue;
        ++positions;
        MoveEntry moves[MaxMoves];
        // The in-check flag is passed to the generator here, as it is in every other call in these
        // tests.
        int count = generateLegalMoves(board, moves, isInCheck(board));
        for (int i = 0; i < count; ++i) {
            char san[SanTextSize];
            moveToSan(board, moves[i].move, san);
            // This matches a piece letter followed by both origin file and rank, then a capture
            // sign or a destination file, as in "Qa1xb2" or "Qa1b2". Those moves are counted as
            // skipped instead of being read back.
            bool fullSquare = std::strlen(san) >= 5 && san[0] >= 'B' && san[0] <= 'R' && san[1] >= 'a' &&
                              san[1] <= 'h' && san[2] >= '1' && san[2] <= '8' &&
                              (san[3] == 'x' || (san[3] >= 'a' && san[3] <= 'h'));
            if (fullSquare) {
                ++skipped;
                continue;
            }
            EXPECT_EQ(moveFromSan(board, san), moves[i].move) << fen << " " << san;
            ++checked;
        }
    }
    // These bounds keep the test from passing on an empty or truncated suite file. The skipped
    // moves must also stay under 2% of the checked ones: with 2000 checked, at most 39 may be
    // skipped.
    EXPECT_GT(positions, 100);
    EXPECT_GT(checked, 1000);
    EXPECT_LT(skipped, checked / 50);
}

// This is the writing direction on hand-picked moves, including mate with '#', check with '+', en
// passant, an underpromotion capture and Black's long castling.
TEST(SanWriting, ChecksMatesAndDisambiguation) {
    ensureTables();
    const struct {
        const char* fen;
        const char* coordinate;
        const char* san;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", "Nf3"},
        {"rnbqkb1r/ppp2ppp/3p1n2/4p3/4P3/3P1N2/PPP2PPP/RNBQKB1R b KQkq - 0 4", "b8d7", "Nbd7"},
        {"k7/8/8/8/8/4R3/8/4R1K1 w - - 0 1", "e1e2", "R1e2"},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra8#"},
        {"4k3/8/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra8+"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
        {"5b2/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e7f8n", "exf8=N"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
    };
    for (const auto& c : cases) {
        Board board;
        ASSERT_EQ(setBoardFromFen(board, c.fen), 1);
        char san[SanTextSize];
        // The return value of moveToSan is compared directly as text. The origin square comes from
        // the legal move list, so an unknown coordinate would pass NullMove to the writer.
        EXPECT_STREQ(moveToSan(board, legalMove(board, c.coordinate), san), c.san) << c.fen;
    }
}

}  // namespace
