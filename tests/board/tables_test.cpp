// Board tables: attack sets, magic lookups, line masks, Zobrist keys, the bit
// primitives and isSquareAttacked.
#include <random>

#include "board_fixture.h"

namespace {

// Slow reference: walk the rays square by square.
Bitboard slowSlider(int square, Bitboard occupancy, bool rook) {
    // Walks each of the four rays one square at a time, adds every square it reaches and stops a
    // ray just after the first occupied square, so a blocker is itself in the attack set and
    // nothing behind it is.
    static const int RookDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static const int BishopDirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    const int(*dirs)[2] = rook ? RookDirs : BishopDirs;
    Bitboard result = 0;
    for (int d = 0; d < 4; ++d) {
        // The walk starts one step away from the slider, so the slider's own square is never in
        // the result and its occupancy bit has no effect.
        int f = fileOf(square) + dirs[d][0], r = rankOf(square) + dirs[d][1];
        for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += dirs[d][0], r += dirs[d][1]) {
            result |= 1ull << makeSquare(f, r);
            // The square is added before this test, which is what makes the blocker part of the
            // attack set.
            if (occupancy & (1ull << makeSquare(f, r))) break;
        }
    }
    return result;
}

}  // namespace

TEST_F(BoardTest, SliderLookupsMatchRayWalkForRandomOccupancies) {
    // A fixed seed makes any failing square and occupancy the same on every run.
    std::mt19937_64 random(12345);
    for (int square = 0; square < 64; ++square)
        for (int i = 0; i < 300; ++i) {
            // Sparse and dense occupancies, the slider's own bit sometimes set.
            Bitboard occ = random() & random();
            // The AND of two random words sets about one bit in four, a sparse board; every third
            // round uses a plain random word instead, about half the bits, a dense board.
            if (i % 3 == 0) occ = random();
            ASSERT_EQ(rookAttacks(square, occ), slowSlider(square, occ, true)) << square;
            ASSERT_EQ(bishopAttacks(square, occ), slowSlider(square, occ, false)) << square;
            // A queen's set is checked as the union of both slow walks.
            ASSERT_EQ(queenAttacks(square, occ), slowSlider(square, occ, true) | slowSlider(square, occ, false));
        }
}

TEST_F(BoardTest, MagicLayoutHasExpectedShiftsAndSlices) {
    // A slice of a square holds 2^(64 - shift) entries, so a rook shift of 52 on A1 gives a
    // 4096-entry slice and a bishop shift of 59 on B1 gives 32.
    EXPECT_EQ(RookMagics[A1].shift, 52);
    EXPECT_EQ(RookMagics[E1].shift, 53);
    EXPECT_EQ(RookMagics[D4].shift, 54);
    EXPECT_EQ(BishopMagics[D4].shift, 55);
    EXPECT_EQ(BishopMagics[A1].shift, 58);
    EXPECT_EQ(BishopMagics[B1].shift, 59);
    EXPECT_EQ(RookMagics[A1].attacks, RookAttackTable);
    EXPECT_EQ(BishopMagics[A1].attacks, BishopAttackTable);
    std::size_t rookTotal = 0, bishopTotal = 0;
    for (int s = 0; s < 64; ++s) {
        // Slices must sit back to back in square order with no gaps, each starting where the
        // previous square's slice ends.
        EXPECT_EQ(RookMagics[s].attacks, RookAttackTable + rookTotal);
        EXPECT_EQ(BishopMagics[s].attacks, BishopAttackTable + bishopTotal);
        rookTotal += 1ull << (64 - RookMagics[s].shift);
        bishopTotal += 1ull << (64 - BishopMagics[s].shift);
    }
    // The slice sizes summed over all 64 squares must fill the rook and bishop tables exactly.
    EXPECT_EQ(rookTotal, 102400u);
    EXPECT_EQ(bishopTotal, 5248u);
}

