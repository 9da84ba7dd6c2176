// Board tables and the Board's own operations: clearing, the start position,
// key computation and the invariant check.
#include "board/board.h"

#include <cstring>

// Definitions of the tables board.h declares. As globals they are zero until initBoardTables fills
// them, so any attack or key lookup made before that call finds nothing.
Bitboard SquareBit[SquareSlots];
Bitboard NotSquareBit[SquareSlots];
Bitboard KingAttacks[SquareSlots];
Bitboard KnightAttacks[SquareSlots];
Bitboard PawnAttacks[2][SquareSlots];
Bitboard Between[SquareSlots][SquareSlots];
Bitboard DiagonalMask[SquareSlots];
Bitboard AntiDiagonalMask[SquareSlots];
Bitboard RookRays[SquareSlots];
Bitboard BishopRays[SquareSlots];

// Each record's attacks pointer leads into the matching attack table below, so a record is usable
// only after buildSliderTable has filled both.
Magic RookMagics[SquareSlots];
Magic BishopMagics[SquareSlots];
Bitboard RookAttackTable[RookTableSize];
Bitboard BishopAttackTable[BishopTableSize];

// Indexed by type, then colour, then square, the order computeKey reads them in; the type rows
// outside Pawn..King stay zero.
Key ZobristPiece[8][2][64];
Key ZobristCastling[16];
Key ZobristEnPassant[8];
Key ZobristBlackToMove;

