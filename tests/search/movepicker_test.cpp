// Move ordering: the picker's stages, the ordering scores, killers and history.
#include "search/movepicker.h"

#include <algorithm>

#include "search_fixture.h"

namespace {

// Drains a picker initialised at ply 0, returning the moves and their stages.
std::vector<std::pair<std::string, int>> drain(Engine& engine, Move hash, int inCheck, int ply = 0) {
    // Uses the engine's own picker for that ply rather than a local one, so tests can inspect its
    // hashMove and scored move list after draining.
    MovePicker& picker = engine.pickers[ply];
    picker.init(hash, ply, inCheck);
    std::vector<std::pair<std::string, int>> out;
    // nextMove returns 0 once every stage is exhausted; the stage is read right after each move,
    // so it records the stage that produced that move.
    for (Move m; (m = picker.nextMove(engine)) != 0;) out.emplace_back(moveText(m), picker.stage);
    return out;
}

std::vector<std::string> textsOf(const std::vector<std::pair<std::string, int>>& moves) {
    std::vector<std::string> texts;
    for (const auto& m : moves) texts.push_back(m.first);
    return texts;
}

// Takes the texts by value because sorting reorders them; after the sort any duplicate sits next
// to its twin, which adjacent_find reports.
bool allDistinct(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return std::adjacent_find(texts.begin(), texts.end()) == texts.end();
}

TEST(MovePickerTest, HashMoveComesFirstAndOnlyOnce) {
    auto engine = makeEngine(1);
    const Move e2e4 = findMove(*engine, "e2e4");
    const auto moves = drain(*engine, e2e4, 0);
    // The start position has 20 legal moves and the hash move is among the quiets, so a count of
    // 20 shows it is not returned a second time.
    ASSERT_EQ(moves.size(), 20u);
    EXPECT_EQ(moves[0].first, "e2e4");
    EXPECT_EQ(moves[0].second, Stage::HashMove);
    EXPECT_TRUE(allDistinct(textsOf(moves)));
}

TEST(MovePickerTest, InvalidHashMoveIsDropped) {
    auto engine = makeEngine(1);
    // A rook move from e4 to e5 does not fit the start position.
    const Move bogus = buildMove(E4, E5, Rook);
    // The picker must reject a hash move that does not fit the position, still return every real
    // move once, and clear hashMove to 0.
    const auto moves = drain(*engine, bogus, 0);
    EXPECT_EQ(moves.size(), 20u);
    EXPECT_TRUE(allDistinct(textsOf(moves)));
    EXPECT_EQ(engine->pickers[0].hashMove, 0u);
}

TEST(MovePickerTest, KillersFollowCapturesAndAreNotRepeated) {
    auto engine = makeEngine(1);
    // White can capture d5 with the e4 pawn; killers are two quiet moves.
    setFen(*engine, "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2");
    engine->killers[0][0] = findMove(*engine, "g1f3");
    engine->killers[0][1] = findMove(*engine, "b1c3");
    // With d2d4 as the hash move the expected order is hash move, the capture e4d5, both killers
    // in slot order, then the remaining quiets.
    const auto moves = drain(*engine, findMove(*engine, "d2d4"), 0);
    ASSERT_GE(moves.size(), 5u);
    EXPECT_EQ(moves[0].first, "d2d4");
    EXPECT_EQ(moves[1].first, "e4d5");
    EXPECT_EQ(moves[1].second, Stage::GoodCaptures);
    EXPECT_EQ(moves[2].first, "g1f3");
    EXPECT_EQ(moves[2].second, Stage::Killer1);
    EXPECT_EQ(moves[3].first, "b1c3");
    EXPECT_EQ(moves[3].second, Stage::Killer2);
    EXPECT_EQ(moves[4].second, Stage::Quiets);
    EXPECT_TRUE(allDistinct(textsOf(moves)));
    EXPECT_EQ(moves.size(), 31u);  // every pseudo-legal move exactly once
}

TEST(MovePickerTest, KillerEqualToHashMoveIsSkipped) {
    auto engine = makeEngine(1);
    const Move e2e4 = findMove(*engine, "e2e4");
    engine->killers[0][0] = e2e4;
    engine->killers[0][1] = findMove(*engine, "g1f3");
    // Killer slot 0 equals the hash move, so it is skipped and g1f3 from slot 1 follows directly,
    // under the Killer2 stage.
    const auto moves = drain(*engine, e2e4, 0);
    ASSERT_EQ(moves.size(), 20u);
    EXPECT_EQ(moves[0].first, "e2e4");
    EXPECT_EQ(moves[1].first, "g1f3");
    EXPECT_EQ(moves[1].second, Stage::Killer2);
    EXPECT_TRUE(allDistinct(textsOf(moves)));
}

TEST(MovePickerTest, LosingCapturesComeAfterQuietsInFoundOrder) {
    auto engine = makeEngine(1);
    // Bb3xd5 (defended by e6) and Rh1xh6 (defended by g7) both lose material.
    setFen(*engine, "4k3/6p1/4p2p/3p4/8/1B6/8/4K2R w - - 0 1");
    const auto moves = drain(*engine, 0, 0);
    ASSERT_GE(moves.size(), 3u);
    const size_t n = moves.size();
    // Both losing captures come last, after every quiet move, in the order they were found.
    EXPECT_EQ(moves[n - 2].first, "b3d5");
    EXPECT_EQ(moves[n - 1].first, "h1h6");
    EXPECT_EQ(moves[n - 1].second, Stage::BadCaptures);
    for (size_t i = 0; i + 2 < n; ++i) EXPECT_NE(moves[i].second, Stage::BadCaptures) << moves[i].first;
    EXPECT_TRUE(allDistinct(textsOf(moves)));
}

TEST(MovePickerTest, LosingCapturesAreReturnedWithoutQuietMoves) {
    auto engine = makeEngine(1);
    // White has no quiet move at all; Rb1xc1 loses the exchange to the c8 rook
    // and must still be tried after the two pawn captures.
    setFen(*engine, "2r4k/8/8/8/8/pp6/PP6/KRb5 w - - 0 1");
    const auto moves = drain(*engine, 0, 0);
    // Only three moves exist; the bad-capture stage still returns the losing rook capture when no
    // quiet move comes between.
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0].first, "b2a3");  // equal scores: generation order
    EXPECT_EQ(moves[1].first, "a2b3");
    EXPECT_EQ(moves[2].first, "b1c1");
    EXPECT_EQ(moves[2].second, Stage::BadCaptures);
}

