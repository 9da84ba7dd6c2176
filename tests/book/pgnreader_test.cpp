// The PGN state machine: which games count, which move texts they hold and
// which results they carry.
#include "book/pgnreader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/casename.h"

namespace {

// One game as the reader's callback reports it, copied out so whole games can be compared; the
// defaulted == compares the moves and all three counts.
struct ReadGame {
    std::vector<std::string> moves;
    int whiteWins, blackWins, draws;
    bool operator==(const ReadGame&) const = default;
};

// Printing the moves and the three counts lets a failed EXPECT_EQ show which game differed.
std::ostream& operator<<(std::ostream& out, const ReadGame& game) {
    out << "{";
    for (const std::string& move : game.moves) out << move << " ";
    return out << "| " << game.whiteWins << " " << game.blackWins << " " << game.draws << "}";
}

// Feeds the text line by line, NUL bytes included, as the file reader
// does; `skipped` receives the number of damaged games dropped.
std::vector<ReadGame> readGames(const std::string& pgn, int depth, int* skipped = nullptr) {
    std::vector<ReadGame> games;
    // Each game is copied while the callback runs; each move text is taken up to its first NUL.
    PgnReader reader(depth, [&games](const PgnGame& game) {
        ReadGame read{{}, game.whiteWins, game.blackWins, game.draws};
        for (std::uint32_t i = 0; i < game.moveCount; ++i) read.moves.emplace_back(game.moves[i]);
        games.push_back(read);
    });
    std::size_t position = 0;
    while (position < pgn.size()) {
        std::size_t end = pgn.find('\n', position);
        // Each piece handed to readLine keeps its '\n'. A last line without one, such as "1. e4
        // *", is passed as it stands.
        end = end == std::string::npos ? pgn.size() : end + 1;
        reader.readLine(pgn.data() + position, end - position);
        position = end;
    }
    // The count is read only after the whole text has been fed.
    if (skipped != nullptr) *skipped = reader.skippedGames();
    return games;
}

// One PGN text, the depth given to the reader, and the games it must report, in order.
struct ReaderCase {
    const char* name;
    const char* pgn;
    int depth;
    std::vector<ReadGame> expected;
};

// Together the cases show that a game counts only with at least `depth` moves and then keeps
// exactly the first `depth`. Results come only from a tag named exactly Result, never from the
// token after the moves.
const ReaderCase readerCases[] = {
    {"one game, result from the tag",
     "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n",
     2,
     {{{"e4", "e5"}, 1, 0, 0}}},
    {"results counted from the tag only",
     "[Result \"0-1\"]\n1. e4 e5 2. Nf3 1-0\n\n[Result \"1/2-1/2\"]\n1. d4 d5 1/2-1/2\n\n[Result \"*\"]\n1. c4 c5 *\n",
     2,
     {{{"e4", "e5"}, 0, 1, 0}, {{"d4", "d5"}, 0, 0, 1}, {{"c4", "c5"}, 0, 0, 0}}},
    {"a game without a Result tag counts without result",
     "1. e4 e5 2. Nf3 *\n",
     3,
     {{{"e4", "e5", "Nf3"}, 0, 0, 0}}},
    {"a short game is dropped and does not disturb the next",
     "[Result \"1-0\"]\n1. f3 e5 2. g4 1-0\n\n[Result \"0-1\"]\n1. e4 e5 2. Nf3 Nc6 0-1\n",
     4,
     {{{"e4", "e5", "Nf3", "Nc6"}, 0, 1, 0}}},
    {"comments, nested variations and glyphs are skipped",
     "[Result \"1-0\"]\n1. e4 {best (by test)} e5 (1... c5 (1... e6 2. d4) 2. Nf3) 2. Nf3 $1 2... Nc6 $2 3. Bb5 1-0\n",
     5,
     {{{"e4", "e5", "Nf3", "Nc6", "Bb5"}, 1, 0, 0}}},
    {"after a glyph, Black's move without its own number is not read",
     "1. e4 $1 e5 2. Nf3 Nc6 *\n",
     2,
     {{{"e4", "Nf3"}, 0, 0, 0}}},
    {"a glyph after White's move and Black's move with its own number",
     "1. e4 $1 1... e5 2. Nf3 {ok} 2... Nc6 12... a6 *\n",
     4,
     {{{"e4", "e5", "Nf3", "Nc6"}, 0, 0, 0}}},
    {"a comment across lines", "1. e4 {a long\nthought} e5 2. Nf3 *\n", 3, {{{"e4", "e5", "Nf3"}, 0, 0, 0}}},
    {"moves beyond the depth are skipped up to the next tags",
     "[Result \"1-0\"]\n1. e4 e5 2. Nf3 Nc6\n3. Bb5 a6 1-0\n[Result \"0-1\"]\n1. d4 d5 0-1\n",
     2,
     {{{"e4", "e5"}, 1, 0, 0}, {{"d4", "d5"}, 0, 1, 0}}},
    {"move texts longer than nine characters are cut",
     "1. Nf3abcdefghij e5 *\n",
     2,
     {{{"Nf3abcdef", "e5"}, 0, 0, 0}}},
    {"carriage returns and tabs separate tokens",
     "[Result \"1-0\"]\r\n1.\te4\te5\r\n2. Nf3 1-0\r\n",
     3,
     {{{"e4", "e5", "Nf3"}, 1, 0, 0}}},
    {"a bracket inside a tag value ends the tag", "[Result \"1-0]\"]\n1. e4 e5 *\n", 2, {{{"e4", "e5"}, 0, 0, 0}}},
    {"other tags with result-like values count nothing",
     "[Round \"1-0\"]\n[Result  \"1-0\"]\n1. e4 e5 *\n",
     2,
     {{{"e4", "e5"}, 1, 0, 0}}},
    {"depth 1", "1. e4 e5 *\n1. d4 *\n", 1, {{{"e4"}, 0, 0, 0}}},
};

// What GoogleTest prints for the case (in failures and in the test list).
void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

class PgnReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(PgnReaderCases, ReadsTheExpectedGames) {
    const ReaderCase& c = GetParam();
    // A fresh reader is built for each case, so no state carries over between cases.
    EXPECT_EQ(readGames(c.pgn, c.depth), c.expected);
}

// Test names come from caseName applied to each case's description.
INSTANTIATE_TEST_SUITE_P(Texts, PgnReaderCases, ::testing::ValuesIn(readerCases),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) {
                             return caseName(info.param.name);
                         });

