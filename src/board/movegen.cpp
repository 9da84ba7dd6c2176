// Pseudo-legal move generation. The generators are written once for each
// side to move (template parameter Us) so that pawn directions and ranks are
// compile-time constants.
#include "board/movegen.h"

namespace {

constexpr Bitboard FileA = 0x0101010101010101ull;
constexpr Bitboard FileH = FileA << 7;
constexpr Bitboard Rank1 = 0xffull;
constexpr Bitboard Rank2 = Rank1 << 8;
constexpr Bitboard Rank7 = Rank1 << 48;

// Pawn geometry of one side.
template <int Us>
struct PawnGeometry {
    static constexpr int Forward = Us == White ? 8 : -8;
    // The seven-step diagonal (white +7 towards a, black -7 towards h) and
    // the nine-step one (white +9 towards h, black -9 towards a).
    static constexpr int SevenStep = Us == White ? 7 : -7;
    static constexpr int NineStep = Us == White ? 9 : -9;
    // Pawns that would wrap around the edge on each diagonal.
    static constexpr Bitboard SevenStepWrap = Us == White ? FileA : FileH;
    static constexpr Bitboard NineStepWrap = Us == White ? FileH : FileA;
    static constexpr Bitboard PrePromotionRank = Us == White ? Rank7 : Rank2;
    static constexpr Bitboard DoublePushRank = Us == White ? Rank2 : Rank7;
    // Square of the en-passant target and of the pawn that just double-stepped.
    static constexpr int EpTargetRankBase = Us == White ? 40 : 16;
    static constexpr int EpVictimRankBase = Us == White ? 32 : 24;

