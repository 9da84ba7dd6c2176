// The move word and its two text forms.
#include <cstring>

#include "board/move.h"
#include "board_fixture.h"

// From sits in bits 0-5, to in bits 6-11 and the piece in bits 12-14; a plain move sets nothing
// else.
TEST(MoveWord, FieldsRoundTrip) {
    const Move knight = buildMove(G1, F3, Knight);
    EXPECT_EQ(moveFrom(knight), G1);
    EXPECT_EQ(moveTo(knight), F3);
    EXPECT_EQ(movePiece(knight), Knight);
    EXPECT_EQ(knight & ~0xfffu & ~(7u << 12), 0u);  // nothing but squares and piece
    const Move ep = buildEnPassant(E5, D6);
    // An en-passant capture stores Pawn as both mover and captured piece, with a flag at bit 23.
    EXPECT_EQ(ep, static_cast<Move>(E5 | D6 << 6 | Pawn << 12 | Pawn << 15 | 1 << 23));
    const Move promo = buildMove(B7, A8, Pawn, Rook, Knight);
    EXPECT_EQ(moveCaptured(promo), Rook);
    EXPECT_EQ(movePromotion(promo), Knight);
    EXPECT_TRUE(isCaptureOrPromotion(promo));
    const Move castle = buildCastle(E1, H1);
    EXPECT_TRUE(isCastle(castle));
    EXPECT_EQ(movePiece(castle), King);
    EXPECT_EQ(moveCaptured(castle), NoPiece);
    // A castle word has no bits at 24 or above, and its captured field stays empty even though the
    // target holds the rook.
    EXPECT_EQ(castle >> 24, 0u);
}

// Standard form rewrites castling onto a corner rook as the king's destination (b1a1 becomes
// b1c1); any other rook square is left as given. Chess960 form is always king-takes-rook.
TEST(MoveText, CoordinateAndLongForms) {
    const struct {
        Move move;
        const char* standard;
        const char* chess960;
        const char* longForm;
    } cases[] = {
        {buildMove(G1, F3, Knight), "g1f3", "g1f3", "Ng1-f3"},
        {buildMove(E4, D5, Pawn, Pawn), "e4d5", "e4d5", "e4xd5"},
        {buildEnPassant(E5, D6), "e5d6", "e5d6", "e5xd6e.p"},
        {buildMove(E7, E8, Pawn, NoPiece, Queen), "e7e8q", "e7e8q", "e7-e8=Q"},
        {buildMove(B7, A8, Pawn, Rook, Knight), "b7a8n", "b7a8n", "b7xa8=N"},
        {buildMove(B2, B1, Pawn, NoPiece, Bishop), "b2b1b", "b2b1b", "b2-b1=B"},
        {buildMove(H1, H2, King, Pawn), "h1h2", "h1h2", "Kh1xh2"},
        {buildDoublePush(E2, E4), "e2e4", "e2e4", "e2-e4"},
        {buildCastle(E1, H1), "e1g1", "e1h1", "O-O"},
        {buildCastle(E1, A1), "e1c1", "e1a1", "O-O-O"},
        {buildCastle(E8, H8), "e8g8", "e8h8", "O-O"},
        {buildCastle(E8, A8), "e8c8", "e8a8", "O-O-O"},
        {buildCastle(B1, A1), "b1c1", "b1a1", "O-O-O"},  // Chess960 king b1, rook a1
        {buildCastle(F1, G1), "f1g1", "f1g1", "O-O"},    // rook not in a corner: unchanged
        {buildCastle(C8, B8), "c8b8", "c8b8", "O-O-O"},
    };
    for (const auto& c : cases) {
        char text[MoveTextSize];
        EXPECT_STREQ(moveToText(c.move, 0, text), c.standard);
        EXPECT_STREQ(moveToText(c.move, 1, text), c.chess960);
        EXPECT_STREQ(moveToLongText(c.move, text), c.longForm);
    }
    // The buffer starts with text so the test shows a null move overwrites it with an empty
    // string.
    char text[MoveTextSize] = "junk";
    EXPECT_STREQ(moveToLongText(NullMove, text), "");
}

TEST(MoveText, MoveListsJoinWithSingleBlanks) {
    const Move moves[] = {buildDoublePush(E2, E4), buildDoublePush(E7, E5), buildCastle(E1, H1)};
    char text[64];
    EXPECT_STREQ(movesToText(moves, 3, text, sizeof text), "e2e4 e7e5 e1g1");
    EXPECT_STREQ(movesToText(moves, 3, text, sizeof text, 1), "e2e4 e7e5 e1h1");
    EXPECT_STREQ(movesToText(moves, 0, text, sizeof text), "");
    // A buffer too small for the whole line keeps only complete moves.
    char small[12];
    // "e2e4 e7e5" needs 10 bytes with its terminator; adding " e1g1" would need 15, more than the
    // 12 given, so the last move is dropped whole.
    EXPECT_STREQ(movesToText(moves, 3, small, sizeof small), "e2e4 e7e5");
}