namespace {

// The attack set the NoSquare entries of the magic tables point at.
Bitboard NoAttacks = 0;

// Multipliers found offline by a random search, for slices of exactly
// 2^(mask bits) entries: no two occupancy subsets with different attack sets
// share an index.
constexpr Bitboard RookMultipliers[64] = {
    0x1080004008801020ull, 0x0840092002c03000ull, 0x1900200010400900ull, 0x0880100008000480ull,
    0x4200100420080200ull, 0x8100020100080400ull, 0x0200040110886200ull, 0x0200008040220411ull,
    0x0404800084400220ull, 0x0000401000402000ull, 0x0086001081220440ull, 0x0408800800100280ull,
    0x000a001201040820ull, 0x8848800200840080ull, 0x4001000100040200ull, 0x0442000102105084ull,
    0x9080010020804100ull, 0x0040404000201009ull, 0x0000808010002009ull, 0x2200090021d00100ull,
    0x0008008008040080ull, 0x0004004002010040ull, 0x0011040008015042ull, 0x00000a0001768104ull,
    0x0000800080204009ull, 0x2010004140002001ull, 0x9800200280100080ull, 0x1000100080080080ull,
    0x0442000a00049020ull, 0x2100040080020080ull, 0x0800120400900148ull, 0x0010040a00128541ull,
    0x2800804000800030ull, 0x1010002000400041ull, 0x4000200011004100ull, 0x0610008410800800ull,
    0x0400802402800800ull, 0xc100020080800400ull, 0x0002000802000401ull, 0x0182085882000401ull,
    0x0220204000808000ull, 0x2860100040024022ull, 0x0001002004110040ull, 0x99101042000a0020ull,
    0x0004080004008080ull, 0x0010040002008080ull, 0x2012004881020004ull, 0x8300842444820011ull,
    0x0088403882010200ull, 0x0820400080210100ull, 0x0110910040a00300ull, 0x0801100280080480ull,
    0x0242009008200600ull, 0x1002000489500200ull, 0x0040800200010080ull, 0x0091800041000080ull,
    0x0000209300488001ull, 0x04c1002414824001ull, 0x020020000b001041ull, 0x7000100004200901ull,
    0x8002002004100802ull, 0x30010002084c0007ull, 0x0888221800813004ull, 0x4000002840840112ull,
};
// The same property holds for the bishop masks; their slices must together fit in BishopTableSize.
constexpr Bitboard BishopMultipliers[64] = {
    0xa010041108003100ull, 0x006082020a002900ull, 0x6810010619200000ull, 0x08281a0520000408ull,
    0x0001104001000400ull, 0x0018901008048400ull, 0x00040a0210245280ull, 0x000200210808a402ull,
    0x9140048410821200ull, 0x0800091010820041ull, 0x20504804832202c0ull, 0x0100091401081000ull,
    0x8021011140000012ull, 0x0810020804450400ull, 0x208b0542109008a2ull, 0x0080084a08040204ull,
    0x0040e2a80811244cull, 0x2505022008008108ull, 0x0430220100420040ull, 0x010a040420220040ull,
    0x1105000290400000ull, 0x0093001200822120ull, 0x4000a62048043004ull, 0x280120048a015004ull,
    0x006090002a020814ull, 0x44042000240800d0ull, 0x01102800040a4400ull, 0x1004080080220040ull,
    0x0001001011004024ull, 0x0010044000805040ull, 0x0914041200820100ull, 0x0004821012821480ull,
    0x0024040500c05021ull, 0x0088611002080200ull, 0x0116080a00040020ull, 0x4000020080080080ull,
    0x2450450140840040ull, 0x0000880201484100ull, 0x0222020404020092ull, 0x8081110600002e00ull,
    0x2842101105000801ull, 0x1100809008001025ull, 0x00020202221c0400ull, 0x0422014022009020ull,
    0x0210046102100c00ull, 0xc004008082029102ull, 0x00aa461801101200ull, 0x0404080080201108ull,
    0x020542108c205002ull, 0x0410544804100100ull, 0x0040910841100000ull, 0x0400200042021100ull,
    0x00004204850400c0ull, 0x0200100410a42102ull, 0x1040020801210102ull, 0x0805040410420000ull,
    0x2884804130100200ull, 0x800c262201242000ull, 0x1058000194108800ull, 0x0014221054420204ull,
    0x0104000012a02200ull, 0x0200881003300100ull, 0x0140400202840100ull, 0x0402020801010201ull,
};

// One unit move as file and rank deltas; a negative rank step moves toward rank 1.
struct Step {
    int fileStep;
    int rankStep;
};
constexpr Step RookSteps[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr Step BishopSteps[4] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
constexpr Step KingSteps[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
constexpr Step KnightSteps[8] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
constexpr Step PawnSteps[2][2] = {{{-1, -1}, {1, -1}}, {{-1, 1}, {1, 1}}};  // black, white

// File and rank are tested separately, so a step past the a- or h-file is caught instead of
// wrapping into the next rank as a square-index step would.
bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Squares reached from `square` along four steps, each ray ending after the
// first square in `blockers` (included) or at the edge. With `relevantOnly`
// the last square of each ray is left out: the relevant-occupancy mask.
Bitboard slide(int square, Bitboard blockers, const Step* steps, bool relevantOnly) {
    Bitboard result = 0;
    for (int k = 0; k < 4; ++k) {
        int file = fileOf(square) + steps[k].fileStep;
        int rank = rankOf(square) + steps[k].rankStep;
        while (onBoard(file, rank)) {
            const int nextFile = file + steps[k].fileStep;
            const int nextRank = rank + steps[k].rankStep;
            // An edge square never changes the attack set, because the ray stops there anyway, so
            // it is left out of the mask. For a rook on a1 this leaves b1..g1 and a2..a7, which is
            // 12 squares.
            if (relevantOnly && !onBoard(nextFile, nextRank)) break;
            const Bitboard bit = 1ull << makeSquare(file, rank);
            result |= bit;
            // The blocker is added before stopping, because a slider attacks the first piece it
            // meets, of either colour.
            if (blockers & bit) break;
            file = nextFile;
            rank = nextRank;
        }
    }
    return result;
}

// Fills one slider kind's magic records and attack table, one slice per
// square in square order from the start of the table.
void buildSliderTable(Magic* magics, Bitboard* table, int tableSize, const Bitboard* multipliers,
                      const Step* steps) {
    // Cleared first so that a second build starts from the same empty table.
    std::memset(table, 0, sizeof(Bitboard) * tableSize);
    Bitboard* sliceStart = table;
    for (int square = 0; square < 64; ++square) {
        Magic& m = magics[square];
        m.mask = slide(square, 0, steps, true);
        m.magic = multipliers[square];
        // A rook on a1 has 12 mask bits, so the shift is 52, index() yields 0..4095 and the slice
        // has 4096 entries.
        m.shift = 64 - countBits(m.mask);
        m.attacks = sliceStart;
        // Every subset of the mask, by the carry-rippler step.
        Bitboard subset = 0;
        do {
            // Subsets that map to one index overwrite each other; the multipliers make this
            // harmless, since such subsets share an attack set.
            m.attacks[m.index(subset)] = slide(square, subset, steps, false);
            // Walks the subsets in increasing order and wraps to 0 after the full mask, which ends
            // the loop. For mask 1010 binary it gives 0, 0010, 1000, 1010, then 0.
            subset = (subset - m.mask) & m.mask;
        } while (subset);
        // Slices are laid end to end, so 2^(mask bits) summed over all 64 squares must fit in
        // tableSize.
        sliceStart += 1ull << (64 - m.shift);
    }
    // NoSquare: an empty mask leads to index 0 of an empty attack set.
    magics[NoSquare] = Magic{0, 0, 63, &NoAttacks};
}

Bitboard leaperAttacks(int square, const Step* steps, int count) {
    Bitboard result = 0;
    for (int k = 0; k < count; ++k) {
        const int file = fileOf(square) + steps[k].fileStep;
        const int rank = rankOf(square) + steps[k].rankStep;
        // Steps that leave the board are dropped, so a knight on a1 gets only b3 and c2.
        if (onBoard(file, rank)) result |= 1ull << makeSquare(file, rank);
    }
    return result;
}

// The Zobrist keys are drawn from a fixed-seed xorshift generator in a fixed
// order. Changing the seed, the generator or the order changes every
// position key and makes all existing opening-book files useless.
class KeyGenerator {
public:
    Key next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        // The multiplication changes only the returned value; the state keeps the plain shift-xor
        // sequence.
        return state * 0x2545F4914F6CDD1Dull;
    }

private:
    // The seed must be nonzero, because the shift-xor steps map zero to zero and every key would
    // then be zero.
    Key state = 0x56584C4F52424B31ull;
};

void buildZobristKeys() {
    KeyGenerator generator;
    // Cleared so the type rows outside Pawn..King stay zero; only the rows this loop visits
    // receive keys.
    std::memset(ZobristPiece, 0, sizeof ZobristPiece);
    for (int type = Pawn; type <= King; ++type)
        for (int colour = Black; colour <= White; ++colour)
            for (int square = 0; square < 64; ++square) ZobristPiece[type][colour][square] = generator.next();
    // Only the single-bit entries 1, 2, 4 and 8 draw fresh keys here.
    for (int bit = 1; bit < 16; bit <<= 1) ZobristCastling[bit] = generator.next();
    // Each entry then becomes the XOR of its bits' keys: rights 5 gets entry 1 ^ entry 4, and
    // rights 0 gets 0. Going upward is sound because a single-bit entry recombines to itself.
    // XOR-ing two entries thus toggles exactly the rights in which they differ.
    for (int rights = 0; rights < 16; ++rights) {
        Key combined = 0;
        for (int bit = 1; bit < 16; bit <<= 1)
            if (rights & bit) combined ^= ZobristCastling[bit];
        ZobristCastling[rights] = combined;
    }
    for (int file = 0; file < 8; ++file) ZobristEnPassant[file] = generator.next();
    ZobristBlackToMove = generator.next();
}

void buildLineTables() {
    // Clearing all 65 by 65 entries also leaves every pair involving NoSquare empty.
    std::memset(Between, 0, sizeof Between);
    for (int square = 0; square < 64; ++square) {
        DiagonalMask[square] = AntiDiagonalMask[square] = 0;
        for (int other = 0; other < 64; ++other) {
            // Squares with equal file minus rank share a diagonal running in the a1-h8 direction.
            // For c1 (2 - 0) these are d2, e3 and on up to h6.
            if (fileOf(other) - rankOf(other) == fileOf(square) - rankOf(square))
                DiagonalMask[square] |= 1ull << other;
            // Equal file plus rank gives the other direction: for c1 (2 + 0) these are b2 and a3.
            if (fileOf(other) + rankOf(other) == fileOf(square) + rankOf(square))
                AntiDiagonalMask[square] |= 1ull << other;
        }
    }
    // The loop above covers only real squares, so the NoSquare slot is set to empty here.
    DiagonalMask[NoSquare] = AntiDiagonalMask[NoSquare] = 0;
    // Between: step from a towards b in the unit direction when they share a
    // rank, file or diagonal.
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            const int df = fileOf(b) - fileOf(a);
            const int dr = rankOf(b) - rankOf(a);
            // Pairs on no common line, and a square paired with itself, keep the zero from the
            // memset; df equal to dr or to -dr marks a diagonal.
            if (a == b || (df != 0 && dr != 0 && df != dr && df != -dr)) continue;
            // The signs of df and dr give the unit step, -1, 0 or 1.
            const int fileStep = (df > 0) - (df < 0);
            const int rankStep = (dr > 0) - (dr < 0);
            Bitboard between = 0;
            // The walk stops on reaching b, which the alignment test guarantees lies on it. From
            // a1 to d4 it collects b2 and c3; adjacent squares give an empty set.
            for (int f = fileOf(a) + fileStep, r = rankOf(a) + rankStep; makeSquare(f, r) != b;
                 f += fileStep, r += rankStep)
                between |= 1ull << makeSquare(f, r);
            Between[a][b] = between;
        }
}

}  // namespace

