// The per-side bodies of makeMove and unmakeMove. They live in a header so
// that a loop that knows the side to move at compile time (the perft
// recursion) can inline them; everyone else calls makeMove/unmakeMove, which
// pick the body by the side to move.
#pragma once

#include "board/board.h"
#include "board/move.h"

namespace makemove_detail {

// Destinations of king and rook for castling, by wing then colour.
constexpr int CastleKingTarget[2][2] = {{G8, G1}, {C8, C1}};
constexpr int CastleRookTarget[2][2] = {{F8, F1}, {D8, D1}};

// The captured pawn of an en-passant capture stands at to + this step,
// indexed by the colour making the move.
constexpr int EnPassantStep[2] = {8, -8};

inline void removePiece(Board& board, int colour, int type, int square) {
    const Bitboard bit = SquareBit[square];
    board.occupied ^= bit;
    board.colourBB[colour] ^= bit;
    board.pieceBB[colour][type] ^= bit;
}

inline void placePiece(Board& board, int colour, int type, int square) {
    const Bitboard bit = SquareBit[square];
    board.occupied |= bit;
    board.colourBB[colour] |= bit;
    board.pieceBB[colour][type] |= bit;
}

// The castling right a rook on `square` stands for, 0 if none.
inline int rookRight(const Board& board, int colour, int square) {
    if (square == board.castleRookSquare[KingSide][colour]) return castlingRight(colour, KingSide);
    if (square == board.castleRookSquare[QueenSide][colour]) return castlingRight(colour, QueenSide);
    return 0;
}

// Saves what unmake needs.
inline void saveUndo(const Board& board, Move move, UndoInfo& undo) {
    undo.key = board.key;
    undo.pawnKey = board.pawnKey;
    undo.move = move;
    undo.castlingRights = board.castlingRights;
    undo.epFile = board.epFile;
    undo.halfMoveClock = board.halfMoveClock;
}

// The half-move clock one ply later, held at its largest value.
inline std::uint8_t nextHalfMoveClock(std::uint8_t clock) {
    return static_cast<std::uint8_t>(clock + (clock < MaxHalfMoveClock));
}

// Puts back the fields unmake takes from the record.
inline void restoreUndo(Board& board, const UndoInfo& undo) {
    board.key = undo.key;
    board.pawnKey = undo.pawnKey;
    board.castlingRights = undo.castlingRights;
    board.epFile = undo.epFile;
    board.halfMoveClock = undo.halfMoveClock;
}

// Key after the rights changed from `before` to the board's current rights.
inline Key withCastlingRights(const Board& board, Key key, int before) {
    if (board.castlingRights != before) key ^= ZobristCastling[before] ^ ZobristCastling[board.castlingRights];
    return key;
}

// Castling moves, out of line (rare): defined in makemove.cpp for both sides.
template <int Us>
void makeCastle(Board& board, Move move, UndoInfo& undo);
template <int Us>
void unmakeCastle(Board& board, Move move, const UndoInfo& undo);

}  // namespace makemove_detail