TEST_F(BoardTest, AttackSetEdgeCases) {
    const Bitboard fileA = 0x0101010101010101ull, rank1 = 0xff;
    // Clearing bit 0 removes A1 itself, leaving 7 file squares and 7 rank squares, hence the count
    // of 14.
    EXPECT_EQ(rookAttacks(A1, 0), (fileA | rank1) & ~1ull);
    EXPECT_EQ(countBits(rookAttacks(A1, 0)), 14);
    // Blockers right next to the rook end both rays on those blockers, which stay in the set.
    EXPECT_EQ(rookAttacks(A1, squares({B1, A2})), squares({B1, A2}));
    // The F6 blocker keeps E5 and F6 in the diagonal and cuts off G7 behind it.
    const Bitboard d4 = bishopAttacks(D4, squares({F6}));
    EXPECT_TRUE(d4 & squares({E5}));
    EXPECT_TRUE(d4 & squares({F6}));
    EXPECT_FALSE(d4 & squares({G7}));
    // Between holds only the squares strictly between two aligned squares, is the same in both
    // directions, and is empty for unaligned pairs, neighbours and a square with itself.
    EXPECT_EQ(Between[A1][H8], squares({B2, C3, D4, E5, F6, G7}));
    EXPECT_EQ(Between[H8][A1], Between[A1][H8]);
    EXPECT_EQ(Between[A1][B3], 0u);
    EXPECT_EQ(Between[E1][E2], 0u);
    EXPECT_EQ(Between[E1][E1], 0u);
    EXPECT_EQ(Between[A4][H4], squares({B4, C4, D4, E4, F4, G4}));
    EXPECT_EQ(PawnAttacks[White][H2], squares({G3}));
    EXPECT_EQ(PawnAttacks[Black][A7], squares({B6}));
    EXPECT_EQ(PawnAttacks[White][E8], 0u);  // filled even where the target is off the board
    EXPECT_EQ(PawnAttacks[Black][E1], 0u);
    // Entries exist for first-rank white pawns too, so the tables have no holes for squares a pawn
    // cannot stand on.
    EXPECT_EQ(PawnAttacks[White][E1], squares({D2, F2}));
    EXPECT_EQ(KnightAttacks[A1], squares({B3, C2}));
    EXPECT_EQ(KingAttacks[H8], squares({G8, G7, H7}));
    // Both masks include the square itself; DiagonalMask runs up and to the right,
    // AntiDiagonalMask up and to the left.
    EXPECT_EQ(DiagonalMask[C1], squares({C1, D2, E3, F4, G5, H6}));
    EXPECT_EQ(AntiDiagonalMask[C1], squares({C1, B2, A3}));
    EXPECT_EQ(NotSquareBit[E4], ~SquareBit[E4]);
}

TEST_F(BoardTest, NoSquareEntriesAreEmpty) {
    // NoSquare is a valid index whose entries are all empty, so a lookup for a missing king adds
    // no attacks.
    EXPECT_EQ(SquareBit[NoSquare], 0u);
    EXPECT_EQ(KingAttacks[NoSquare] | KnightAttacks[NoSquare] | PawnAttacks[White][NoSquare] |
                  PawnAttacks[Black][NoSquare],
              0u);
    // Slider lookups also give nothing for NoSquare, even with every square occupied.
    EXPECT_EQ(rookAttacks(NoSquare, ~0ull), 0u);
    EXPECT_EQ(bishopAttacks(NoSquare, 0x123456789ull), 0u);
}