void initBoardTables() {
    // The NoSquare slot gets an empty bit and empty leaper attacks. NotSquareBit[NoSquare] becomes
    // all ones, so masking with it removes nothing.
    for (int square = 0; square < SquareSlots; ++square) {
        const bool real = square < 64;
        SquareBit[square] = real ? 1ull << square : 0;
        NotSquareBit[square] = ~SquareBit[square];
        KingAttacks[square] = real ? leaperAttacks(square, KingSteps, 8) : 0;
        KnightAttacks[square] = real ? leaperAttacks(square, KnightSteps, 8) : 0;
        // PawnAttacks[colour][s] holds the squares a pawn of that colour on s attacks.
        // isSquareAttackedBy reads the other colour's entry from the target square to find
        // attacking pawns.
        for (int colour = Black; colour <= White; ++colour)
            PawnAttacks[colour][square] = real ? leaperAttacks(square, PawnSteps[colour], 2) : 0;
    }
    buildLineTables();
    // Both slider tables must exist before the ray loop below, which reads them through
    // rookAttacks and bishopAttacks.
    buildSliderTable(RookMagics, RookAttackTable, RookTableSize, RookMultipliers, RookSteps);
    buildSliderTable(BishopMagics, BishopAttackTable, BishopTableSize, BishopMultipliers, BishopSteps);
    for (int square = 0; square < SquareSlots; ++square) {
        // With no blockers this is the full ray set; for NoSquare the lookup lands on the empty
        // NoAttacks entry.
        RookRays[square] = rookAttacks(square, 0);
        BishopRays[square] = bishopAttacks(square, 0);
    }
    buildZobristKeys();
}

