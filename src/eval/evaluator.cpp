// The static evaluation. Every term is summed twice, with middle-game and
// endgame weights, as White minus Black; the two sums are blended by the
// non-pawn material left, and the result is turned to the side to move.
#include "eval/evaluator.h"

#include <cstdint>

#include "eval/bitmasks.h"
#include "eval/endgame.h"
#include "eval/params.h"
#include "eval/pawns.h"
#include "eval/strength.h"

using namespace evalmask;

namespace {

// Running sums of one evaluation and the attack maps shared between the
// piece and king terms.
struct EvalState {
    int mg = 0;
    int eg = 0;
    int adjusted[2] = {0, 0};  // material with bishop pair and no-pawn terms
    Bitboard pawnAttacks[2] = {0, 0};
    // Union of attack sets by colour and piece type; only knight to queen
    // are used, and pieceTerms writes those before kingTerms reads them.
    Bitboard attackedBy[2][8];
    EvalTrace* trace = nullptr;  // itemised terms, when asked for
};

constexpr Bitboard bit(int square) { return 1ull << square; }

// Adds `value` for White's terms and subtracts it for Black's.
constexpr int forColour(int colour, int value) { return colour == White ? value : -value; }

// Middle-game patterns that the general terms miss: blocked centre pawns,
// minor pieces trapped behind enemy pawns, rooks shut in by their own king.
int patternTerms(const Board& board) {
    const Bitboard occupied = board.occupied;
    const Bitboard* white = board.pieceBB[White];
    const Bitboard* black = board.pieceBB[Black];
    int mg = 0;

    if ((white[Pawn] & bit(D2)) && (occupied & bit(D3))) mg += BlockedCentrePawnPenalty;
    if ((white[Pawn] & bit(E2)) && (occupied & bit(E3))) mg += BlockedCentrePawnPenalty;
    if ((black[Pawn] & bit(D7)) && (occupied & bit(D6))) mg -= BlockedCentrePawnPenalty;
    if ((black[Pawn] & bit(E7)) && (occupied & bit(E6))) mg -= BlockedCentrePawnPenalty;

    if ((white[Knight] & bit(A7)) && (black[Pawn] & bit(A6)) && (black[Pawn] & bit(B7))) mg += TrappedMinorPenalty;
    if ((white[Knight] & bit(H7)) && (black[Pawn] & bit(H6)) && (black[Pawn] & bit(G7))) mg += TrappedMinorPenalty;
    if ((black[Knight] & bit(A2)) && (white[Pawn] & bit(A3)) && (white[Pawn] & bit(B2))) mg -= TrappedMinorPenalty;
    if ((black[Knight] & bit(H2)) && (white[Pawn] & bit(H3)) && (white[Pawn] & bit(G2))) mg -= TrappedMinorPenalty;

    if ((white[Bishop] & bit(A7)) && (black[Pawn] & bit(B6))) mg += TrappedMinorPenalty;
    if ((white[Bishop] & bit(H7)) && (black[Pawn] & bit(G6))) mg += TrappedMinorPenalty;
    if ((black[Bishop] & bit(A2)) && (white[Pawn] & bit(B3))) mg -= TrappedMinorPenalty;
    if ((black[Bishop] & bit(H2)) && (white[Pawn] & bit(G3))) mg -= TrappedMinorPenalty;

    constexpr Bitboard WhiteKingSideKing = bit(F1) | bit(G1) | bit(H1);
    constexpr Bitboard WhiteKingSideRook = bit(G1) | bit(H1);
    constexpr Bitboard WhiteQueenSideKing = bit(A1) | bit(B1) | bit(C1);
    constexpr Bitboard WhiteQueenSideRook = bit(A1) | bit(B1);
    if ((white[King] & WhiteKingSideKing) && (white[Rook] & WhiteKingSideRook)) mg += ShutInRookPenalty;
    if ((white[King] & WhiteQueenSideKing) && (white[Rook] & WhiteQueenSideRook)) mg += ShutInRookPenalty;
    if ((black[King] & (WhiteKingSideKing << 56)) && (black[Rook] & (WhiteKingSideRook << 56)))
        mg -= ShutInRookPenalty;
    if ((black[King] & (WhiteQueenSideKing << 56)) && (black[Rook] & (WhiteQueenSideRook << 56)))
        mg -= ShutInRookPenalty;
    return mg;
}

// Attack set of a piece of type Type (knight to queen) on `square`.
template <int Type>
inline Bitboard pieceAttacks(int square, Bitboard occupied) {
    if constexpr (Type == Knight)
        return KnightAttacks[square];
    else if constexpr (Type == Bishop)
        return bishopAttacks(square, occupied);
    else if constexpr (Type == Rook)
        return rookAttacks(square, occupied);
    else
        return queenAttacks(square, occupied);
}

// Mobility value of a piece of type Type for n reachable squares, both phases.
template <int Type>
inline void addMobility(int n, int& mg, int& eg) {
    if constexpr (Type == Knight) {
        mg += KnightMobility[MiddleGame][n];
        eg += KnightMobility[Endgame][n];
    } else if constexpr (Type == Bishop) {
        mg += BishopMobility[MiddleGame][n];
        eg += BishopMobility[Endgame][n];
    } else if constexpr (Type == Rook) {
        mg += RookMobility[MiddleGame][n];
        eg += RookMobility[Endgame][n];
    } else {
        mg += QueenMobility[MiddleGame][n];
        eg += QueenMobility[Endgame][n];
    }
}

// What the terms of every piece type of one colour look at.
struct PieceTermInputs {
    Bitboard ownPawns;
    Bitboard enemyPawns;
    Bitboard mobilityArea;  // squares not own and not attacked by enemy pawns
    bool seventhTarget;     // enemy pawns on our seventh rank or their king on our eighth
};

// The pieces of one type and colour: piece-square values, mobility,
// outposts, rook files and the seventh rank; writes the type's attack map.
// Written per colour and type so that table rows and the type-specific
// terms are chosen at compile time (this is the evaluation's inner loop).
template <int Colour, int Type>
inline void pieceTypeTerms(const Board& board, const PieceTermInputs& in, EvalState& state, int& mg, int& eg) {
    constexpr int Enemy = flipColor(Colour);
    constexpr int Code = Colour * 8 + Type;
    constexpr int SeventhRank = Colour == White ? 6 : 1;
    Bitboard attacked = 0;
    for (Bitboard pieces = board.pieceBB[Colour][Type]; pieces;) {
        const int square = popLowestBit(pieces);
        mg += PieceSquareMiddle[Code][square];
        eg += PieceSquareEnd[Code][square];

        const Bitboard attacks = pieceAttacks<Type>(square, board.occupied);
        attacked |= attacks;
        addMobility<Type>(countBits(attacks & in.mobilityArea), mg, eg);

        if constexpr (Type == Knight) {
            // An outpost counts only when pawn-supported and safe from enemy pawns.
            const int outpost = KnightOutpost[Colour][square];
            if (outpost != 0 && !(state.pawnAttacks[Enemy] & SquareBit[square]) &&
                (state.pawnAttacks[Colour] & SquareBit[square])) {
                mg += outpost;
                eg += outpost;
            }
        }
        if constexpr (Type == Rook) {
            const Bitboard file = fileMask(fileOf(square));
            if (!(in.ownPawns & file)) {
                const int bonus = (in.enemyPawns & file) ? RookHalfOpenFileBonus : RookOpenFileBonus;
                mg += bonus;
                eg += bonus;
            }
        }
        if constexpr (Type == Rook || Type == Queen) {
            if (rankOf(square) == SeventhRank && in.seventhTarget) {
                const int bonus = Type == Rook ? RookOnSeventhBonus : QueenOnSeventhBonus;
                mg += bonus;
                eg += bonus;
            }
        }
    }
    state.attackedBy[Colour][Type] = attacked;
}

// Knights, bishops, rooks and queens of one colour. Fills the colour's
// attack maps (knight to queen) for the king-safety term.
template <int Colour>
void pieceTerms(const Board& board, EvalState& state) {
    constexpr int Enemy = flipColor(Colour);
    constexpr int SeventhRank = Colour == White ? 6 : 1;
    constexpr int EighthRank = Colour == White ? 7 : 0;
    PieceTermInputs in;
    in.ownPawns = board.pieceBB[Colour][Pawn];
    in.enemyPawns = board.pieceBB[Enemy][Pawn];
    in.mobilityArea = ~board.colourBB[Colour] & ~state.pawnAttacks[Enemy];
    in.seventhTarget =
        (in.enemyPawns & rankMask(SeventhRank)) != 0 || (board.pieceBB[Enemy][King] & rankMask(EighthRank)) != 0;
    int mg = 0, eg = 0;
    pieceTypeTerms<Colour, Knight>(board, in, state, mg, eg);
    pieceTypeTerms<Colour, Bishop>(board, in, state, mg, eg);
    pieceTypeTerms<Colour, Rook>(board, in, state, mg, eg);
    pieceTypeTerms<Colour, Queen>(board, in, state, mg, eg);
    state.mg += forColour(Colour, mg);
    state.eg += forColour(Colour, eg);
    if (state.trace) {
        state.trace->pieces[Colour][MiddleGame] = mg;
        state.trace->pieces[Colour][Endgame] = eg;
    }
}

// Penalty for one file of the king's shelter, from the colour's pawn on that
// file nearest its own back rank.
template <int Colour>
inline int shelterFilePenalty(Bitboard pawnsOnFile) {
    if (pawnsOnFile == 0) return NoPawnShelterPenalty;
    const int square = Colour == White ? lowestBit(pawnsOnFile) : 63 - __builtin_clzll(pawnsOnFile);
    return ShelterPenalty[relativeRank(Colour, square) - 1];
}

// King shelter and attacks on the king zone (weighted by the attacker's
// material), plus the king's piece-square values.
template <int Colour>
void kingTerms(const Board& board, EvalState& state) {
    const int king = kingSquareOf(board, Colour);
    if (king == NoSquare) return;
    constexpr int Enemy = flipColor(Colour);
    constexpr int Code = Colour * 8 + King;

    int shelter = 0;
    if (relativeRank(Colour, king) <= 2) {
        const Bitboard pawns = board.pieceBB[Colour][Pawn];
        const int file = fileOf(king);
        if (file > 0) shelter -= shelterFilePenalty<Colour>(pawns & fileMask(file - 1));
        shelter -= shelterFilePenalty<Colour>(pawns & fileMask(file));
        if (file < 7) shelter -= shelterFilePenalty<Colour>(pawns & fileMask(file + 1));
    }

    const Bitboard zone = KingAttacks[king];
    const Bitboard* attacks = state.attackedBy[Enemy];
    const int units = KingAttackWeight[Knight] * countBits(zone & attacks[Knight]) +
                      KingAttackWeight[Bishop] * countBits(zone & attacks[Bishop]) +
                      KingAttackWeight[Rook] * countBits(zone & attacks[Rook]) +
                      KingAttackWeight[Queen] * countBits(zone & attacks[Queen]);
    const int danger = units <= KingDangerMaxUnits ? KingDanger[units] : KingDangerOverflow;

    const int mg = (shelter - danger) * state.adjusted[Enemy] / FullArmyMaterial + PieceSquareMiddle[Code][king];
    const int eg = PieceSquareEnd[Code][king];
    state.mg += forColour(Colour, mg);
    state.eg += forColour(Colour, eg);
    if (state.trace) {
        state.trace->kings[Colour][MiddleGame] = mg;
        state.trace->kings[Colour][Endgame] = eg;
    }
}

// Mixes a fixed per-position noise into the score when strength is limited.
int limitStrength(const Board& board, int score) {
    int k = static_cast<int>(static_cast<float>(strengthElo - StrengthMinElo) * StrengthPercentPerElo);
    // A target outside the Elo range must not push the weights past 0..100.
    if (k < 0) k = 0;
    if (k > 100) k = 100;
    const int noise = static_cast<int>(board.key % 200) - 100;
    return ((100 - k) * noise + k * score) / 100;
}

}  // namespace

