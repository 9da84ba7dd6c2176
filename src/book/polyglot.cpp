#include "book/polyglot.h"

#include <algorithm>
#include <cinttypes>

#include "board/makemove.h"
#include "board/move.h"
#include "log/logger.h"

namespace {

// Piece kind of the format: pawn 0/1 (black/white), knight 2/3, ... king 10/11.
int pieceKind(int type, int colour) { return 2 * (type - 1) + (colour == White ? 1 : 0); }

std::uint64_t pieceTerm(const Board& board) {
    std::uint64_t key = 0;
    for (int colour = Black; colour <= White; ++colour)
        for (int type = Pawn; type <= King; ++type)
            for (Bitboard pieces = board.pieceBB[colour][type]; pieces; pieces &= pieces - 1)
                key ^= PolyglotRandom[64 * pieceKind(type, colour) + lowestBit(pieces)];
    return key;
}

// Vexlor's right bits are in the format's order (white short, white long,
// black short, black long), so bit i selects castling number i.
std::uint64_t castleTerm(const Board& board) {
    std::uint64_t key = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (board.castlingRights & (1 << bit)) key ^= PolyglotRandom[PolyglotCastleOffset + bit];
    return key;
}

// The en-passant file counts only when a pawn of the side to move stands
// beside the pawn that just made its double step, whether or not taking it
// would be legal; an en-passant square nobody can use leaves the key alone.
std::uint64_t enPassantTerm(const Board& board) {
    if (board.epFile == 0) return 0;
    const int file = board.epFile - 1;
    const int target = makeSquare(file, board.sideToMove == White ? 5 : 2);
    const Bitboard capturers = PawnAttacks[board.opponent][target] & board.pieceBB[board.sideToMove][Pawn];
    return capturers ? PolyglotRandom[PolyglotEnPassantOffset + file] : 0;
}

// Book promotion code (1 knight .. 4 queen) of a Vexlor piece type, and back.
int promotionCode(int piece) { return piece == NoPiece ? 0 : piece - Knight + 1; }

// Big-endian field of `bytes` bytes starting at data.
std::uint64_t readBigEndian(const std::uint8_t* data, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | data[i];
    return value;
}

PolyglotRecord readRecord(const std::uint8_t* data) {
    PolyglotRecord record;
    record.key = readBigEndian(data, 8);
    record.move = static_cast<std::uint16_t>(readBigEndian(data + 8, 2));
    record.weight = static_cast<std::uint16_t>(readBigEndian(data + 10, 2));
    record.learn = static_cast<std::uint32_t>(readBigEndian(data + 12, 4));
    return record;
}

// The legal move among `legal` whose book code is `code`, or NullMove.
Move matchCode(const MoveEntry* legal, int count, std::uint16_t code) {
    for (int i = 0; i < count; ++i)
        if (polyglotMoveCode(legal[i].move) == code) return legal[i].move;
    return NullMove;
}

bool keyBefore(const PolyglotRecord& a, const PolyglotRecord& b) { return a.key < b.key; }

}  // namespace

std::uint64_t polyglotKey(const Board& board) {
    std::uint64_t key = pieceTerm(board) ^ castleTerm(board) ^ enPassantTerm(board);
    if (board.sideToMove == White) key ^= PolyglotRandom[PolyglotTurnOffset];
    return key;
}

std::uint16_t polyglotMoveCode(Move move) {
    const int code = moveTo(move) | moveFrom(move) << 6 | promotionCode(movePromotion(move)) << 12;
    return static_cast<std::uint16_t>(code);
}

Move polyglotMoveOnBoard(const Board& board, std::uint16_t code) {
    Board scratch = board;
    MoveEntry legal[MaxMoves];
    const int count = generateLegalMoves(scratch, legal, isInCheck(scratch));
    return matchCode(legal, count, code);
}

void PolyglotBook::clear() { records.clear(); }

int PolyglotBook::fromBytes(const std::uint8_t* data, std::size_t size, std::string& problem) {
    clear();
    if (size == 0) {
        problem = "the book is empty";
        return 0;
    }
    if (size % PolyglotRecordSize != 0) {
        problem = "the book size " + std::to_string(size) + " is not a multiple of " +
                  std::to_string(PolyglotRecordSize) + " bytes";
        return 0;
    }
    const std::size_t count = size / PolyglotRecordSize;
    records.resize(count);
    bool sorted = true;
    for (std::size_t i = 0; i < count; ++i) {
        records[i] = readRecord(data + i * PolyglotRecordSize);
        if (i > 0 && records[i].key < records[i - 1].key) sorted = false;
    }
    // Books are written sorted; a hand-edited one may not be. The sort is
    // stable so that a position's moves keep their file order.
    if (!sorted) std::stable_sort(records.begin(), records.end(), keyBefore);
    problem.clear();
    return 1;
}

int PolyglotBook::movesFor(const Board& board, Move* moves, std::uint16_t* weights, int capacity) const {
    PolyglotRecord probe;
    probe.key = polyglotKey(board);
    const auto [first, last] = std::equal_range(records.begin(), records.end(), probe, keyBefore);
    if (first == last) return 0;

    Board scratch = board;
    MoveEntry legal[MaxMoves];
    const int legalCount = generateLegalMoves(scratch, legal, isInCheck(scratch));
    int found = 0;
    for (auto record = first; record != last && found < capacity; ++record) {
        const Move move = matchCode(legal, legalCount, record->move);
        if (move == NullMove) {
            logger.logWrite(LogDebug,
                            "Polyglot book move 0x%04x of position 0x%016" PRIx64 " is not legal, skipped",
                            record->move, record->key);
            continue;
        }
        moves[found] = move;
        weights[found] = record->weight;
        ++found;
    }
    return found;
}
