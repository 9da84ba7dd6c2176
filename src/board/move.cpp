// The text forms of a move.
#include "board/move.h"

#include <cstring>

namespace {

constexpr char PromotionLetterLower[8] = {' ', ' ', 'n', 'b', 'r', 'q', ' ', ' '};
constexpr char PieceLetterUpper[8] = {' ', 'P', 'N', 'B', 'R', 'Q', 'K', ' '};

// Writes the file letter then the rank digit, with no terminator, and returns the byte after them
// so calls chain; fileOf 4 and rankOf 1 give "e2".
char* writeSquare(int square, char* text) {
    text[0] = static_cast<char>('a' + fileOf(square));
    text[1] = static_cast<char>('1' + rankOf(square));
    return text + 2;
}

// The square a standard-chess GUI expects as the destination of a castling:
// the king's destination for a corner rook, anything else unchanged.
int standardCastleTarget(int rookSquare) {
    switch (rookSquare) {
    case A1: return C1;
    case H1: return G1;
    case A8: return C8;
    case H8: return G8;
    default: return rookSquare;
    }
}

}  // namespace

char* moveToText(Move move, int chess960, char* text) {
    int to = moveTo(move);
    // A castle stores the rook's square as its destination; outside chess960 a corner rook square
    // becomes the king's target, so king e1 with rook h1 prints e1g1.
    if (isCastle(move) && !chess960) to = standardCastleTarget(to);
    char* end = writeSquare(to, writeSquare(moveFrom(move), text));
    if (isPromotion(move)) *end++ = PromotionLetterLower[movePromotion(move)];
    *end = '\0';
    return text;
}

char* movesToText(const Move* moves, int count, char* text, std::size_t size, int chess960) {
    std::size_t length = 0;
    // With size 0 nothing is written, not even the terminating zero.
    if (size == 0) return text;
    text[0] = '\0';
    for (int i = 0; i < count; ++i) {
        char single[MoveTextSize];
        moveToText(moves[i], chess960, single);
        // needed counts the separating space and the extra 1 the terminator: with size 10, "e2e4"
        // then "e7e5" needs 4+5+1 = 10 and fits; the first move that does not fit ends the loop,
        // so later shorter moves are dropped too.
        const std::size_t needed = std::strlen(single) + (i > 0 ? 1 : 0);
        if (length + needed + 1 > size) break;
        if (i > 0) text[length++] = ' ';
        std::memcpy(text + length, single, std::strlen(single) + 1);
        length += std::strlen(single);
    }
    return text;
}

char* moveToLongText(Move move, char* text) {
    char* end = text;
    if (move == NullMove) {
        *end = '\0';
        return text;
    }
    if (isCastle(move)) {
        // The side follows from the stored rook square: a rook file at or right of the king's file
        // gives O-O.
        std::strcpy(text, fileOf(moveTo(move)) >= fileOf(moveFrom(move)) ? "O-O" : "O-O-O");
        return text;
    }
    if (movePiece(move) != Pawn) *end++ = PieceLetterUpper[movePiece(move)];
    end = writeSquare(moveFrom(move), end);
    *end++ = isCapture(move) ? 'x' : '-';
    end = writeSquare(moveTo(move), end);
    if (isEnPassant(move)) {
        std::memcpy(end, "e.p", 3);
        end += 3;
    }
    if (isPromotion(move)) {
        *end++ = '=';
        *end++ = PieceLetterUpper[movePromotion(move)];
    }
    *end = '\0';
    return text;
}
