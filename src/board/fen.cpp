// FEN reading and writing, and the board diagram.
#include "board/fen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "log/logger.h"

namespace {

constexpr char WhiteLetters[] = "PNBRQK";
constexpr char BlackLetters[] = "pnbrqk";
constexpr char PieceLetters[2][8] = {{' ', 'p', 'n', 'b', 'r', 'q', 'k', ' '},
                                     {' ', 'P', 'N', 'B', 'R', 'Q', 'K', ' '}};

// Signed piece code of a FEN letter, 0 if it is not one.
int pieceCode(char c) {
    if (c == '\0') return 0;
    if (const char* p = std::strchr(WhiteLetters, c)) return static_cast<int>(p - WhiteLetters) + 1;
    if (const char* p = std::strchr(BlackLetters, c)) return -(static_cast<int>(p - BlackLetters) + 1);
    return 0;
}

// The end of the text: the terminating zero or a line end / control
// character (EPD and protocol lines may carry them).
bool atEnd(char c) { return static_cast<unsigned char>(c) < 32 && c != '\t'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether one side's men could stand on the board after some game: at most
// 16 of them, at most 8 pawns, none on the first or last rank, and no more
// pieces beyond the starting set (one queen, two rooks, two bishops, two
// knights) than pawns gone to promote them. Anything else is refused: no game
// leads there, and with enough extra queens a side has more moves than a move
// list holds. Kings are not required; a second king is one more man.
bool possibleMaterial(const int codes[64], int colour) {
    constexpr int StartCount[7] = {0, 8, 2, 2, 2, 1, 1};
    int count[7] = {};
    for (int square = 0; square < 64; ++square) {
        const int code = colour == White ? codes[square] : -codes[square];
        if (code <= 0) continue;
        ++count[code];
        if (code == Pawn && (rankOf(square) == 0 || rankOf(square) == 7)) return false;
    }
    int men = 0;
    int promoted = 0;
    for (int type = Pawn; type <= King; ++type) {
        men += count[type];
        if (type != Pawn && type != King && count[type] > StartCount[type])
            promoted += count[type] - StartCount[type];
    }
    return men <= 16 && count[Pawn] <= 8 && promoted <= 8 - count[Pawn];
}

// A whole decimal number at p, held at `limit` however many digits follow;
// p is moved past all of them.
int readCount(const char*& p, int limit) {
    int value = 0;
    for (; isDigit(*p); ++p) value = std::min(limit, value * 10 + (*p - '0'));
    return value;
}

// Everything read from the text before the board is touched.
struct FenFields {
    int codes[64] = {};
    int sideToMove = White;
    // The castling field's letters in the order read, resolved against the
    // pieces once they stand on the board.
    char castling[4] = {};
    int castlingLetters = 0;
    int epFile = 0;
    int halfMoveClock = 0;
};

// Parses and validates the whole text. Returns false on any error.
bool parseFen(const char* text, FenFields& fields) {
    // 1. Placement, rank 8 first, file a first. Nothing is written outside
    // the 64 squares: a rank that describes more than 8 squares, or a ninth
    // rank, is an error.
    int rank = 7;
    int file = 0;
    const char* p = text;
    for (;; ++p) {
        const char c = *p;
        if (rank == 0 && file == 8) {
            // All 64 squares described: the very next character ends the placement.
            if (c != ' ') return false;
            break;
        }
        if (c == ' ') break;
        if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return false;
        } else if (c == '/') {
            if (rank == 0) return false;
            --rank;
            file = 0;
        } else if (const int code = pieceCode(c)) {
            if (file >= 8) return false;
            fields.codes[makeSquare(file, rank)] = code;
            ++file;
        } else {
            return false;
        }
    }
    ++p;  // the space
    if (!possibleMaterial(fields.codes, White) || !possibleMaterial(fields.codes, Black)) return false;

    // 2. Side to move.
    if (*p == 'w')
        fields.sideToMove = White;
    else if (*p == 'b')
        fields.sideToMove = Black;
    else
        return false;
    ++p;

    // 3. Castling field: K, Q, k, q (the outermost rook on that side of the
    // king) or rook files, A-H for white and a-h for black.
    if (*p != ' ') return true;
    ++p;
    if (*p == '-') {
        ++p;
    } else {
        for (; fields.castlingLetters < 4 && *p != ' ' && !atEnd(*p); ++p) {
            const char c = *p;
            const bool known =
                c == 'K' || c == 'Q' || c == 'k' || c == 'q' || (c >= 'A' && c <= 'H') || (c >= 'a' && c <= 'h');
            if (!known) return false;
            fields.castling[fields.castlingLetters++] = c;
        }
    }

    // 4. En-passant field: the target square must be on the rank the side to
    // move would capture onto.
    if (*p != ' ') return true;
    ++p;
    if (atEnd(*p)) return true;
    if (*p == '-') {
        ++p;
    } else {
        if (*p < 'a' || *p > 'h') return false;
        if (p[1] != (fields.sideToMove == White ? '6' : '3')) return false;
        fields.epFile = *p - 'a' + 1;
        p += 2;
    }

    // 5. Half-move clock: "-" or a number, held at the largest value the
    // board stores (any clock of 100 or more is already a fifty-move draw).
    if (*p != ' ') return true;
    ++p;
    if (*p == '-')
        ++p;
    else
        fields.halfMoveClock = readCount(p, MaxHalfMoveClock);
    // 6. The full-move number has no effect and is not read.
    return true;
}

// The outermost rook of the colour on its first rank on the given side of
// its king, NoSquare if there is none.
int outermostRook(const Board& board, int colour, int wing, int kingSquare) {
    const int firstRank = colour == White ? 0 : 7;
    const int step = wing == KingSide ? 1 : -1;
    int rookSquare = NoSquare;
    for (int file = fileOf(kingSquare) + step; file >= 0 && file < 8; file += step) {
        const int square = makeSquare(file, firstRank);
        if (board.pieceBB[colour][Rook] & SquareBit[square]) rookSquare = square;
    }
    return rookSquare;
}

// Grants the right one letter of the castling field stands for, with its
// rook and the squares that must be empty. A letter is passed over when the
// king is not on its first rank or no rook of its colour stands where the
// letter points; a later letter for the same wing replaces an earlier one.
void grantCastling(Board& board, char letter) {
    const int colour = letter >= 'A' && letter <= 'Z' ? White : Black;
    const char lower = colour == White ? static_cast<char>(letter - 'A' + 'a') : letter;
    const int kingSquare = board.kingSquare[colour];
    const int firstRank = colour == White ? 0 : 7;
    if (kingSquare == NoSquare || rankOf(kingSquare) != firstRank) return;
    int wing;
    int rookSquare;
    if (lower == 'k' || lower == 'q') {
        wing = lower == 'k' ? KingSide : QueenSide;
        rookSquare = outermostRook(board, colour, wing, kingSquare);
    } else {
        const int file = lower - 'a';
        if (file == fileOf(kingSquare)) return;
        wing = file > fileOf(kingSquare) ? KingSide : QueenSide;
        rookSquare = makeSquare(file, firstRank);
        if (!(board.pieceBB[colour][Rook] & SquareBit[rookSquare])) rookSquare = NoSquare;
    }
    if (rookSquare == NoSquare) return;
    board.castlingRights = static_cast<std::uint8_t>(board.castlingRights | castlingRight(colour, wing));
    board.castleRookSquare[wing][colour] = rookSquare;
    const int kingTarget = makeSquare(wing == KingSide ? 6 : 2, firstRank);
    const int rookTarget = makeSquare(wing == KingSide ? 5 : 3, firstRank);
    const Bitboard kingPath = Between[kingSquare][kingTarget] | SquareBit[kingSquare] | SquareBit[kingTarget];
    const Bitboard rookPath = Between[rookSquare][rookTarget] | SquareBit[rookSquare] | SquareBit[rookTarget];
    board.castleEmptyMask[wing][colour] = (kingPath | rookPath) & ~SquareBit[kingSquare] & ~SquareBit[rookSquare];
}

// Rebuilds the whole board from accepted fields.
void setBoard(Board& board, const FenFields& fields) {
    board.occupied = 0;
    std::memset(board.colourBB, 0, sizeof board.colourBB);
    std::memset(board.pieceBB, 0, sizeof board.pieceBB);
    std::memset(board.squareType, 0, sizeof board.squareType);
    board.material[Black] = board.material[White] = 0;
    board.colourPhase[Black] = board.colourPhase[White] = 0;
    board.materialSignature = 0;
    board.kingSquare[Black] = board.kingSquare[White] = NoSquare;
    for (int square = 0; square < 64; ++square) {
        const int code = fields.codes[square];
        if (!code) continue;
        const int colour = code > 0 ? White : Black;
        const int type = code > 0 ? code : -code;
        const Bitboard bit = SquareBit[square];
        board.occupied |= bit;
        board.colourBB[colour] |= bit;
        board.pieceBB[colour][type] |= bit;
        board.squareType[square] = static_cast<std::uint8_t>(type);
        board.material[colour] += PieceValue[type];
        board.colourPhase[colour] += PhaseWeight[type];
        board.materialSignature += MaterialSignatureUnit[colour][type];
        if (type == King) board.kingSquare[colour] = square;  // the higher one wins
    }
    board.epFile = static_cast<std::uint8_t>(fields.epFile);
    board.halfMoveClock = static_cast<std::uint8_t>(fields.halfMoveClock);
    board.sideToMove = fields.sideToMove;
    board.opponent = flipColor(fields.sideToMove);
    board.phase = board.colourPhase[Black] + board.colourPhase[White];

    board.castlingRights = 0;
    board.castleRookSquare[KingSide][Black] = H8;
    board.castleRookSquare[KingSide][White] = H1;
    board.castleRookSquare[QueenSide][Black] = A8;
    board.castleRookSquare[QueenSide][White] = A1;
    std::memset(board.castleEmptyMask, 0, sizeof board.castleEmptyMask);
    for (int i = 0; i < fields.castlingLetters; ++i) grantCastling(board, fields.castling[i]);
    board.castleKingSquare[White] =
        (board.castlingRights & colourCastlingRights(White)) ? board.kingSquare[White] : E1;
    board.castleKingSquare[Black] =
        (board.castlingRights & colourCastlingRights(Black)) ? board.kingSquare[Black] : E8;

    board.key = computeKey(board);
    board.pawnKey = computePawnKey(board);
}

}  // namespace

