// Polyglot opening books: the format most chess GUIs and engines share.
// A book is a run of 16-byte big-endian records (64-bit position key,
// 16-bit move, 16-bit weight, 32-bit learn field) in ascending key order;
// the key is the format's own Zobrist hash of the position, computed from
// its published table of 781 random numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/types.h"

inline constexpr int PolyglotRecordSize = 16;

// The format's random numbers: 768 piece-square entries (64 per piece kind,
// kinds black pawn, white pawn, black knight, ... white king), then the four
// castling rights (white short, white long, black short, black long), the
// eight en-passant files and the number for white to move.
inline constexpr int PolyglotRandomCount = 781;
inline constexpr int PolyglotCastleOffset = 768;
inline constexpr int PolyglotEnPassantOffset = 772;
inline constexpr int PolyglotTurnOffset = 780;
extern const std::uint64_t PolyglotRandom[PolyglotRandomCount];

struct PolyglotRecord {
    std::uint64_t key = 0;
    std::uint16_t move = 0;  // to file 0-2, to rank 3-5, from file 6-8, from rank 9-11, promotion 12-14
    std::uint16_t weight = 0;
    std::uint32_t learn = 0;
};

// The Polyglot key of the position on the board. The en-passant file counts
// only when a pawn of the side to move stands beside the pawn that just made
// its double step (whether or not taking it would be legal), and the turn
// number is mixed in when white is to move.
std::uint64_t polyglotKey(const Board& board);

// The 16-bit book form of a Vexlor move: from and to squares (castling as
// king takes rook, which is also how Vexlor writes it) and the promotion
// piece (1 knight .. 4 queen).
std::uint16_t polyglotMoveCode(Move move);

// The legal move of the position that a book move code describes, matched
// on from square, to square and promotion piece; NullMove when no legal move
// fits. The board is unchanged afterwards.
Move polyglotMoveOnBoard(const Board& board, std::uint16_t code);

class PolyglotBook {
public:
    // Empties the book and reads records from a file image. The size must be
    // a multiple of 16; records out of key order are sorted (stable, so the
    // order of a position's moves is kept). Returns 1 on success, 0 with a
    // one-line reason in `problem` (the book is then empty).
    int fromBytes(const std::uint8_t* data, std::size_t size, std::string& problem);

    void clear();
    std::size_t size() const { return records.size(); }
    bool empty() const { return records.empty(); }
    const std::vector<PolyglotRecord>& allRecords() const { return records; }

    // The book moves of the position, decoded to Vexlor moves and checked for
    // legality (an illegal or undecodable record is skipped and logged at
    // debug level), with their weights, in file order; zero weights are
    // included. Writes at most `capacity` moves and returns how many.
    int movesFor(const Board& board, Move* moves, std::uint16_t* weights, int capacity) const;

private:
    std::vector<PolyglotRecord> records;
};