// makeMove for a position with Us to move. Written per side so that colour
// indices are constants; the common quiet move takes no rare branch.
template <int Us>
inline void makeMoveAs(Board& board, Move move, UndoInfo& undo) {
    using namespace makemove_detail;
    constexpr int Them = flipColor(Us);
    if (isCastle(move)) {
        makeCastle<Us>(board, move, undo);
        return;
    }
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const int piece = movePiece(move);
    const int captured = moveCaptured(move);
    const Bitboard fromBit = SquareBit[from];
    const Bitboard toBit = SquareBit[to];

    // 1. Save what unmake needs.
    saveUndo(board, move, undo);

    // 2. Fifty-move counter.
    board.halfMoveClock = (piece == Pawn || captured) ? 0 : nextHalfMoveClock(board.halfMoveClock);

    // 3. The key is collected in a local and written once: side to move, the
    // mover leaving from, the old en-passant file going out.
    Key key = board.key ^ ZobristBlackToMove ^ ZobristPiece[piece][Us][from];
    if (board.epFile) key ^= ZobristEnPassant[board.epFile - 1];
    board.epFile = 0;

    // 4. Lift the mover.
    board.occupied ^= fromBit;
    board.colourBB[Us] ^= fromBit;
    board.pieceBB[Us][piece] ^= fromBit;
    board.squareType[from] = NoPiece;

    // 5. Pawn moves: pawn key, promotion sums, the en-passant file of a
    // double push.
    int placed = piece;
    if (piece == Pawn) {
        board.pawnKey ^= ZobristPiece[Pawn][Us][from];
        if (isPromotion(move)) {
            placed = movePromotion(move);
            board.materialSignature += MaterialSignatureUnit[Us][placed] - MaterialSignatureUnit[Us][Pawn];
            board.material[Us] += PieceValue[placed] - PieceValue[Pawn];
            board.colourPhase[Us] += PhaseWeight[placed];
            board.phase = board.colourPhase[Black] + board.colourPhase[White];
        } else {
            board.pawnKey ^= ZobristPiece[Pawn][Us][to];
            if (isDoublePush(move)) {
                board.epFile = static_cast<std::uint8_t>(fileOf(to) + 1);
                key ^= ZobristEnPassant[fileOf(to)];
            }
        }
    }

    // 6. The capture.
    if (captured) {
        int captureSquare = to;
        Bitboard captureBit = toBit;
        board.materialSignature -= MaterialSignatureUnit[Them][captured];
        board.material[Them] -= PieceValue[captured];
        board.colourPhase[Them] -= PhaseWeight[captured];
        if (isEnPassant(move)) {
            captureSquare = to + EnPassantStep[Us];
            captureBit = SquareBit[captureSquare];
            board.occupied ^= captureBit;
            board.squareType[captureSquare] = NoPiece;
        }
        board.colourBB[Them] ^= captureBit;
        board.pieceBB[Them][captured] ^= captureBit;
        key ^= ZobristPiece[captured][Them][captureSquare];
        if (captured == Pawn)
            board.pawnKey ^= ZobristPiece[Pawn][Them][captureSquare];
        else if (captured == Rook)
            board.castlingRights &= ~rookRight(board, Them, captureSquare);
        board.phase = board.colourPhase[Black] + board.colourPhase[White];
    }

    // 7. King and rook moves give up castling rights.
    if (piece == King) {
        board.castlingRights &= ~colourCastlingRights(Us);
        board.kingSquare[Us] = to;
    } else if (piece == Rook) {
        board.castlingRights &= ~rookRight(board, Us, from);
    }

    // 8. Put the piece down.
    board.occupied |= toBit;
    board.colourBB[Us] |= toBit;
    board.pieceBB[Us][placed] |= toBit;
    board.squareType[to] = static_cast<std::uint8_t>(placed);
    key ^= ZobristPiece[placed][Us][to];

    // 9. Castling rights in the key, then hand the move over.
    board.key = withCastlingRights(board, key, undo.castlingRights);
    board.sideToMove = Them;
    board.opponent = Us;
}

// unmakeMove of a move made by Us (the side not to move now).
template <int Us>
inline void unmakeMoveAs(Board& board, Move move, const UndoInfo& undo) {
    using namespace makemove_detail;
    constexpr int Them = flipColor(Us);
    if (isCastle(move)) {
        unmakeCastle<Us>(board, move, undo);
        return;
    }
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const int piece = movePiece(move);
    const int captured = moveCaptured(move);
    const int promotion = movePromotion(move);
    const int placed = promotion ? promotion : piece;
    const Bitboard fromBit = SquareBit[from];
    const Bitboard toBit = SquareBit[to];

    // 1. Sides back.
    board.opponent = Them;
    board.sideToMove = Us;

    // 2. Undo a promotion's sums.
    if (promotion) {
        board.materialSignature += MaterialSignatureUnit[Us][Pawn] - MaterialSignatureUnit[Us][promotion];
        board.material[Us] += PieceValue[Pawn] - PieceValue[promotion];
        board.colourPhase[Us] -= PhaseWeight[promotion];
        board.phase = board.colourPhase[Black] + board.colourPhase[White];
    }

    // 3. Lift the piece off its destination; after an ordinary capture the
    // square stays occupied by the captured piece put back below.
    board.pieceBB[Us][placed] ^= toBit;
    board.colourBB[Us] ^= toBit;
    if (!captured) {
        board.occupied ^= toBit;
        board.squareType[to] = NoPiece;
    } else {
        // 4. Give the captured piece back (beside the destination for en
        // passant, which leaves the destination empty).
        board.materialSignature += MaterialSignatureUnit[Them][captured];
        board.material[Them] += PieceValue[captured];
        board.colourPhase[Them] += PhaseWeight[captured];
        board.phase = board.colourPhase[Black] + board.colourPhase[White];
        int captureSquare = to;
        Bitboard captureBit = toBit;
        if (isEnPassant(move)) {
            board.occupied ^= toBit;
            board.squareType[to] = NoPiece;
            captureSquare = to + EnPassantStep[Us];
            captureBit = SquareBit[captureSquare];
            board.occupied |= captureBit;
        }
        board.colourBB[Them] |= captureBit;
        board.pieceBB[Them][captured] |= captureBit;
        board.squareType[captureSquare] = static_cast<std::uint8_t>(captured);
    }

    // 5. The mover back on its square.
    if (piece == King) board.kingSquare[Us] = from;
    board.occupied |= fromBit;
    board.colourBB[Us] |= fromBit;
    board.pieceBB[Us][piece] |= fromBit;
    board.squareType[from] = static_cast<std::uint8_t>(piece);

    // 6. Saved fields.
    restoreUndo(board, undo);
}
