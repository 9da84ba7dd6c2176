// makeMove / unmakeMove and the legality tests around them.
//
// Removing a piece XORs its bit out of occupied, its colour's bitboard and
// its piece bitboard; placing ORs it in. Castling removes the king, then
// moves the rook, then places the king, in exactly that order, which keeps
// the bitboards right in Chess960 when king and rook squares coincide or
// swap.
#include "board/makemove.h"

#include <cassert>

#include "board/movegen.h"

namespace {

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

}  // namespace

void makeMove(Board& board, Move move, UndoInfo& undo) {
    const int side = board.sideToMove;
    const int opp = board.opponent;
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const int piece = movePiece(move);
    const int captured = moveCaptured(move);

    // 1. Save what unmake needs.
    undo.key = board.key;
    undo.pawnKey = board.pawnKey;
    undo.move = move;
    undo.castlingRights = board.castlingRights;
    undo.epFile = board.epFile;
    undo.halfMoveClock = board.halfMoveClock;

    // 2. Fifty-move counter.
    board.halfMoveClock = (piece == Pawn || captured) ? 0 : board.halfMoveClock + 1;

    // 3. Where the mover lands (changed below for castling). The key is
    // collected in a local and written once; the side-to-move term flips here.
    int destination = to;
    Key key = board.key ^ ZobristBlackToMove;

    // 4. Lift the mover.
    removePiece(board, side, piece, from);
    key ^= ZobristPiece[piece][side][from];
    board.squareType[from] = NoPiece;

    // 5. The old en-passant file goes out of the key; 11. a double push sets
    // the new one.
    if (board.epFile) key ^= ZobristEnPassant[board.epFile - 1];
    board.epFile = 0;

    // 6. Pawn key: the pawn leaves from and, unless it promotes, reaches to.
    if (piece == Pawn) {
        board.pawnKey ^= ZobristPiece[Pawn][side][from];
        if (!isPromotion(move)) board.pawnKey ^= ZobristPiece[Pawn][side][to];
        if (isDoublePush(move)) {
            board.epFile = static_cast<std::uint8_t>(fileOf(to) + 1);
            key ^= ZobristEnPassant[fileOf(to)];
        }
    }

    // 7. The capture.
    if (captured) {
        int captureSquare = to;
        board.materialSignature -= MaterialSignatureUnit[opp][captured];
        board.material[opp] -= PieceValue[captured];
        board.colourPhase[opp] -= PhaseWeight[captured];
        if (isEnPassant(move)) {
            captureSquare = to + EnPassantStep[side];
            board.occupied ^= SquareBit[captureSquare];
            board.squareType[captureSquare] = NoPiece;
        }
        board.colourBB[opp] ^= SquareBit[captureSquare];
        board.pieceBB[opp][captured] ^= SquareBit[captureSquare];
        key ^= ZobristPiece[captured][opp][captureSquare];
        if (captured == Pawn) board.pawnKey ^= ZobristPiece[Pawn][opp][captureSquare];
        if (captured == Rook) board.castlingRights &= ~rookRight(board, opp, captureSquare);
        board.phase = board.colourPhase[Black] + board.colourPhase[White];
    }

    // 8. King and rook moves change castling rights; castling moves the rook.
    if (piece == King) {
        if (isCastle(move)) {
            const int wing = to > from ? KingSide : QueenSide;
            const int rookTarget = CastleRookTarget[wing][side];
            destination = CastleKingTarget[wing][side];
            removePiece(board, side, Rook, to);
            placePiece(board, side, Rook, rookTarget);
            key ^= ZobristPiece[Rook][side][rookTarget] ^ ZobristPiece[Rook][side][to];
            board.squareType[to] = NoPiece;
            board.squareType[rookTarget] = Rook;
        }
        board.castlingRights &= ~colourCastlingRights(side);
        board.kingSquare[side] = destination;
    } else if (piece == Rook) {
        board.castlingRights &= ~rookRight(board, side, from);
    }

    // 9. A promotion trades the pawn's sums for the new piece's.
    int placed = piece;
    if (isPromotion(move)) {
        placed = movePromotion(move);
        board.materialSignature += MaterialSignatureUnit[side][placed] - MaterialSignatureUnit[side][Pawn];
        board.material[side] += PieceValue[placed] - PieceValue[Pawn];
        board.colourPhase[side] += PhaseWeight[placed];
        board.phase = board.colourPhase[Black] + board.colourPhase[White];
    }

    // 10. Put the piece down.
    placePiece(board, side, placed, destination);
    key ^= ZobristPiece[placed][side][destination];
    board.squareType[destination] = static_cast<std::uint8_t>(placed);

    // 12. Castling rights in the key.
    if (board.castlingRights != undo.castlingRights)
        key ^= ZobristCastling[undo.castlingRights] ^ ZobristCastling[board.castlingRights];

    // 13. Hand the move over (phase changed only with a capture or promotion).
    board.key = key;
    board.sideToMove = opp;
    board.opponent = side;
    assert(board.isConsistent());
}