// A damaged game must not take the games after it along: the reader drops
// it, picks up the next game at its "[Event" tag (or at a tag after a blank
// line) and counts what it dropped.
const std::string GameB = "[Event \"b\"]\n[Result \"0-1\"]\n\n1. d4 d5 2. c4 e6 0-1\n";
// GameB and GameC are intact games of four moves each, read as ReadB and ReadC. TagsA opens game
// "a", whose move text each case damages.
const std::string GameC = "[Event \"c\"]\n[Result \"1-0\"]\n\n1. c4 c5 2. Nc3 Nc6 1-0\n";
const ReadGame ReadB{{"d4", "d5", "c4", "e6"}, 0, 1, 0};
const ReadGame ReadC{{"c4", "c5", "Nc3", "Nc6"}, 1, 0, 0};
const std::string TagsA = "[Event \"a\"]\n[Result \"1-0\"]\n\n";

// The text, the games that must still come out, and the count that skippedGames must report.
struct DamageCase {
    const char* name;
    std::string pgn;
    std::vector<ReadGame> expected;
    int skipped;
};

// A NUL byte between games counts nothing, because no game is open then. A "[%clk" line inside a
// comment is comment text, not a tag.
const DamageCase damageCases[] = {
    {"NUL byte in the move text",
     TagsA + "1. e4 e5 2. Nf3" + std::string(1, '\0') + " Nc6 3. Bb5 a6 1-0\n\n" + GameB,
     {ReadB},
     1},
    {"NUL byte in a tag",
     "[Event \"a" + std::string(1, '\0') + "\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n" + GameB,
     {ReadB},
     1},
    {"NUL byte between games is harmless",
     TagsA + "1. e4 e5 2. Nf3 Nc6 1-0\n" + std::string(1, '\0') + "\n" + GameB,
     {{{"e4", "e5", "Nf3", "Nc6"}, 1, 0, 0}, ReadB},
     0},
    {"unclosed comment",
     TagsA + "1. e4 {never closed e5 2. Nf3 Nc6 1-0\n\n" + GameB + "\n" + GameC,
     {ReadB, ReadC},
     1},
    {"unclosed variation",
     TagsA + "1. e4 (1. d4 d5 2. c4 e5 2. Nf3 Nc6 1-0\n\n" + GameB + "\n" + GameC,
     {ReadB, ReadC},
     1},
    {"unclosed variation with a closed comment inside",
     TagsA + "1. e4 ( 1. d4 {fine} d5 2. c4 e5 2. Nf3 Nc6 1-0\n\n" + GameB,
     {ReadB},
     1},
    {"move text without a result runs into the next game", TagsA + "1. e4 e5\n\n" + GameB, {ReadB}, 1},
    {"blank line and a tag other than Event",
     "[Site \"a\"]\n\n1. e4 {open\n\n[Site \"b\"]\n[Result \"0-1\"]\n\n1. d4 d5 2. c4 e6 0-1\n",
     {ReadB},
     1},
    {"two damaged games in a row", TagsA + "1. e4 {open\n" + "[Event \"x\"]\n\n1. e4 (open\n" + GameB, {ReadB}, 2},
    {"a tag-like line inside a comment is not a new game",
     TagsA + "1. e4 {a clock\n[%clk 0:01:00]} e5 2. Nf3 Nc6 1-0\n\n" + GameB,
     {{{"e4", "e5", "Nf3", "Nc6"}, 1, 0, 0}, ReadB},
     0},
};

