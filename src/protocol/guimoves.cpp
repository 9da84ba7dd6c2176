// Moves from the GUI: coordinate text and castling notation are turned into
// move words, checked against the Engine's board and played as game moves.
#include "protocol/guimoves.h"

#include <cstdio>
#include <cstring>

#include "board/makemove.h"
#include "log/logger.h"
#include "search/engine.h"

namespace {

// One move token after reading its text: squares or a castling wing, and the
// promotion piece named by its letter.
struct MoveToken {
    bool castling = false;
    int wing = KingSide;
    int from = 0;
    int to = 0;
    int promotion = NoPiece;
};

bool isFileChar(char c) { return c >= 'a' && c <= 'h'; }
bool isRankChar(char c) { return c >= '1' && c <= '8'; }

// Reads a square pair from the first four characters; the checks stop at the
// text's end, so a short text is never read past its terminator.
bool readSquares(const char* text, MoveToken& token) {
    if (!isFileChar(text[0]) || !isRankChar(text[1]) || !isFileChar(text[2]) || !isRankChar(text[3])) return false;
    token.from = makeSquare(text[0] - 'a', text[1] - '1');
    token.to = makeSquare(text[2] - 'a', text[3] - '1');
    return true;
}

int promotionFromLetter(char c) {
    switch (c) {
    case 'q': return Queen;
    case 'r': return Rook;
    case 'b': return Bishop;
    case 'n': return Knight;
    default: return NoPiece;
    }
}

// Castling notation at `text` ("O-O-O" or "O-O"); sets the wing and returns
// the number of characters it takes, 0 when it is not castling notation.
int readCastlingNotation(const char* text, MoveToken& token) {
    if (std::strncmp(text, "O-O-O", 5) == 0) {
        token.castling = true;
        token.wing = QueenSide;
        return 5;
    }
    if (std::strncmp(text, "O-O", 3) == 0) {
        token.castling = true;
        token.wing = KingSide;
        return 3;
    }
    return 0;
}

// Turns a read token into a move word for the Engine's board: piece and
// captured piece from the squares, double push, en passant, and castling in
// either notation (king to c/g file in standard mode, king takes own rook).
Move buildGuiMove(const Board& board, const MoveToken& token) {
    const int side = board.sideToMove;
    int from = token.from;
    int to = token.to;
    if (token.castling) {
        from = board.castleKingSquare[side];
        to = board.castleRookSquare[token.wing][side];
    }

    const int piece = board.squareType[from];
    int captured = board.squareType[to];
    Move flags = 0;

    if (piece == Pawn) {
        const int rankDistance = rankOf(to) - rankOf(from);
        if (rankDistance == 2 || rankDistance == -2)
            flags |= DoublePushFlag;
        else if (board.squareType[to] == NoPiece && fileOf(to) != fileOf(from) && board.epFile != 0) {
            flags |= EnPassantFlag;
            captured = Pawn;
        }
    } else if (piece == King && from == board.castleKingSquare[side]) {
        const int backRank = side == White ? 0 : 7;
        if (!board.chess960 && rankOf(to) == backRank) {
            if (fileOf(to) == 2)
                to = board.castleRookSquare[QueenSide][side];
            else if (fileOf(to) == 6)
                to = board.castleRookSquare[KingSide][side];
        }
        const bool rookSquare =
            to == board.castleRookSquare[KingSide][side] || to == board.castleRookSquare[QueenSide][side];
        if (rookSquare && (board.pieceBB[side][Rook] & SquareBit[to])) {
            flags |= CastleFlag;
            captured = NoPiece;
        }
    }
    return buildMove(from, to, piece, captured, token.promotion, flags);
}

// A promotion letter belongs to a pawn reaching the last rank, and a pawn
// reaching the last rank needs one: anything else would leave a piece that
// cannot exist (a knight turning into a queen, a pawn on the eighth rank).
bool promotionFits(const Board& board, Move move) {
    if (movePiece(move) != Pawn) return movePromotion(move) == NoPiece;
    const int lastRank = board.sideToMove == White ? 7 : 0;
    return (rankOf(moveTo(move)) == lastRank) == (movePromotion(move) != NoPiece);
}

// Checks the move against the position and plays it as a game move.
int playMove(Engine& engine, Move move) {
    if (!promotionFits(engine.board, move) || !isPseudoLegal(engine.board, move)) return 0;
    return engine.playGameMove(move);
}

// "Illegal move: " with the token's text: up to five characters, ending at
// the first blank or at the end of the text.
void reportIllegalMove(Engine& engine, const char* token) {
    char text[32] = "Illegal move: ";
    size_t length = std::strlen(text);
    for (int i = 0; i < 5 && token[i] != '\0' && token[i] != ' '; ++i) text[length++] = token[i];
    text[length] = '\0';
    logger.logWrite(LogError, "%s", text);
    engine.output->reportString(text);
}

}  // namespace

int applyMoveList(Engine& engine, const char* text) {
    const char* p = text;
    while (*p == ' ') ++p;
    while (*p != '\0') {
        const char* start = p;
        MoveToken token;
        bool readable = true;

        // Step 1: castling notation, or step 2: a square pair with an
        // optional promotion letter.
        if (*p == 'O') {
            const int length = readCastlingNotation(p, token);
            if (length == 0)
                readable = false;
            else
                p += length;
        } else if (!readSquares(p, token)) {
            readable = false;
        } else if (p[4] == '\0') {
            p += 4;
        } else if (p[4] == ' ') {
            p += 5;
        } else if ((token.promotion = promotionFromLetter(p[4])) != NoPiece) {
            // The character after the letter is passed over unread, but
            // never the end of the text.
            p += p[5] != '\0' ? 6 : 5;
        } else {
            readable = false;
        }

        // Step 3: blanks before the next token.
        while (*p == ' ') ++p;

        // Step 4: build and play the move; the rest of the list stays unread
        // after an illegal one.
        if (!readable || !playMove(engine, buildGuiMove(engine.board, token))) {
            reportIllegalMove(engine, start);
            return 0;
        }
    }
    return 1;
}

int applyMoveText(Engine& engine, const char* text) {
    MoveToken token;
    bool readable = true;
    if (text[0] == 'O') {
        readable = readCastlingNotation(text, token) != 0;
    } else if (!readSquares(text, token)) {
        readable = false;
    } else if (std::strlen(text) == 5) {
        token.promotion = promotionFromLetter(text[4]);
        readable = token.promotion != NoPiece;
    }

    if (!readable || !playMove(engine, buildGuiMove(engine.board, token))) {
        reportIllegalMove(engine, text);
        return 0;
    }
    return 1;
}