int setBoardFromFen(Board& board, const char* fen) {
    FenFields fields;
    if (fen == nullptr || !parseFen(fen, fields)) {
        logger.logWrite(LogError, "Invalid FEN string : '%s'", fen ? fen : "");
        return 0;
    }
    setBoard(board, fields);
    return 1;
}

void boardToFen(const Board& board, int moveCount, char* buffer) {
    char* out = buffer;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int square = makeSquare(file, rank);
            const int type = board.squareType[square];
            if (!type) {
                ++empty;
                continue;
            }
            if (empty) *out++ = static_cast<char>('0' + empty);
            empty = 0;
            *out++ = PieceLetters[board.colourOn(square)][type];
        }
        if (empty) *out++ = static_cast<char>('0' + empty);
        if (rank) *out++ = '/';
    }
    *out++ = ' ';
    *out++ = board.sideToMove == White ? 'w' : 'b';
    *out++ = ' ';
    if (!(board.castlingRights & 15)) *out++ = '-';
    for (const int colour : {White, Black}) {
        for (const int wing : {KingSide, QueenSide}) {
            if (!(board.castlingRights & castlingRight(colour, wing))) continue;
            const int rookSquare = board.castleRookSquare[wing][colour];
            // K/Q/k/q name the outermost rook; any other rook is named by its file.
            char letter;
            if (rookSquare == outermostRook(board, colour, wing, board.castleKingSquare[colour]))
                letter = wing == KingSide ? 'k' : 'q';
            else
                letter = static_cast<char>('a' + fileOf(rookSquare));
            *out++ = colour == White ? static_cast<char>(letter - 'a' + 'A') : letter;
        }
    }
    *out++ = ' ';
    if (board.epFile) {
        *out++ = static_cast<char>('a' + ((board.epFile - 1) & 7));
        *out++ = board.sideToMove == White ? '6' : '3';
    } else {
        *out++ = '-';
    }
    const std::size_t used = static_cast<std::size_t>(out - buffer);
    std::snprintf(out, FenBufferSize - used, " %d %d", board.halfMoveClock, moveCount);
}

void printBoard(const Board& board) {
    static const char Separator[] = "|---|---|---|---|---|---|---|---|";
    std::printf("%s\n", Separator);
    for (int rank = 7; rank >= 0; --rank) {
        char line[40];
        char* out = line;
        *out++ = '|';
        for (int file = 0; file < 8; ++file) {
            const int square = makeSquare(file, rank);
            const int type = board.squareType[square];
            *out++ = ' ';
            *out++ = type ? PieceLetters[board.colourOn(square)][type] : ' ';
            *out++ = ' ';
            *out++ = '|';
        }
        *out = '\0';
        std::printf("%s\n%s\n", line, Separator);
    }
    std::printf("%s\n", board.sideToMove == White ? "White to play" : "Black to play");
}