void Board::clear() {
    // Zero keys match what computeKey gives here: no pieces, no en-passant file,
    // ZobristCastling[0] is 0 and white is to move.
    key = pawnKey = 0;
    occupied = 0;
    std::memset(colourBB, 0, sizeof colourBB);
    std::memset(pieceBB, 0, sizeof pieceBB);
    std::memset(squareType, 0, sizeof squareType);
    material[Black] = material[White] = 0;
    sideToMove = White;
    opponent = Black;
    phase = 0;
    colourPhase[Black] = colourPhase[White] = 0;
    materialSignature = 0;
    castlingRights = 0;
    epFile = 0;
    halfMoveClock = 0;
    kingSquare[Black] = kingSquare[White] = NoSquare;
    // The standard castling squares are kept even with no rights, so these fields hold real
    // squares after a clear.
    castleKingSquare[Black] = E8;
    castleKingSquare[White] = E1;
    castleRookSquare[KingSide][Black] = H8;
    castleRookSquare[KingSide][White] = H1;
    castleRookSquare[QueenSide][Black] = A8;
    castleRookSquare[QueenSide][White] = A1;
    std::memset(castleEmptyMask, 0, sizeof castleEmptyMask);
    chess960 = 0;
}

void Board::setStartPosition() {
    // Only the piece sets are cleared here; every other field except chess960 is assigned below.
    occupied = 0;
    std::memset(colourBB, 0, sizeof colourBB);
    std::memset(pieceBB, 0, sizeof pieceBB);
    std::memset(squareType, 0, sizeof squareType);
    for (int square = 0; square < 64; ++square) {
        const int code = StartPosition[square];
        if (code == 0) continue;
        const int colour = code > 0 ? White : Black;
        const int type = code > 0 ? code : -code;
        const Bitboard bit = 1ull << square;
        occupied |= bit;
        colourBB[colour] |= bit;
        pieceBB[colour][type] |= bit;
        squareType[square] = static_cast<std::uint8_t>(type);
    }
    // 8*100 + 2*325 + 2*325 + 2*500 + 975 = 4075, with kings counting 0.
    material[Black] = material[White] = 4075;
    // 2*1 + 2*1 + 2*2 + 4 = 12 phase units per side, 24 in all.
    colourPhase[Black] = colourPhase[White] = 12;
    phase = 24;
    // Each half is 8*1 + 2*16 + 2*256 + 2*4096 + 65536 = 0x12228, by MaterialSignatureUnit.
    materialSignature = StartMaterialSignature;
    kingSquare[Black] = castleKingSquare[Black] = E8;
    kingSquare[White] = castleKingSquare[White] = E1;
    castleRookSquare[KingSide][Black] = H8;
    castleRookSquare[KingSide][White] = H1;
    castleRookSquare[QueenSide][Black] = A8;
    castleRookSquare[QueenSide][White] = A1;
    // These are the squares between king and rook that must be empty: f and g on the king side, b,
    // c and d on the queen side.
    castleEmptyMask[KingSide][Black] = (1ull << F8) | (1ull << G8);
    castleEmptyMask[KingSide][White] = (1ull << F1) | (1ull << G1);
    castleEmptyMask[QueenSide][Black] = (1ull << B8) | (1ull << C8) | (1ull << D8);
    castleEmptyMask[QueenSide][White] = (1ull << B1) | (1ull << C1) | (1ull << D1);
    castlingRights = 15;
    epFile = 0;
    halfMoveClock = 0;
    sideToMove = White;
    opponent = Black;
    // The keys come last because they read the pieces, rights, en-passant file and side to move
    // set above.
    key = computeKey(*this);
    pawnKey = computePawnKey(*this);
}