TEST_F(BoardTest, BitPrimitives) {
    const struct {
        Bitboard value;
        int count;
        int lowest;
    } cases[] = {{1, 1, 0}, {1ull << 63, 1, 63}, {~0ull, 64, 0}, {0x8000000000000100ull, 2, 8}, {0xf0, 4, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(countBits(c.value), c.count) << c.value;
        EXPECT_EQ(lowestBit(c.value), c.lowest) << c.value;
    }
    EXPECT_EQ(countBits(0), 0);
    // With A1 as bit 0, H1 is 7, C3 is 18 and A8 is 56, so pops come out in that index order and
    // each pop clears its bit.
    Bitboard b = squares({C3, A8, H1});
    EXPECT_EQ(popLowestBit(b), H1);
    EXPECT_EQ(popLowestBit(b), C3);
    EXPECT_EQ(popLowestBit(b), A8);
    EXPECT_EQ(b, 0u);
}

TEST_F(BoardTest, ZobristCastlingEntriesCombine) {
    // With no castling rights the key part is zero.
    EXPECT_EQ(ZobristCastling[0], 0u);
    for (int rights = 0; rights < 16; ++rights) {
        Key expected = 0;
        // Each combined entry must equal the XOR of its single-right entries, so a change of
        // rights needs one lookup whatever bits change.
        for (int bit = 1; bit < 16; bit <<= 1)
            if (rights & bit) expected ^= ZobristCastling[bit];
        EXPECT_EQ(ZobristCastling[rights], expected);
    }
    for (int colour = 0; colour < 2; ++colour)
        for (int s = 0; s < 64; ++s) EXPECT_EQ(ZobristPiece[NoPiece][colour][s], 0u);
}

// Book files store position keys: the keys must never change. These values
// pin the generator.
TEST_F(BoardTest, ZobristKeysAreFixedForever) {
    Board board;
    board.setStartPosition();
    EXPECT_EQ(board.key, 0xe7bbc1dd8ba70982ull);
    EXPECT_EQ(board.pawnKey, 0xa70d336fe53aab2full);
    EXPECT_EQ(ZobristBlackToMove, 0xfee28987d68fe4edull);
}

TEST_F(BoardTest, StartPositionMatchesDefinition) {
    Board board;
    board.setStartPosition();
    EXPECT_TRUE(board.isConsistent());
    EXPECT_EQ(board.material[White], 4075);
    EXPECT_EQ(board.material[Black], 4075);
    EXPECT_EQ(board.phase, 24);
    EXPECT_EQ(board.materialSignature, 0x0001222800012228ull);
    Key pieces = 0, pawns = 0;
    for (int s = 0; s < 64; ++s) {
        // A positive code is a white piece, a negative one black, its magnitude is the piece type
        // and zero is an empty square.
        const int code = StartPosition[s];
        if (!code) continue;
        const int colour = code > 0 ? White : Black, type = code > 0 ? code : -code;
        pieces ^= ZobristPiece[type][colour][s];
        if (type == Pawn) pawns ^= ZobristPiece[Pawn][colour][s];
    }
    // The start key holds every piece plus all four castling rights (15) and nothing for the side
    // to move when White is to move.
    EXPECT_EQ(board.key, pieces ^ ZobristCastling[15]);
    EXPECT_EQ(board.pawnKey, pawns);
    // The masks hold the squares between king and rook that must be empty to castle, so the queen
    // side includes B1.
    EXPECT_EQ(board.castleEmptyMask[QueenSide][White], squares({B1, C1, D1}));
    EXPECT_EQ(board.castleEmptyMask[KingSide][Black], squares({F8, G8}));
}

TEST_F(BoardTest, SquareAttackedInStartPosition) {
    Board board;
    board.setStartPosition();
    // With White attacking, E3 is reached by the pawns on D2 and F2 and F3 by the G1 knight; Black
    // reaches neither.
    EXPECT_TRUE(isSquareAttacked(board, E3, White));
    EXPECT_FALSE(isSquareAttacked(board, E3, Black));
    EXPECT_TRUE(isSquareAttacked(board, F3, White));
    for (int file = 0; file < 8; ++file) {
        // Rank index 4 is reached by neither side in the start position.
        EXPECT_FALSE(isSquareAttacked(board, makeSquare(file, 4), White));
        EXPECT_FALSE(isSquareAttacked(board, makeSquare(file, 4), Black));
    }
    EXPECT_FALSE(isSquareAttacked(board, NoSquare, White));
    EXPECT_FALSE(isInCheck(board));
}

TEST_F(BoardTest, ClearedBoardIsEmptyAndKingless) {
    Board board;
    board.setStartPosition();
    // chess960 is set first so the test can see clear() reset it.
    board.chess960 = 1;
    board.clear();
    EXPECT_EQ(board.occupied, 0u);
    EXPECT_EQ(board.kingSquare[White], NoSquare);
    EXPECT_EQ(board.kingSquare[Black], NoSquare);
    EXPECT_EQ(board.sideToMove, White);
    EXPECT_EQ(board.chess960, 0);
    EXPECT_TRUE(board.isConsistent());
    // With both kings on NoSquare, the empty NoSquare tables keep isInCheck false.
    EXPECT_FALSE(isInCheck(board));
}

TEST_F(BoardTest, ConsistencyCheckCatchesCorruption) {
    Board start;
    start.setStartPosition();
    const struct {
        const char* what;
        void (*corrupt)(Board&);
    } cases[] = {
        {"key", [](Board& b) { b.key ^= 1; }},
        {"pawn key", [](Board& b) { b.pawnKey ^= 1; }},
        {"occupied", [](Board& b) { b.occupied ^= SquareBit[E4]; }},
        {"square type", [](Board& b) { b.squareType[E2] = Knight; }},
        {"material", [](Board& b) { b.material[White] += 1; }},
        {"phase", [](Board& b) { b.phase += 1; }},
        {"signature", [](Board& b) { b.materialSignature += 1; }},
        {"king square", [](Board& b) { b.kingSquare[Black] = E7; }},
        {"opponent", [](Board& b) { b.opponent = White; }},
    };
    // Each case damages one field of a copy and isConsistent must notice it.
    for (const auto& c : cases) {
        // Copying start gives every case an intact position to damage, so one case cannot hide
        // another.
        Board board = start;
        c.corrupt(board);
        EXPECT_FALSE(board.isConsistent()) << c.what;
    }
}