    static constexpr Bitboard shift(Bitboard b, int step) { return step > 0 ? b << step : b >> -step; }
};

inline MoveEntry* emit(MoveEntry* out, Move move) {
    out->move = move;
    return out + 1;
}

inline MoveEntry* emitPromotions(MoveEntry* out, int from, int to, int captured) {
    out[0].move = buildMove(from, to, Pawn, captured, Queen);
    out[1].move = buildMove(from, to, Pawn, captured, Rook);
    out[2].move = buildMove(from, to, Pawn, captured, Knight);
    out[3].move = buildMove(from, to, Pawn, captured, Bishop);
    return out + 4;
}

// Moves of every piece of one type to `targets` ANDed with its attack set.
template <int Type>
inline MoveEntry* pieceMoves(const Board& board, int us, Bitboard targets, MoveEntry* out) {
    for (Bitboard pieces = board.pieceBB[us][Type]; pieces;) {
        const int from = popLowestBit(pieces);
        Bitboard attacks;
        if constexpr (Type == Knight) attacks = KnightAttacks[from];
        else if constexpr (Type == Bishop) attacks = bishopAttacks(from, board.occupied);
        else if constexpr (Type == Rook) attacks = rookAttacks(from, board.occupied);
        else attacks = queenAttacks(from, board.occupied);
        for (Bitboard b = attacks & targets; b;) {
            const int to = popLowestBit(b);
            out = emit(out, buildMove(from, to, Type, board.squareType[to]));
        }
    }
    return out;
}

inline MoveEntry* kingMoves(const Board& board, int us, Bitboard targets, MoveEntry* out) {
    const int from = board.kingSquare[us];
    for (Bitboard b = KingAttacks[from] & targets; b;) {
        const int to = popLowestBit(b);
        out = emit(out, buildMove(from, to, King, board.squareType[to]));
    }
    return out;
}

// Pawn captures along one diagonal onto `targets`, excluding or restricted to
// the pre-promotion rank.
template <int Us, int Step, bool Promoting>
inline MoveEntry* pawnCaptures(const Board& board, Bitboard targets, MoveEntry* out) {
    using G = PawnGeometry<Us>;
    constexpr Bitboard wrap = Step == G::SevenStep ? G::SevenStepWrap : G::NineStepWrap;
    Bitboard pawns = board.pieceBB[Us][Pawn] & ~wrap;
    pawns = Promoting ? pawns & G::PrePromotionRank : pawns & ~G::PrePromotionRank;
    for (Bitboard b = G::shift(pawns, Step) & targets; b;) {
        const int to = popLowestBit(b);
        if constexpr (Promoting) out = emitPromotions(out, to - Step, to, board.squareType[to]);
        else out = emit(out, buildMove(to - Step, to, Pawn, board.squareType[to]));
    }
    return out;
}

// En-passant captures, when the en-passant file is set and the pawn that made
// the double step is really there (and the target square is empty).
template <int Us>
inline MoveEntry* enPassantCaptures(const Board& board, MoveEntry* out) {
    using G = PawnGeometry<Us>;
    const int target = G::EpTargetRankBase + board.epFile - 1;
    const int victim = G::EpVictimRankBase + board.epFile - 1;
    if (!(board.pieceBB[flipColor(Us)][Pawn] & SquareBit[victim]) || (board.occupied & SquareBit[target]))
        return out;
    for (Bitboard b = PawnAttacks[flipColor(Us)][target] & board.pieceBB[Us][Pawn]; b;)
        out = emit(out, buildEnPassant(popLowestBit(b), target));
    return out;
}

// Non-capturing promotions onto `targets`.
template <int Us>
inline MoveEntry* pushPromotions(const Board& board, Bitboard targets, MoveEntry* out) {
    using G = PawnGeometry<Us>;
    const Bitboard pawns = board.pieceBB[Us][Pawn] & G::PrePromotionRank;
    for (Bitboard b = G::shift(pawns, G::Forward) & ~board.occupied & targets; b;) {
        const int to = popLowestBit(b);
        out = emitPromotions(out, to - G::Forward, to, NoPiece);
    }
    return out;
}

// Single and double pushes (no promotions) onto `targets`.
template <int Us>
inline MoveEntry* pawnPushes(const Board& board, Bitboard targets, MoveEntry* out) {
    using G = PawnGeometry<Us>;
    const Bitboard empty = ~board.occupied;
    const Bitboard pawns = board.pieceBB[Us][Pawn];
    for (Bitboard b = G::shift(pawns & ~G::PrePromotionRank, G::Forward) & empty & targets; b;) {
        const int to = popLowestBit(b);
        out = emit(out, buildMove(to - G::Forward, to, Pawn));
    }
    const Bitboard oneStep = G::shift(pawns & G::DoublePushRank, G::Forward) & empty;
    for (Bitboard b = G::shift(oneStep, G::Forward) & empty & targets; b;) {
        const int to = popLowestBit(b);
        out = emit(out, buildDoublePush(to - 2 * G::Forward, to));
    }
    return out;
}

// Whether `square` is attacked by colour `by` with the given occupancy.
inline bool attackedWith(const Board& board, int square, int by, Bitboard occupancy) {
    const Bitboard* pieces = board.pieceBB[by];
    return (PawnAttacks[flipColor(by)][square] & pieces[Pawn]) || (KnightAttacks[square] & pieces[Knight]) ||
           (bishopAttacks(square, occupancy) & (pieces[Bishop] | pieces[Queen])) ||
           (rookAttacks(square, occupancy) & (pieces[Rook] | pieces[Queen])) ||
           (KingAttacks[square] & pieces[King]);
}

template <int Us>
int captures(const Board& board, MoveEntry* entries) {
    using G = PawnGeometry<Us>;
    constexpr int Them = flipColor(Us);
    // A king is never a capture target: in a legal position it cannot be,
    // and in a broken one capturing it would leave a dangling king square.
    const Bitboard enemy = board.colourBB[Them] & ~board.pieceBB[Them][King];
    MoveEntry* out = entries;
    out = pieceMoves<Knight>(board, Us, enemy, out);
    out = pieceMoves<Bishop>(board, Us, enemy, out);
    out = pieceMoves<Rook>(board, Us, enemy, out);
    out = pieceMoves<Queen>(board, Us, enemy, out);
    out = kingMoves(board, Us, enemy, out);
    out = pawnCaptures<Us, G::SevenStep, false>(board, enemy, out);
    out = pawnCaptures<Us, G::NineStep, false>(board, enemy, out);
    if (board.epFile) out = enPassantCaptures<Us>(board, out);
    out = pawnCaptures<Us, G::SevenStep, true>(board, enemy, out);
    out = pawnCaptures<Us, G::NineStep, true>(board, enemy, out);
    out = pushPromotions<Us>(board, ~0ull, out);
    return static_cast<int>(out - entries);
}

template <int Us>
MoveEntry* castlings(const Board& board, MoveEntry* out) {
    constexpr int Them = flipColor(Us);
    constexpr int KingTarget[2] = {Us == White ? G1 : G8, Us == White ? C1 : C8};
    for (int wing = KingSide; wing <= QueenSide; ++wing) {
        if (!(board.castlingRights & castlingRight(Us, wing))) continue;
        if (board.occupied & board.castleEmptyMask[wing][Us]) continue;
        const int from = board.castleKingSquare[Us];
        const int target = KingTarget[wing];
        Bitboard path = Between[from][target] | SquareBit[from] | SquareBit[target];
        bool safe = true;
        while (path && safe) safe = !isSquareAttacked(board, popLowestBit(path), Them);
        if (safe) out = emit(out, buildCastle(from, board.castleRookSquare[wing][Us]));
    }
    return out;
}

template <int Us>
int quiets(const Board& board, MoveEntry* entries) {
    const Bitboard empty = ~board.occupied;
    MoveEntry* out = entries;
    if (board.castlingRights & colourCastlingRights(Us)) out = castlings<Us>(board, out);
    out = pieceMoves<Knight>(board, Us, empty, out);
    out = pieceMoves<Bishop>(board, Us, empty, out);
    out = pieceMoves<Rook>(board, Us, empty, out);
    out = pieceMoves<Queen>(board, Us, empty, out);
    out = kingMoves(board, Us, empty, out);
    out = pawnPushes<Us>(board, ~0ull, out);
    return static_cast<int>(out - entries);
}

template <int Us>
int evasions(const Board& board, MoveEntry* entries) {
    using G = PawnGeometry<Us>;
    constexpr int Them = flipColor(Us);
    const Bitboard* enemy = board.pieceBB[Them];
    const int kingSquare = board.kingSquare[Us];
    MoveEntry* out = entries;

    // 1. The checkers.
    const Bitboard checkers = (PawnAttacks[Us][kingSquare] & enemy[Pawn]) |
                              (KnightAttacks[kingSquare] & enemy[Knight]) |
                              (bishopAttacks(kingSquare, board.occupied) & (enemy[Bishop] | enemy[Queen])) |
                              (rookAttacks(kingSquare, board.occupied) & (enemy[Rook] | enemy[Queen]));

    // 2. King moves to squares not attacked once the king has left its square,
    // so that it cannot step back along the line of a checking slider.
    const Bitboard withoutKing = board.occupied ^ SquareBit[kingSquare];
    for (Bitboard b = KingAttacks[kingSquare] & ~board.colourBB[Us] & ~enemy[King]; b;) {
        const int to = popLowestBit(b);
        if (!attackedWith(board, to, Them, withoutKing))
            out = emit(out, buildMove(kingSquare, to, King, board.squareType[to]));
    }

    // 3. Against a double check only the king can move.
    if (countBits(checkers) != 1) return static_cast<int>(out - entries);

    // 4. Capture the checker or block its line.
    const int checker = lowestBit(checkers);
    const Bitboard blocks = Between[kingSquare][checker];
    const Bitboard targets = (checkers | blocks) & ~board.colourBB[Us];
    out = pieceMoves<Knight>(board, Us, targets, out);
    out = pieceMoves<Bishop>(board, Us, targets, out);
    out = pieceMoves<Rook>(board, Us, targets, out);
    out = pieceMoves<Queen>(board, Us, targets, out);

    // 5. Pawn captures of the checker.
    out = pawnCaptures<Us, G::SevenStep, false>(board, checkers, out);
    out = pawnCaptures<Us, G::NineStep, false>(board, checkers, out);

    // 6. En passant when the checker is the pawn that has just double-stepped.
    if (board.epFile && checker == G::EpVictimRankBase + board.epFile - 1)
        out = enPassantCaptures<Us>(board, out);

    // 7. Capturing promotions onto the checker.
    out = pawnCaptures<Us, G::SevenStep, true>(board, checkers, out);
    out = pawnCaptures<Us, G::NineStep, true>(board, checkers, out);

    // 8. Pushes and promotions onto the blocking squares.
    out = pawnPushes<Us>(board, blocks, out);
    out = pushPromotions<Us>(board, blocks, out);
    return static_cast<int>(out - entries);
}

}  // namespace

int generateCaptures(const Board& board, MoveEntry* entries) {
    return board.sideToMove == White ? captures<White>(board, entries) : captures<Black>(board, entries);
}

int generateQuiets(const Board& board, MoveEntry* entries) {
    return board.sideToMove == White ? quiets<White>(board, entries) : quiets<Black>(board, entries);
}

int generateEvasions(const Board& board, MoveEntry* entries) {
    return board.sideToMove == White ? evasions<White>(board, entries) : evasions<Black>(board, entries);
}

int generateMoves(const Board& board, MoveEntry* entries, bool inCheck) {
    if (inCheck) return generateEvasions(board, entries);
    const int count = generateCaptures(board, entries);
    return count + generateQuiets(board, entries + count);
}