TEST(MovePickerTest, EvasionKillersRankJustBelowCaptures) {
    auto engine = makeEngine(1);
    // The white king on e1 is checked by the rook on e4; Ng3xe4 captures it.
    setFen(*engine, "4k3/8/8/8/4r3/6N1/3B4/4K3 w - - 0 1");
    ASSERT_TRUE(isInCheck(engine->board));
    engine->killers[0][0] = findMove(*engine, "e1f2");
    engine->killers[0][1] = findMove(*engine, "d2e3");
    // inCheck is 1, so every move comes from the Evasions stage; the killers are ranked by score
    // inside that list, not returned as stages of their own.
    const auto moves = drain(*engine, 0, 1);
    const std::vector<std::string> expected = {"g3e4", "e1f2", "d2e3", "e1d1", "e1f1", "g3e2"};
    EXPECT_EQ(textsOf(moves), expected);
    const MoveList& list = engine->pickers[0].moves;
    // Knight takes rook: 50000 plus 16 times 500 less 325 gives 57675, above both evasion killer
    // scores.
    EXPECT_EQ(list.moves[0].score, 50000 + 16 * 500 - 325);
    EXPECT_EQ(list.moves[1].score, EvasionKiller1Score);
    EXPECT_EQ(list.moves[2].score, EvasionKiller2Score);
    EXPECT_EQ(list.moves[3].score, QuietScoreBase);
    for (const auto& m : moves) EXPECT_EQ(m.second, Stage::Evasions);
}