int Evaluator::evaluate(const Board& board, EvalTrace* trace) const {
    // Step 1: endings decided by material alone, or scaled down.
    int scale = FullScale;
    if (board.phase <= EndgamePhaseLimit) {
        const EndgameResult ending = recogniseEndgame(board);
        if (ending.isFinal) {
            if (trace) {
                *trace = EvalTrace{};
                trace->endgameFinal = 1;
                trace->score = ending.score;
            }
            return ending.score;
        }
        scale = ending.scale;
    }

    EvalState state;
    state.trace = trace;
    if (trace) *trace = EvalTrace{};

    // Step 2: material, adjusted for the bishop pair and a pawnless side.
    for (int colour = Black; colour <= White; ++colour) {
        int value = board.material[colour];
        if (countBits(board.pieceBB[colour][Bishop]) >= 2) value += BishopPairBonus;
        if (board.pieceBB[colour][Pawn] == 0) value += NoPawnsPenalty;
        state.adjusted[colour] = value;
    }

    // Step 3: material balance and tempo.
    const int tempo = board.sideToMove == White ? TempoBonus : -TempoBonus;
    state.mg = state.eg = state.adjusted[White] - state.adjusted[Black] + tempo;

    // Step 4: middle-game patterns.
    const int patterns = patternTerms(board);
    state.mg += patterns;

    // Step 5: pawn structure and passed pawns; then the pawn attack maps.
    const Bitboard whitePawns = board.pieceBB[White][Pawn];
    const Bitboard blackPawns = board.pieceBB[Black][Pawn];
    if (whitePawns | blackPawns) {
        int pawnMg = 0, pawnEg = 0;
        evaluatePawns(board, pawnTable, pawnMg, pawnEg);
        state.mg += pawnMg;
        state.eg += pawnEg;
        if (trace) {
            trace->pawns[MiddleGame] = pawnMg;
            trace->pawns[Endgame] = pawnEg;
        }
    }
    state.pawnAttacks[White] = pawnAttackSet(White, whitePawns);
    state.pawnAttacks[Black] = pawnAttackSet(Black, blackPawns);

    // Step 6: pieces (mobility, outposts, files, seventh rank).
    pieceTerms<White>(board, state);
    pieceTerms<Black>(board, state);

    // Step 7: king safety, which needs both sides' attack maps.
    kingTerms<White>(board, state);
    kingTerms<Black>(board, state);

    // Step 8: blend by phase (not clamped: promotions may push it above 24).
    const int phase = board.colourPhase[Black] + board.colourPhase[White];
    int score = (state.mg * phase + state.eg * (FullPhase - phase)) / FullPhase;

    // Step 9: scale drawish endings.
    if (scale != FullScale) score = score * scale / FullScale;

    // Step 10: weaker play blends in position-dependent noise.
    if (strengthLimited) score = limitStrength(board, score);

    // Step 11: from the side to move's point of view.
    if (board.sideToMove == Black) score = -score;
    if (trace) {
        trace->scale = scale;
        trace->adjusted[Black] = state.adjusted[Black];
        trace->adjusted[White] = state.adjusted[White];
        trace->patterns = patterns;
        trace->mg = state.mg;
        trace->eg = state.eg;
        trace->phase = phase;
        trace->score = score;
    }
    return score;
}