Key computeKey(const Board& board) {
    Key k = 0;
    for (int colour = Black; colour <= White; ++colour)
        for (int type = Pawn; type <= King; ++type)
            for (Bitboard b = board.pieceBB[colour][type]; b;) k ^= ZobristPiece[type][colour][popLowestBit(b)];
    // epFile holds the file plus 1, so the key uses epFile - 1; the mask keeps that index in 0..7.
    if (board.epFile) k ^= ZobristEnPassant[(board.epFile - 1) & 7];
    // One lookup covers any mix of rights, because each entry already combines its bits' keys.
    k ^= ZobristCastling[board.castlingRights & 15];
    if (board.sideToMove == Black) k ^= ZobristBlackToMove;
    return k;
}

Key computePawnKey(const Board& board) {
    Key k = 0;
    for (int colour = Black; colour <= White; ++colour)
        for (Bitboard b = board.pieceBB[colour][Pawn]; b;) k ^= ZobristPiece[Pawn][colour][popLowestBit(b)];
    return k;
}

bool Board::isConsistent() const {
    // 1. Bitboard unions, disjoint piece sets.
    if (colourBB[Black] & colourBB[White]) return false;
    if (occupied != (colourBB[Black] | colourBB[White])) return false;
    Bitboard seen = 0;
    for (int colour = Black; colour <= White; ++colour) {
        // Type slots 0 and 7 belong to no piece type and must be empty.
        if (pieceBB[colour][NoPiece] || pieceBB[colour][7]) return false;
        Bitboard unionOfTypes = 0;
        for (int type = Pawn; type <= King; ++type) {
            // seen gathers every set of both colours, so a square held in two sets fails here,
            // whether the sets are of one colour or of both.
            if (seen & pieceBB[colour][type]) return false;
            seen |= pieceBB[colour][type];
            unionOfTypes |= pieceBB[colour][type];
        }
        if (unionOfTypes != colourBB[colour]) return false;
    }
    // 2. squareType agrees with the piece bitboards, 0 on empty squares.
    for (int square = 0; square < 64; ++square) {
        const Bitboard bit = 1ull << square;
        if (!(occupied & bit)) {
            if (squareType[square] != NoPiece) return false;
            continue;
        }
        const int type = squareType[square];
        if (type < Pawn || type > King) return false;
        // colourOn takes the colour from colourBB[White]; that colour's set for the recorded type
        // must hold the square.
        if (!(pieceBB[colourOn(square)][type] & bit)) return false;
    }
    // 3. King squares: the king's square, or NoSquare without a king. (A FEN
    // may give a colour two kings; then one of them is tracked.)
    for (int colour = Black; colour <= White; ++colour) {
        const Bitboard kings = pieceBB[colour][King];
        if (!kings) {
            if (kingSquare[colour] != NoSquare) return false;
        } else if (kingSquare[colour] < 0 || kingSquare[colour] >= 64 ||
                   !(kings & SquareBit[kingSquare[colour]])) {
            return false;
        }
    }
    // 4. Material, phase and signature sums.
    std::uint64_t signature = 0;
    for (int colour = Black; colour <= White; ++colour) {
        int value = 0;
        int weight = 0;
        for (int type = Pawn; type <= King; ++type) {
            const int count = countBits(pieceBB[colour][type]);
            value += count * PieceValue[type];
            weight += count * PhaseWeight[type];
            // Both colours add into one value, black in the low 32 bits and white in the high 32.
            signature += count * MaterialSignatureUnit[colour][type];
        }
        if (value != material[colour] || weight != colourPhase[colour]) return false;
    }
    if (signature != materialSignature) return false;
    if (phase != colourPhase[Black] + colourPhase[White]) return false;
    // 5. Keys. 6. Sides.
    if (key != computeKey(*this) || pawnKey != computePawnKey(*this)) return false;
    if ((sideToMove != White && sideToMove != Black) || opponent != 1 - sideToMove) return false;
    // epFile 0..8 covers "none" plus the eight files; only the low four bits of castlingRights are
    // allowed.
    return epFile <= 8 && castlingRights < 16;
}