// What GoogleTest prints for the case (in failures and in the test list).
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class PgnReaderDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(PgnReaderDamage, LaterGamesAreReadAndTheDamagedOnesCounted) {
    const DamageCase& c = GetParam();
    // Starting at -1 makes a readGames that never wrote the count fail against any expected value.
    int skipped = -1;
    // Depth 4 matches the four moves of every intact game, so each is reported whole.
    EXPECT_EQ(readGames(c.pgn, 4, &skipped), c.expected);
    EXPECT_EQ(skipped, c.skipped);
}

INSTANTIATE_TEST_SUITE_P(Texts, PgnReaderDamage, ::testing::ValuesIn(damageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             return caseName(info.param.name);
                         });

// Whatever the random text, every game the reader reports must hold exactly `depth` moves, each
// non-empty and at most PgnMoveTextLength characters.
TEST(PgnReader, RandomTextNeverOverrunsItsRecords) {
    // A fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(21);
    // PGN punctuation, digits, piece and file letters and the word Result, so random text often
    // forms tags, comments, variations, numbers and move-like tokens.
    const std::string alphabet = "[]{}()\"$.-/*0123456789 \r\n\tNBRQKOxabcdefgh+#=!?Result";
#ifdef VEXLOR_SLOW_BUILD
    const int rounds = 200;
#else
    const int rounds = 2000;
#endif
    for (int round = 0; round < rounds; ++round) {
        std::string text;
        // Lengths run from 0 to 2999 characters, and the newlines in the alphabet split the text
        // into many reads.
        int length = static_cast<int>(random() % 3000);
        for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        // Depths from 1 to PgnMaxMoves cover both ends of the move array.
        int depth = 1 + static_cast<int>(random() % PgnMaxMoves);
        for (const ReadGame& game : readGames(text, depth)) {
            // ASSERT ends the test at the first game with a wrong move count, before its moves are
            // checked.
            ASSERT_EQ(game.moves.size(), static_cast<std::size_t>(depth));
            for (const std::string& move : game.moves) {
                EXPECT_FALSE(move.empty());
                EXPECT_LE(move.size(), static_cast<std::size_t>(PgnMoveTextLength));
            }
        }
    }
}

}  // namespace