namespace {

// The material balance for the side to move, and whether it is so far
// outside (alpha, beta) that it stands for the evaluation.
inline bool lazyMaterial(const Board& board, int alpha, int beta, int& material) {
    material = board.material[White] - board.material[Black];
    if (board.sideToMove == Black) material = -material;
    return material + LazyMargin < alpha || material - LazyMargin > beta;
}

}  // namespace

int Evaluator::evaluateLazy(const Board& board, int alpha, int beta) const {
    int material;
    if (lazyMaterial(board, alpha, beta, material)) return material;
    return evaluate(board);
}

int Evaluator::evaluateCached(const Board& board, int alpha, int beta) const {
    int material;
    if (lazyMaterial(board, alpha, beta, material)) return material;
    // The noise of a limited strength may change between searches.
    if (strengthLimited) return evaluate(board);
    constexpr std::uint64_t ScoreMask = 0xFFFF;
    static_assert(CacheBits >= 16, "the key bits that pick the slot cover those the score takes");
    std::uint64_t& slot = cache[board.key & (CacheSize - 1)];
    const std::uint64_t tag = board.key & ~ScoreMask;
    if (slot != 0 && (slot & ~ScoreMask) == tag) return static_cast<std::int16_t>(slot & ScoreMask);
    const int score = evaluate(board);
    if (score >= INT16_MIN && score <= INT16_MAX) slot = tag | static_cast<std::uint16_t>(score);
    return score;
}