void unmakeMove(Board& board, Move move, const UndoInfo& undo) {
    const int side = board.opponent;
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const int piece = movePiece(move);
    const int captured = moveCaptured(move);
    const int promotion = movePromotion(move);
    const int placed = promotion ? promotion : piece;

    // 1. Sides back.
    board.opponent = board.sideToMove;
    board.sideToMove = side;

    // 2. Castling squares.
    const int wing = to > from ? KingSide : QueenSide;
    const int destination = isCastle(move) ? CastleKingTarget[wing][side] : to;

    // 3. Undo a promotion's sums.
    if (promotion) {
        board.materialSignature += MaterialSignatureUnit[side][Pawn] - MaterialSignatureUnit[side][promotion];
        board.material[side] += PieceValue[Pawn] - PieceValue[promotion];
        board.colourPhase[side] -= PhaseWeight[promotion];
    }

    // 4.-5. Lift the piece off its destination; after an ordinary capture the
    // square stays occupied by the captured piece put back below.
    board.pieceBB[side][placed] ^= SquareBit[destination];
    board.colourBB[side] ^= SquareBit[destination];
    if (!captured || isEnPassant(move)) {
        board.occupied ^= SquareBit[destination];
        board.squareType[destination] = NoPiece;
    }

    // 6. Give the captured piece back.
    if (captured) {
        const int opp = board.opponent;
        board.materialSignature += MaterialSignatureUnit[opp][captured];
        board.material[opp] += PieceValue[captured];
        board.colourPhase[opp] += PhaseWeight[captured];
        int captureSquare = to;
        if (isEnPassant(move)) {
            captureSquare = to + EnPassantStep[side];
            board.occupied |= SquareBit[captureSquare];
        }
        board.colourBB[opp] |= SquareBit[captureSquare];
        board.pieceBB[opp][captured] |= SquareBit[captureSquare];
        board.squareType[captureSquare] = static_cast<std::uint8_t>(captured);
    }

    // 7. King: the castling rook goes home, the king square goes back.
    if (piece == King) {
        if (isCastle(move)) {
            const int rookTarget = CastleRookTarget[wing][side];
            removePiece(board, side, Rook, rookTarget);
            placePiece(board, side, Rook, to);
            board.squareType[rookTarget] = NoPiece;
            board.squareType[to] = Rook;
        }
        board.kingSquare[side] = from;
    }

    // 8. The mover back on its square.
    placePiece(board, side, piece, from);
    board.squareType[from] = static_cast<std::uint8_t>(piece);

    // 9. Sums and saved fields.
    board.phase = board.colourPhase[Black] + board.colourPhase[White];
    board.key = undo.key;
    board.pawnKey = undo.pawnKey;
    board.castlingRights = undo.castlingRights;
    board.epFile = undo.epFile;
    board.halfMoveClock = undo.halfMoveClock;
    assert(board.isConsistent());
}

