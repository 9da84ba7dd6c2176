// Pseudo-legal move generation. The generators are written once for each
// side to move (template parameter Us) so that pawn directions and ranks are
// compile-time constants, and once for each kind of Room (below) so that the
// usual position pays nothing for the capacity check.
#include "board/movegen.h"

#include <cassert>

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

// The room left in the caller's entries. AmpleRoom is used when the pieces
// cannot give more moves than the caller has room for, and never checks;
// BoundedRoom checks every entry and drops the moves that do not fit.
struct AmpleRoom {
    static constexpr bool full(const MoveEntry*) { return false; }
};

struct BoundedRoom {
    const MoveEntry* end;
    bool full(const MoveEntry* out) const {
        // Only a board that no game can reach fills a list.
        assert(out < end && "move list full");
        return out >= end;
    }
};

template <class Room>
inline MoveEntry* emit(MoveEntry* out, Room room, Move move) {
    if (room.full(out)) return out;
    out->move = move;
    return out + 1;
}

template <class Room>
inline MoveEntry* emitPromotions(MoveEntry* out, Room room, int from, int to, int captured) {
    out = emit(out, room, buildMove(from, to, Pawn, captured, Queen));
    out = emit(out, room, buildMove(from, to, Pawn, captured, Rook));
    out = emit(out, room, buildMove(from, to, Pawn, captured, Knight));
    return emit(out, room, buildMove(from, to, Pawn, captured, Bishop));
}

// The most moves the side's men can give on any board, whatever the other
// men: a queen reaches at most 27 squares, a rook 14, a bishop 13, a knight
// or the king 8, and a pawn 12 (three promotion squares, four pieces each);
// 2 castlings. The usual position stays far below a move list's MaxMoves.
inline int mostMoves(const Board& board, int us) {
    const Bitboard* pieces = board.pieceBB[us];
    return 27 * countBits(pieces[Queen]) + 14 * countBits(pieces[Rook]) + 13 * countBits(pieces[Bishop]) +
           8 * countBits(pieces[Knight]) + 12 * countBits(pieces[Pawn]) + 8 + 2;
}

// Moves of every piece of one type to `targets` ANDed with its attack set.
template <int Type, class Room>
inline MoveEntry* pieceMoves(const Board& board, int us, Bitboard targets, MoveEntry* out, Room room) {
    for (Bitboard pieces = board.pieceBB[us][Type]; pieces;) {
        const int from = popLowestBit(pieces);
        Bitboard attacks;
        if constexpr (Type == Knight)
            attacks = KnightAttacks[from];
        else if constexpr (Type == Bishop)
            attacks = bishopAttacks(from, board.occupied);
        else if constexpr (Type == Rook)
            attacks = rookAttacks(from, board.occupied);
        else
            attacks = queenAttacks(from, board.occupied);
        for (Bitboard b = attacks & targets; b;) {
            const int to = popLowestBit(b);
            out = emit(out, room, buildMove(from, to, Type, board.squareType[to]));
        }
    }
    return out;
}

template <class Room>
inline MoveEntry* kingMoves(const Board& board, int us, Bitboard targets, MoveEntry* out, Room room) {
    const int from = board.kingSquare[us];
    for (Bitboard b = KingAttacks[from] & targets; b;) {
        const int to = popLowestBit(b);
        out = emit(out, room, buildMove(from, to, King, board.squareType[to]));
    }
    return out;
}

// Pawn captures along one diagonal onto `targets`, excluding or restricted to
// the pre-promotion rank.
template <int Us, int Step, bool Promoting, class Room>
inline MoveEntry* pawnCaptures(const Board& board, Bitboard targets, MoveEntry* out, Room room) {
    using G = PawnGeometry<Us>;
    constexpr Bitboard wrap = Step == G::SevenStep ? G::SevenStepWrap : G::NineStepWrap;
    Bitboard pawns = board.pieceBB[Us][Pawn] & ~wrap;
    pawns = Promoting ? pawns & G::PrePromotionRank : pawns & ~G::PrePromotionRank;
    for (Bitboard b = G::shift(pawns, Step) & targets; b;) {
        const int to = popLowestBit(b);
        if constexpr (Promoting)
            out = emitPromotions(out, room, to - Step, to, board.squareType[to]);
        else
            out = emit(out, room, buildMove(to - Step, to, Pawn, board.squareType[to]));
    }
    return out;
}

