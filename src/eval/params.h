// Every number the static evaluation uses, grouped in the order the
// evaluation applies them. None of them changes at run time; the derived
// halves (White piece-square rows, mobility tables) are written by
// initTables with the same values every time.
#pragma once

#include <cstdint>

// Index of the two phase halves of the tapered tables.
constexpr int MiddleGame = 0;
constexpr int Endgame = 1;

// --- Material adjustments and tempo -------------------------------------
constexpr int TempoBonus = 5;        // for the side to move, both phases
constexpr int BishopPairBonus = 50;  // two or more bishops
constexpr int NoPawnsPenalty = -50;  // a side without pawns

// --- Lazy evaluation ----------------------------------------------------
constexpr int LazyMargin = 324;

// --- Middle-game patterns -----------------------------------------------
constexpr int BlockedCentrePawnPenalty = -20;  // d/e pawn on its 2nd rank, square ahead occupied
constexpr int TrappedMinorPenalty = -100;      // knight or bishop caught on a7/h7 (a2/h2)
constexpr int ShutInRookPenalty = -50;         // rook boxed in by its own king on the back rank

// --- Pawn structure -----------------------------------------------------
constexpr int IsolatedPawnPenalty = -20;
constexpr int DoubledPawnPenalty = -10;
constexpr int BackwardPawnPenalty = -10;

// --- Rooks and queens ---------------------------------------------------
constexpr int RookOpenFileBonus = 20;      // no pawn at all on the file
constexpr int RookHalfOpenFileBonus = 10;  // only enemy pawns on the file
constexpr int RookOnSeventhBonus = 20;
constexpr int QueenOnSeventhBonus = 10;

// --- King safety --------------------------------------------------------
// Attack units per attacked king-zone square, by piece type.
constexpr int KingAttackWeight[8] = {0, 0, 2, 2, 3, 5, 0, 0};
constexpr int KingDangerMaxUnits = 30;  // more units read the last value
constexpr int KingDangerOverflow = 933;
constexpr int FullArmyMaterial = 4075;    // divisor of the king-safety term
constexpr int NoPawnShelterPenalty = 50;  // a file near the king without own pawns

// --- Phase and scale ----------------------------------------------------
constexpr int FullPhase = 24;
constexpr int FullScale = 32;         // scale factors are in 32nds
constexpr int EndgamePhaseLimit = 8;  // special endgames run at or below this phase

// --- Special endgames ---------------------------------------------------
constexpr int LoneKingRookBonus = 500;
constexpr int LoneKingQueenBonus = 975;
constexpr int KpkWinBase = 100;
constexpr int KpkWinPerRank = 8;
constexpr int InsufficientMaterialLimit = 325;

// --- Strength limitation ------------------------------------------------
// (the Elo range itself is strength.h's)
constexpr float StrengthPercentPerElo = 0.0625f;  // 16 Elo per percent

// --- Tables ---------------------------------------------------------------

// Piece-square values by piece code (colour * 8 + type) and square. The
// Black rows (codes 1..6) hold the constants as diagrams in reading order
// (rank 8 first); initTables derives the White rows (codes 9..14).
extern int32_t PieceSquareMiddle[16][64];
extern int32_t PieceSquareEnd[16][64];

// Mobility values by phase half and number of reachable squares.
extern int32_t KnightMobility[2][9];
extern int32_t BishopMobility[2][14];
extern int32_t RookMobility[2][15];
extern int32_t QueenMobility[2][28];

// Passed-pawn bonus by phase half and relative rank - 1.
extern const int32_t PassedPawnBonus[2][8];

// Knight outpost bonus by colour and square.
extern const int32_t KnightOutpost[2][64];

// King-shelter penalty by relative rank - 1 of the rearmost own pawn on a file.
extern const int32_t ShelterPenalty[8];

// King danger by attack units 0..31.
extern const int32_t KingDanger[32];

// Distance of a square from the centre, used to drive a lone king to the edge.
extern const int32_t EdgeDistance[64];

// Bonus for the attacking king by Chebyshev distance between the kings.
extern const int32_t KingProximity[8];

// Writes the White piece-square rows from the Black ones (square XOR 56).
void mirrorPieceSquareTables();

// Writes the four mobility tables (both phase halves).
void fillMobilityTables();