int isPseudoLegal(const Board& board, Move move) {
    const int side = board.sideToMove;
    const int opp = board.opponent;

    // 1. A piece of the moving type and colour on from; the unused bits clear.
    if (move == NullMove || (move >> 24) != 0) return 0;
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const int piece = movePiece(move);
    const int captured = moveCaptured(move);
    const int promotion = movePromotion(move);
    if (piece < Pawn || piece > King) return 0;
    if (!(board.pieceBB[side][piece] & SquareBit[from])) return 0;

    // 2. The destination holds what the move says it captures.
    if (captured && !isEnPassant(move)) {
        if (captured == King || captured > King) return 0;
        if (!(board.pieceBB[opp][captured] & SquareBit[to])) return 0;
    } else if (!isCastle(move) && (board.occupied & SquareBit[to])) {
        return 0;
    }

    // 3. The piece can make that move.
    switch (piece) {
        case Pawn: {
            const int forward = side == White ? 8 : -8;
            if (isCastle(move)) return 0;
            if (promotion) {
                if (promotion < Knight || promotion > Queen) return 0;
                if (rankOf(to) != (side == White ? 7 : 0)) return 0;
            }
            if (isEnPassant(move)) {
                if (captured != Pawn || promotion || isDoublePush(move)) return 0;
                if (board.epFile != fileOf(to) + 1) return 0;
                if (rankOf(to) != (side == White ? 5 : 2)) return 0;
                if (!(board.pieceBB[opp][Pawn] & SquareBit[to - forward])) return 0;
                return (PawnAttacks[side][from] & SquareBit[to]) ? 1 : 0;
            }
            if (isDoublePush(move)) {
                if (captured || promotion) return 0;
                if (from != to - 2 * forward) return 0;
                if (rankOf(from) != (side == White ? 1 : 6)) return 0;
                return (board.occupied & SquareBit[to - forward]) ? 0 : 1;
            }
            if (!captured) return from == to - forward ? 1 : 0;
            return (PawnAttacks[side][from] & SquareBit[to]) ? 1 : 0;
        }
        case Knight:
        case Bishop:
        case Rook:
        case Queen: {
            if (promotion || (move & (CastleFlag | DoublePushFlag | EnPassantFlag))) return 0;
            Bitboard attacks;
            if (piece == Knight) attacks = KnightAttacks[from];
            else if (piece == Bishop) attacks = bishopAttacks(from, board.occupied);
            else if (piece == Rook) attacks = rookAttacks(from, board.occupied);
            else attacks = queenAttacks(from, board.occupied);
            return (attacks & SquareBit[to]) ? 1 : 0;
        }
        case King: {
            if (promotion || (move & (DoublePushFlag | EnPassantFlag))) return 0;
            if (!isCastle(move)) return (KingAttacks[from] & SquareBit[to]) ? 1 : 0;
            if (captured || from != board.castleKingSquare[side]) return 0;
            // The same test as castling generation, for the wing of the rook.
            int wing;
            if (to == board.castleRookSquare[KingSide][side]) wing = KingSide;
            else if (to == board.castleRookSquare[QueenSide][side]) wing = QueenSide;
            else return 0;
            if (!(board.castlingRights & castlingRight(side, wing))) return 0;
            if (!(board.pieceBB[side][Rook] & SquareBit[to])) return 0;
            if (board.occupied & board.castleEmptyMask[wing][side]) return 0;
            const int target = wing == KingSide ? (side == White ? G1 : G8) : (side == White ? C1 : C8);
            for (Bitboard path = Between[from][target] | SquareBit[from] | SquareBit[target]; path;)
                if (isSquareAttacked(board, popLowestBit(path), opp)) return 0;
            return 1;
        }
        default:
            return 0;
    }
}

int generateLegalMoves(Board& board, MoveEntry* entries, bool inCheck) {
    MoveList scratch;
    scratch.count = generateMoves(board, scratch.moves, inCheck);
    int written = 0;
    for (int i = 0; i < scratch.count; ++i) {
        const Move move = scratch.moves[i].move;
        UndoInfo undo;
        makeMove(board, move, undo);
        const bool illegal = leftKingAttacked(board);
        unmakeMove(board, move, undo);
        if (!illegal) entries[written++].move = move;
    }
    return written;
}

int countLegalMoves(Board& board) {
    MoveEntry scratch[MaxMoves];
    const int count = generateMoves(board, scratch, isInCheck(board));
    int legal = 0;
    for (int i = 0; i < count; ++i) {
        UndoInfo undo;
        makeMove(board, scratch[i].move, undo);
        legal += leftKingAttacked(board) ? 0 : 1;
        unmakeMove(board, scratch[i].move, undo);
    }
    return legal;
}