TEST(MovePickerTest, SortIsStableAndDescending) {
    // Scores 7, 5 and -1 repeat; a stable descending sort keeps 2 before 5 and 1, 3, 6 in input
    // order, giving 2, 5, 1, 3, 6, 4.
    MoveEntry entries[] = {{1, 5}, {2, 7}, {3, 5}, {4, -1}, {5, 7}, {6, 5}};
    sortMoves(entries, 6);
    const Move expected[] = {2, 5, 1, 3, 6, 4};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(entries[i].move, expected[i]) << i;
}

TEST(MovePickerTest, QuiescenceCaptureScores) {
    struct Case {
        Move move;
        int score;
    };
    // The expectations read as 50000 plus sixteen times the victim's value less the attacker's,
    // plus sixteen times a promoted piece's value; the king as attacker subtracts nothing.
    const Case cases[] = {
        {buildMove(E4, D5, Pawn, Queen), 50000 + 16 * 975 - 100},          // pawn takes queen: 65500
        {buildMove(D1, D5, Queen, Pawn), QuiescenceLosingScore},           // larger takes smaller
        {buildMove(E7, E8, Pawn, NoPiece, Queen), QuiescenceLosingScore},  // quiet queen promotion
        {buildMove(E7, E8, Pawn, NoPiece, Knight), QuiescenceNeverScore},  // quiet under-promotion
        {buildMove(E7, D8, Pawn, Rook, Knight), 50000 + 16 * 500 - 100 + 16 * 325},
        {buildMove(E1, E2, King, Rook), 50000 + 16 * 500},
    };
    for (const Case& c : cases) {
        MoveEntry entry{c.move, 0};
        scoreQuiescenceCaptures(&entry, 1);
        EXPECT_EQ(entry.score, c.score) << c.move;
    }
    // Outside quiescence a quiet queen promotion scores 65500, equal to pawn takes queen, though
    // quiescence rates it QuiescenceLosingScore.
    EXPECT_EQ(captureScore(buildMove(E7, E8, Pawn, NoPiece, Queen)), 65500);
}

TEST(MovePickerTest, HistoryCountersStopBelowTheCap) {
    struct Case {
        uint16_t before;
        int depthPlies;
        uint16_t after;
    };
    // Each cutoff adds depth squared only if the sum stays at or below 9999: 9990 plus 16 would
    // pass it and stays; 9980 plus 9 gives 9989; 9998 plus 1 reaches 9999.
    const Case cases[] = {{9990, 4, 9990}, {9980, 3, 9989}, {0, 5, 25}, {9999, 1, 9999}, {9998, 1, 9999}};
    auto engine = makeEngine(1);
    const Move move = findMove(*engine, "g1f3");
    for (const Case& c : cases) {
        engine->history[White][Knight][F3] = c.before;
        engine->recordCutoff(move, 3, c.depthPlies, White);
        EXPECT_EQ(engine->history[White][Knight][F3], c.after) << c.before << " + " << c.depthPlies;
    }
}

TEST(MovePickerTest, CutoffShiftsKillersOnlyForNewMoves) {
    auto engine = makeEngine(1);
    const Move a = findMove(*engine, "g1f3");
    const Move b = findMove(*engine, "b1c3");
    engine->recordCutoff(a, 5, 1, White);
    // Recording the same move twice leaves slot 1 empty: a move already in slot 0 does not shift
    // the killers.
    engine->recordCutoff(a, 5, 1, White);
    EXPECT_EQ(engine->killers[5][0], a);
    EXPECT_EQ(engine->killers[5][1], 0u);
    engine->recordCutoff(b, 5, 1, White);
    EXPECT_EQ(engine->killers[5][0], b);
    EXPECT_EQ(engine->killers[5][1], a);
    EXPECT_EQ(engine->killers[4][0], 0u);
}

}  // namespace
