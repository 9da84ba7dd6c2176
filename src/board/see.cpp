// Static exchange evaluation by the swap-list method: the attackers of the
// destination are collected once, each side recaptures with its least
// valuable piece, sliders hidden behind a capturer join as it leaves, and a
// backward pass lets either side stop when going on would lose.
#include "board/see.h"

namespace {

// Which slider lines the moving piece can uncover: 1 diagonal, 2 orthogonal.
constexpr int SeeXray[8] = {0, 1, 0, 1, 2, 3, 0, 0};
constexpr int XrayDiagonal = 1;
constexpr int XrayOrthogonal = 2;

}  // namespace

int staticExchange(const Board& board, Move move) {
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const int mover = board.sideToMove;
    const int movingType = movePiece(move);

    const Bitboard diagonalSliders = board.pieceBB[Black][Bishop] | board.pieceBB[White][Bishop] |
                                     board.pieceBB[Black][Queen] | board.pieceBB[White][Queen];
    const Bitboard orthogonalSliders = board.pieceBB[Black][Rook] | board.pieceBB[White][Rook] |
                                       board.pieceBB[Black][Queen] | board.pieceBB[White][Queen];
    // 1. The mover leaves its square; an en-passant victim leaves too.
    const Bitboard before = board.occupied;
    Bitboard occ = before ^ SquareBit[from];
    if (isEnPassant(move)) occ &= NotSquareBit[mover == White ? to - 8 : to + 8];

    // 2. Every piece of either colour attacking the destination, with the
    //    sliders behind the mover (or behind the en-passant victim) for the
    //    lines it can uncover. A slider's attack set only grows as blockers
    //    leave, so the set seen through the emptied squares also holds every
    //    attacker seen on the full board.
    const Bitboard diagonalOcc = (SeeXray[movingType] & XrayDiagonal) ? occ : before;
    const Bitboard orthogonalOcc = (movingType == Pawn || (SeeXray[movingType] & XrayOrthogonal)) ? occ : before;
    Bitboard attackers = (PawnAttacks[White][to] & board.pieceBB[Black][Pawn]) |
                         (PawnAttacks[Black][to] & board.pieceBB[White][Pawn]) |
                         (KnightAttacks[to] & (board.pieceBB[Black][Knight] | board.pieceBB[White][Knight])) |
                         (KingAttacks[to] & (board.pieceBB[Black][King] | board.pieceBB[White][King])) |
                         (bishopAttacks(to, diagonalOcc) & diagonalSliders) |
                         (rookAttacks(to, orthogonalOcc) & orthogonalSliders);

    // 3. The first gain is the captured piece.
    int gain[32];
    gain[0] = SeeValue[moveCaptured(move)];

    // 4. Only pieces still on the board take part.
    attackers &= occ;
    if (!attackers) return gain[0];

    // 5. Alternate recaptures with the least valuable attacker.
    int side = flipColor(mover);
    int target = movingType;
    int d = 1;
    while (d < 32) {
        const Bitboard own = attackers & board.colourBB[side];
        int capturer = NoPiece;
        Bitboard capturerBit = 0;
        for (int type = Pawn; type <= King; ++type) {
            const Bitboard candidates = own & board.pieceBB[side][type];
            if (candidates) {
                capturer = type;
                capturerBit = candidates & (0 - candidates);
                break;
            }
        }
        if (capturer == NoPiece) break;

        occ ^= capturerBit;
        if (capturer == Pawn || capturer == Bishop || capturer == Queen)
            attackers |= bishopAttacks(to, occ) & diagonalSliders;
        if (capturer == Rook || capturer == Queen) attackers |= rookAttacks(to, occ) & orthogonalSliders;
        attackers &= occ;

        gain[d] = SeeValue[target] - gain[d - 1];
        ++d;
        if (target == King) break;

        side = flipColor(side);
        if (!attackers) break;
        target = capturer;
    }

    // 6. Backwards: each side may decline to continue the exchange.
    for (int i = d - 2; i >= 0; --i) {
        const int goOn = gain[i + 1];
        gain[i] = -(-gain[i] > goOn ? -gain[i] : goOn);
    }
    return gain[0];
}
