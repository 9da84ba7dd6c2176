// King and pawn against king: the lookup, and the retrograde analysis that
// produced the constant bitbase (kept so tests can rebuild and compare it).
#include "eval/kpk.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "board/types.h"

namespace {

constexpr int PositionCount = 1 << 18;

// Chebyshev distance between two squares.
int distance(int a, int b) {
    const int df = fileOf(a) > fileOf(b) ? fileOf(a) - fileOf(b) : fileOf(b) - fileOf(a);
    const int dr = rankOf(a) > rankOf(b) ? rankOf(a) - rankOf(b) : rankOf(b) - rankOf(a);
    return df > dr ? df : dr;
}

bool touches(int a, int b) { return distance(a, b) == 1; }

// Squares a White pawn on `pawn` attacks contain `square`.
bool pawnAttacks(int pawn, int square) {
    return rankOf(square) == rankOf(pawn) + 1 &&
           (fileOf(square) == fileOf(pawn) - 1 || fileOf(square) == fileOf(pawn) + 1);
}

constexpr int KingSteps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// The square one king step away, or -1 off the board.
int kingStep(int square, int step) {
    const int file = fileOf(square) + KingSteps[step][0];
    const int rank = rankOf(square) + KingSteps[step][1];
    if (file < 0 || file > 7 || rank < 0 || rank > 7) return -1;
    return makeSquare(file, rank);
}

enum State : uint8_t { Invalid, Unknown, Won, Drawn };

}  // namespace

bool kpkWins(int pawnColour, int sideToMove, int strongKing, int weakKing, int pawn) {
    if ((strongKing | weakKing | pawn) & ~63) return false;
    int whiteKing = strongKing;
    int blackKing = weakKing;
    int side = sideToMove;
    // A Black pawn becomes a White one by turning the board over.
    if (pawnColour == Black) {
        whiteKing ^= 56;
        blackKing ^= 56;
        pawn ^= 56;
        side = flipColor(side);
    }
    // The bitbase holds pawns on files a..d; the other half is a mirror image.
    if (fileOf(pawn) > 3) {
        whiteKing ^= 7;
        blackKing ^= 7;
        pawn ^= 7;
    }
    const uint32_t index = kpkIndex(side & 1, whiteKing, blackKing, pawn);
    return (KpkBitbase[index >> 5] >> (index & 31)) & 1;
}

void generateKpkBitbase(uint32_t* words) {
    std::vector<uint8_t> state(PositionCount, Invalid);

    // Classify every placement: invalid, decided at once, or still unknown.
    for (int side = 0; side < 2; ++side) {
        for (int rank = 1; rank <= 6; ++rank) {
            for (int file = 0; file < 4; ++file) {
                const int pawn = makeSquare(file, rank);
                for (int wk = 0; wk < 64; ++wk) {
                    for (int bk = 0; bk < 64; ++bk) {
                        const uint32_t index = kpkIndex(side, wk, bk, pawn);
                        if (wk == bk || wk == pawn || bk == pawn || touches(wk, bk)) continue;
                        if (side == White && pawnAttacks(pawn, bk)) continue;
                        uint8_t s = Unknown;
                        if (side == White) {
                            const int ahead = pawn + 8;
                            if (rank == 6 && ahead != wk && ahead != bk &&
                                (!touches(bk, ahead) || touches(wk, ahead)))
                                s = Won;
                        } else {
                            bool anyMove = false;
                            for (int step = 0; step < 8; ++step) {
                                const int to = kingStep(bk, step);
                                if (to < 0 || to == wk || touches(to, wk) || pawnAttacks(pawn, to)) continue;
                                anyMove = true;
                            }
                            if (!anyMove || (touches(bk, pawn) && !touches(wk, pawn))) s = Drawn;
                        }
                        state[index] = s;
                    }
                }
            }
        }
    }

    // Propagate wins until a whole pass finds nothing new.
    bool changed = true;
    while (changed) {
        changed = false;
        for (uint32_t index = 0; index < PositionCount; ++index) {
            if (state[index] != Unknown) continue;
            const int side = static_cast<int>(index >> 17);
            const int pawnSlot = static_cast<int>((index >> 12) & 31);
            const int pawn = makeSquare(pawnSlot & 3, pawnSlot >> 2);
            const int wk = static_cast<int>((index >> 6) & 63);
            const int bk = static_cast<int>(index & 63);
            bool won = false;
            if (side == White) {
                // Some White move reaches a won Black-to-move placement.
                for (int step = 0; step < 8 && !won; ++step) {
                    const int to = kingStep(wk, step);
                    if (to < 0 || to == pawn || to == bk || touches(to, bk)) continue;
                    won = state[kpkIndex(Black, to, bk, pawn)] == Won;
                }
                const int ahead = pawn + 8;
                if (!won && rankOf(ahead) < 7 && ahead != wk && ahead != bk) {
                    won = state[kpkIndex(Black, wk, bk, ahead)] == Won;
                    const int twoAhead = ahead + 8;
                    if (!won && rankOf(pawn) == 1 && twoAhead != wk && twoAhead != bk)
                        won = state[kpkIndex(Black, wk, bk, twoAhead)] == Won;
                }
            } else {
                // Every legal Black move reaches a won White-to-move placement.
                won = true;
                for (int step = 0; step < 8 && won; ++step) {
                    const int to = kingStep(bk, step);
                    if (to < 0 || to == wk || touches(to, wk) || pawnAttacks(pawn, to)) continue;
                    if (to == pawn || state[kpkIndex(White, wk, to, pawn)] != Won) won = false;
                }
            }
            if (won) {
                state[index] = Won;
                changed = true;
            }
        }
    }

    std::memset(words, 0, KpkWordCount * sizeof(uint32_t));
    for (uint32_t index = 0; index < PositionCount; ++index) {
        if (state[index] == Won) words[index >> 5] |= 1u << (index & 31);
    }
}
