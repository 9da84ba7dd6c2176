// The static evaluation. Every term is summed twice, with middle-game and
// endgame weights, as White minus Black; the two sums are blended by the
// non-pawn material left, and the result is turned to the side to move.
#include "eval/evaluator.h"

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
    Bitboard attackedBy[2][8] = {};  // union of attack sets by colour and piece type
    EvalTrace* trace = nullptr;      // itemised terms, when asked for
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

// Mobility value of a piece type for n reachable squares, both phases.
void addMobility(int type, int n, int& mg, int& eg) {
    switch (type) {
    case Knight:
        mg += KnightMobility[MiddleGame][n];
        eg += KnightMobility[Endgame][n];
        break;
    case Bishop:
        mg += BishopMobility[MiddleGame][n];
        eg += BishopMobility[Endgame][n];
        break;
    case Rook:
        mg += RookMobility[MiddleGame][n];
        eg += RookMobility[Endgame][n];
        break;
    default:
        mg += QueenMobility[MiddleGame][n];
        eg += QueenMobility[Endgame][n];
        break;
    }
}

// Knights, bishops, rooks and queens of one colour: piece-square values,
// mobility, outposts, rook files and the seventh rank. Fills the colour's
// attack maps for the king-safety term.
void pieceTerms(const Board& board, int colour, EvalState& state) {
    const int enemy = flipColor(colour);
    const Bitboard ownPawns = board.pieceBB[colour][Pawn];
    const Bitboard enemyPawns = board.pieceBB[enemy][Pawn];
    const Bitboard mobilityArea = ~board.colourBB[colour] & ~state.pawnAttacks[enemy];
    const int seventhRank = colour == White ? 6 : 1;
    const int eighthRank = colour == White ? 7 : 0;
    const bool seventhTarget =
        (enemyPawns & rankMask(seventhRank)) != 0 || (board.pieceBB[enemy][King] & rankMask(eighthRank)) != 0;
    int mg = 0, eg = 0;

    for (int type = Knight; type <= Queen; ++type) {
        const int code = colour * 8 + type;
        for (Bitboard pieces = board.pieceBB[colour][type]; pieces;) {
            const int square = popLowestBit(pieces);
            mg += PieceSquareMiddle[code][square];
            eg += PieceSquareEnd[code][square];

            Bitboard attacks;
            switch (type) {
            case Knight: attacks = KnightAttacks[square]; break;
            case Bishop: attacks = bishopAttacks(square, board.occupied); break;
            case Rook: attacks = rookAttacks(square, board.occupied); break;
            default: attacks = queenAttacks(square, board.occupied); break;
            }
            state.attackedBy[colour][type] |= attacks;
            addMobility(type, countBits(attacks & mobilityArea), mg, eg);

            if (type == Knight) {
                // An outpost counts only when pawn-supported and safe from enemy pawns.
                const int outpost = KnightOutpost[colour][square];
                if (outpost != 0 && !(state.pawnAttacks[enemy] & SquareBit[square]) &&
                    (state.pawnAttacks[colour] & SquareBit[square])) {
                    mg += outpost;
                    eg += outpost;
                }
            } else if (type == Rook) {
                const Bitboard file = fileMask(fileOf(square));
                if (!(ownPawns & file)) {
                    const int bonus = (enemyPawns & file) ? RookHalfOpenFileBonus : RookOpenFileBonus;
                    mg += bonus;
                    eg += bonus;
                }
            }
            if ((type == Rook || type == Queen) && rankOf(square) == seventhRank && seventhTarget) {
                const int bonus = type == Rook ? RookOnSeventhBonus : QueenOnSeventhBonus;
                mg += bonus;
                eg += bonus;
            }
        }
    }
    state.mg += forColour(colour, mg);
    state.eg += forColour(colour, eg);
    if (state.trace) {
        state.trace->pieces[colour][MiddleGame] = mg;
        state.trace->pieces[colour][Endgame] = eg;
    }
}

// Penalty for one file of the king's shelter, from the colour's pawn on that
// file nearest its own back rank.
int shelterFilePenalty(int colour, Bitboard pawnsOnFile) {
    if (pawnsOnFile == 0) return NoPawnShelterPenalty;
    const int square = colour == White ? lowestBit(pawnsOnFile) : 63 - __builtin_clzll(pawnsOnFile);
    return ShelterPenalty[relativeRank(colour, square) - 1];
}

// King shelter and attacks on the king zone (weighted by the attacker's
// material), plus the king's piece-square values.
void kingTerms(const Board& board, int colour, EvalState& state) {
    const int king = kingSquareOf(board, colour);
    if (king == NoSquare) return;
    const int enemy = flipColor(colour);
    const int code = colour * 8 + King;

    int shelter = 0;
    if (relativeRank(colour, king) <= 2) {
        const Bitboard pawns = board.pieceBB[colour][Pawn];
        const int file = fileOf(king);
        for (int f = file - 1; f <= file + 1; ++f) {
            if (f >= 0 && f <= 7) shelter -= shelterFilePenalty(colour, pawns & fileMask(f));
        }
    }

    const Bitboard zone = KingAttacks[king];
    const Bitboard* attacks = state.attackedBy[enemy];
    int units = 0;
    for (int type = Knight; type <= Queen; ++type)
        units += KingAttackWeight[type] * countBits(zone & attacks[type]);
    const int danger = units <= KingDangerMaxUnits ? KingDanger[units] : KingDangerOverflow;

    const int mg = (shelter - danger) * state.adjusted[enemy] / FullArmyMaterial + PieceSquareMiddle[code][king];
    const int eg = PieceSquareEnd[code][king];
    state.mg += forColour(colour, mg);
    state.eg += forColour(colour, eg);
    if (state.trace) {
        state.trace->kings[colour][MiddleGame] = mg;
        state.trace->kings[colour][Endgame] = eg;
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
    pieceTerms(board, White, state);
    pieceTerms(board, Black, state);

    // Step 7: king safety, which needs both sides' attack maps.
    kingTerms(board, White, state);
    kingTerms(board, Black, state);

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

int Evaluator::evaluateLazy(const Board& board, int alpha, int beta) const {
    int material = board.material[White] - board.material[Black];
    if (board.sideToMove == Black) material = -material;
    if (material + LazyMargin < alpha || material - LazyMargin > beta) return material;
    return evaluate(board);
}
