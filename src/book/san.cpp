// SAN move text to move word.
#include "book/san.h"

#include <cstring>

#include "board/makemove.h"
#include "board/movegen.h"

namespace {

constexpr int AnyFile = -1;
constexpr int AnyRank = -1;

bool isFileLetter(char c) { return c >= 'a' && c <= 'h'; }
bool isRankDigit(char c) { return c >= '1' && c <= '8'; }

int pieceFromLetter(char c) {
    switch (c) {
    case 'N': return Knight;
    case 'B': return Bishop;
    case 'R': return Rook;
    case 'Q': return Queen;
    case 'K': return King;
    default: return NoPiece;
    }
}

// What the text asks for; castleWing is KingSide/QueenSide for castling.
struct SanPattern {
    int castleWing = -1;
    int piece = NoPiece;
    int fromFile = AnyFile;
    int fromRank = AnyRank;
    int to = NoSquare;
    int promotion = NoPiece;
};

bool parseSan(const char* text, SanPattern& pattern) {
    if (std::strcmp(text, "O-O") == 0) {
        pattern.castleWing = KingSide;
        return true;
    }
    if (std::strcmp(text, "O-O-O") == 0) {
        pattern.castleWing = QueenSide;
        return true;
    }
    const char* p = text;
    if (isFileLetter(*p)) {
        pattern.piece = Pawn;  // the text continues at the file letter
    } else {
        pattern.piece = pieceFromLetter(*p);
        if (pattern.piece == NoPiece) return false;
        ++p;
    }
    // Origin rank, or origin file when another file letter or "x" follows.
    if (isRankDigit(p[0])) {
        pattern.fromRank = p[0] - '1';
        ++p;
    } else if (isFileLetter(p[0]) && (isFileLetter(p[1]) || p[1] == 'x')) {
        pattern.fromFile = p[0] - 'a';
        ++p;
    }
    if (*p == 'x') ++p;
    if (!isFileLetter(p[0]) || !isRankDigit(p[1])) return false;
    pattern.to = makeSquare(p[0] - 'a', p[1] - '1');
    p += 2;
    if (*p == '=' && p[1] != 'K') pattern.promotion = pieceFromLetter(p[1]);
    return true;
}

bool fits(Move move, const SanPattern& pattern) {
    if (pattern.castleWing >= 0) {
        // Castling is the king taking its own rook: king side when the rook
        // stands on the king's h-file side.
        if (!isCastle(move)) return false;
        int wing = moveTo(move) > moveFrom(move) ? KingSide : QueenSide;
        return wing == pattern.castleWing;
    }
    return movePiece(move) == pattern.piece && moveTo(move) == pattern.to &&
           (pattern.fromFile == AnyFile || fileOf(moveFrom(move)) == pattern.fromFile) &&
           (pattern.fromRank == AnyRank || rankOf(moveFrom(move)) == pattern.fromRank) &&
           movePromotion(move) == pattern.promotion;
}

bool isLegal(Board& board, Move move) {
    UndoInfo undo;
    makeMove(board, move, undo);
    bool legal = !leftKingAttacked(board);
    unmakeMove(board, move, undo);
    return legal;
}

}  // namespace

Move moveFromSan(Board& board, const char* text) {
    SanPattern pattern;
    if (!parseSan(text, pattern)) return NullMove;
    MoveEntry moves[MaxMoves];
    int count = generateMoves(board, moves, isInCheck(board));
    for (int i = 0; i < count; ++i) {
        Move move = moves[i].move;
        // A pinned piece's move can fit a text that names no origin; the
        // legal one is meant.
        if (fits(move, pattern) && isLegal(board, move)) return move;
    }
    return NullMove;
}

char* moveToSan(Board& board, Move move, char* text) {
    static constexpr char PieceLetters[] = " PNBRQK";
    char* p = text;
    if (isCastle(move)) {
        std::strcpy(p, moveTo(move) > moveFrom(move) ? "O-O" : "O-O-O");
        p += std::strlen(p);
    } else {
        int from = moveFrom(move);
        int to = moveTo(move);
        int piece = movePiece(move);
        if (piece == Pawn) {
            if (isCapture(move)) *p++ = static_cast<char>('a' + fileOf(from));
        } else {
            *p++ = PieceLetters[piece];
            // Name the origin when another piece of the type can reach the
            // destination: the file if that tells them apart, else the rank,
            // else both.
            MoveEntry moves[MaxMoves];
            int count = generateLegalMoves(board, moves, isInCheck(board));
            bool ambiguous = false, sameFile = false, sameRank = false;
            for (int i = 0; i < count; ++i) {
                Move other = moves[i].move;
                if (other == move || isCastle(other) || movePiece(other) != piece || moveTo(other) != to) continue;
                ambiguous = true;
                sameFile = sameFile || fileOf(moveFrom(other)) == fileOf(from);
                sameRank = sameRank || rankOf(moveFrom(other)) == rankOf(from);
            }
            if (ambiguous && (!sameFile || sameRank)) *p++ = static_cast<char>('a' + fileOf(from));
            if (ambiguous && sameFile) *p++ = static_cast<char>('1' + rankOf(from));
        }
        if (isCapture(move)) *p++ = 'x';
        *p++ = static_cast<char>('a' + fileOf(to));
        *p++ = static_cast<char>('1' + rankOf(to));
        if (isPromotion(move)) {
            *p++ = '=';
            *p++ = PieceLetters[movePromotion(move)];
        }
    }
    UndoInfo undo;
    makeMove(board, move, undo);
    if (isInCheck(board)) *p++ = countLegalMoves(board) == 0 ? '#' : '+';
    unmakeMove(board, move, undo);
    *p = '\0';
    return text;
}