// En-passant captures, when the en-passant file is set and the pawn that made
// the double step is really there (and the target square is empty).
template <int Us, class Room>
inline MoveEntry* enPassantCaptures(const Board& board, MoveEntry* out, Room room) {
    using G = PawnGeometry<Us>;
    const int target = G::EpTargetRankBase + board.epFile - 1;
    const int victim = G::EpVictimRankBase + board.epFile - 1;
    if (!(board.pieceBB[flipColor(Us)][Pawn] & SquareBit[victim]) || (board.occupied & SquareBit[target]))
        return out;
    for (Bitboard b = PawnAttacks[flipColor(Us)][target] & board.pieceBB[Us][Pawn]; b;)
        out = emit(out, room, buildEnPassant(popLowestBit(b), target));
    return out;
}

// Non-capturing promotions onto `targets`.
template <int Us, class Room>
inline MoveEntry* pushPromotions(const Board& board, Bitboard targets, MoveEntry* out, Room room) {
    using G = PawnGeometry<Us>;
    const Bitboard pawns = board.pieceBB[Us][Pawn] & G::PrePromotionRank;
    for (Bitboard b = G::shift(pawns, G::Forward) & ~board.occupied & targets; b;) {
        const int to = popLowestBit(b);
        out = emitPromotions(out, room, to - G::Forward, to, NoPiece);
    }
    return out;
}

// Single and double pushes (no promotions) onto `targets`.
template <int Us, class Room>
inline MoveEntry* pawnPushes(const Board& board, Bitboard targets, MoveEntry* out, Room room) {
    using G = PawnGeometry<Us>;
    const Bitboard empty = ~board.occupied;
    const Bitboard pawns = board.pieceBB[Us][Pawn];
    for (Bitboard b = G::shift(pawns & ~G::PrePromotionRank, G::Forward) & empty & targets; b;) {
        const int to = popLowestBit(b);
        out = emit(out, room, buildMove(to - G::Forward, to, Pawn));
    }
    const Bitboard oneStep = G::shift(pawns & G::DoublePushRank, G::Forward) & empty;
    for (Bitboard b = G::shift(oneStep, G::Forward) & empty & targets; b;) {
        const int to = popLowestBit(b);
        out = emit(out, room, buildDoublePush(to - 2 * G::Forward, to));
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

template <int Us, class Room>
int captures(const Board& board, MoveEntry* entries, Room room) {
    using G = PawnGeometry<Us>;
    constexpr int Them = flipColor(Us);
    // A king is never a capture target: in a legal position it cannot be,
    // and in a broken one capturing it would leave a dangling king square.
    const Bitboard enemy = board.colourBB[Them] & ~board.pieceBB[Them][King];
    MoveEntry* out = entries;
    out = pieceMoves<Knight>(board, Us, enemy, out, room);
    out = pieceMoves<Bishop>(board, Us, enemy, out, room);
    out = pieceMoves<Rook>(board, Us, enemy, out, room);
    out = pieceMoves<Queen>(board, Us, enemy, out, room);
    out = kingMoves(board, Us, enemy, out, room);
    out = pawnCaptures<Us, G::SevenStep, false>(board, enemy, out, room);
    out = pawnCaptures<Us, G::NineStep, false>(board, enemy, out, room);
    if (board.epFile) out = enPassantCaptures<Us>(board, out, room);
    out = pawnCaptures<Us, G::SevenStep, true>(board, enemy, out, room);
    out = pawnCaptures<Us, G::NineStep, true>(board, enemy, out, room);
    out = pushPromotions<Us>(board, ~0ull, out, room);
    return static_cast<int>(out - entries);
}

template <int Us, class Room>
MoveEntry* castlings(const Board& board, MoveEntry* out, Room room) {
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
        if (safe) out = emit(out, room, buildCastle(from, board.castleRookSquare[wing][Us]));
    }
    return out;
}

template <int Us, class Room>
int quiets(const Board& board, MoveEntry* entries, Room room) {
    const Bitboard empty = ~board.occupied;
    MoveEntry* out = entries;
    if (board.castlingRights & colourCastlingRights(Us)) out = castlings<Us>(board, out, room);
    out = pieceMoves<Knight>(board, Us, empty, out, room);
    out = pieceMoves<Bishop>(board, Us, empty, out, room);
    out = pieceMoves<Rook>(board, Us, empty, out, room);
    out = pieceMoves<Queen>(board, Us, empty, out, room);
    out = kingMoves(board, Us, empty, out, room);
    out = pawnPushes<Us>(board, ~0ull, out, room);
    return static_cast<int>(out - entries);
}

template <int Us, class Room>
int evasions(const Board& board, MoveEntry* entries, Room room) {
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
            out = emit(out, room, buildMove(kingSquare, to, King, board.squareType[to]));
    }

    // 3. Against a double check only the king can move.
    if (countBits(checkers) != 1) return static_cast<int>(out - entries);

    // 4. Capture the checker or block its line.
    const int checker = lowestBit(checkers);
    const Bitboard blocks = Between[kingSquare][checker];
    const Bitboard targets = (checkers | blocks) & ~board.colourBB[Us];
    out = pieceMoves<Knight>(board, Us, targets, out, room);
    out = pieceMoves<Bishop>(board, Us, targets, out, room);
    out = pieceMoves<Rook>(board, Us, targets, out, room);
    out = pieceMoves<Queen>(board, Us, targets, out, room);

    // 5. Pawn captures of the checker.
    out = pawnCaptures<Us, G::SevenStep, false>(board, checkers, out, room);
    out = pawnCaptures<Us, G::NineStep, false>(board, checkers, out, room);

    // 6. En passant when the checker is the pawn that has just double-stepped.
    if (board.epFile && checker == G::EpVictimRankBase + board.epFile - 1)
        out = enPassantCaptures<Us>(board, out, room);

    // 7. Capturing promotions onto the checker.
    out = pawnCaptures<Us, G::SevenStep, true>(board, checkers, out, room);
    out = pawnCaptures<Us, G::NineStep, true>(board, checkers, out, room);

    // 8. Pushes and promotions onto the blocking squares.
    out = pawnPushes<Us>(board, blocks, out, room);
    out = pushPromotions<Us>(board, blocks, out, room);
    return static_cast<int>(out - entries);
}

// The generators as types, so that one dispatcher serves them all.
struct Captures {
    template <int Us, class Room>
    static int run(const Board& board, MoveEntry* entries, Room room) {
        return captures<Us>(board, entries, room);
    }
};

struct Quiets {
    template <int Us, class Room>
    static int run(const Board& board, MoveEntry* entries, Room room) {
        return quiets<Us>(board, entries, room);
    }
};

struct Evasions {
    template <int Us, class Room>
    static int run(const Board& board, MoveEntry* entries, Room room) {
        return evasions<Us>(board, entries, room);
    }
};

// Captures then quiets, sharing one room.
struct AllMoves {
    template <int Us, class Room>
    static int run(const Board& board, MoveEntry* entries, Room room) {
        const int count = captures<Us>(board, entries, room);
        return count + quiets<Us>(board, entries + count, room);
    }
};

// Runs a generator for Us: unchecked when Us's men cannot give more moves
// than `capacity`, else with every entry checked against it.
template <class Generator, int Us>
int generateFor(const Board& board, MoveEntry* entries, int capacity) {
    if (mostMoves(board, Us) <= capacity) return Generator::template run<Us>(board, entries, AmpleRoom{});
    return Generator::template run<Us>(board, entries, BoundedRoom{entries + (capacity > 0 ? capacity : 0)});
}

template <class Generator>
int generate(const Board& board, MoveEntry* entries, int capacity) {
    return board.sideToMove == White ? generateFor<Generator, White>(board, entries, capacity)
                                     : generateFor<Generator, Black>(board, entries, capacity);
}

}  // namespace

int generateCaptures(const Board& board, MoveEntry* entries, int capacity) {
    return generate<Captures>(board, entries, capacity);
}

int generateQuiets(const Board& board, MoveEntry* entries, int capacity) {
    return generate<Quiets>(board, entries, capacity);
}

int generateEvasions(const Board& board, MoveEntry* entries, int capacity) {
    return generate<Evasions>(board, entries, capacity);
}

int generateMoves(const Board& board, MoveEntry* entries, bool inCheck, int capacity) {
    return inCheck ? generate<Evasions>(board, entries, capacity) : generate<AllMoves>(board, entries, capacity);
}

int generateCaptures(const Board& board, MoveEntry* entries) { return generateCaptures(board, entries, MaxMoves); }

int generateQuiets(const Board& board, MoveEntry* entries) { return generateQuiets(board, entries, MaxMoves); }

int generateEvasions(const Board& board, MoveEntry* entries) { return generateEvasions(board, entries, MaxMoves); }

int generateMoves(const Board& board, MoveEntry* entries, bool inCheck) {
    return generateMoves(board, entries, inCheck, MaxMoves);
}
