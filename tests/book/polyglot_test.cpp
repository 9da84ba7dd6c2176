// Polyglot books: the position key against the format's published examples,
// reading book images (byte order, sorting, refused sizes) and turning book
// records into Vexlor's legal moves.
#include "book/polyglot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <random>

#include "board/fen.h"
#include "board/makemove.h"
#include "bookhelpers.h"

using namespace booktest;

namespace {

// Book records written highest byte first, as the format stores them.
struct PolyglotImage {
    std::vector<std::uint8_t> bytes;
    void put(std::uint64_t value, int size) {
        for (int i = size - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    PolyglotImage& record(const PolyglotRecord& r) {
        put(r.key, 8);
        put(r.move, 2);
        put(r.weight, 2);
        put(r.learn, 4);
        return *this;
    }
};

// The book code of a coordinate move ("e2e4"), with a promotion code (1 knight .. 4 queen).
std::uint16_t code(const char* text, int promotion = 0) {
    const int from = makeSquare(text[0] - 'a', text[1] - '1');
    const int to = makeSquare(text[2] - 'a', text[3] - '1');
    return static_cast<std::uint16_t>(to | from << 6 | promotion << 12);
}

Board boardFromFen(const char* fen) {
    ensureTables();
    Board board;
    EXPECT_EQ(setBoardFromFen(board, fen), 1) << fen;
    return board;
}

PolyglotBook loaded(const std::vector<std::uint8_t>& bytes) {
    PolyglotBook book;
    std::string problem;
    EXPECT_EQ(book.fromBytes(bytes.data(), bytes.size(), problem), 1) << problem;
    return book;
}

}  // namespace

// The example positions the format's description lists with their keys,
// reached by playing the moves (so the en-passant file comes from real
// double steps). After e2e4 no black pawn can take on e3 and the key leaves
// the file out; after f7f5 and c2c4 a pawn stands ready and it counts.
TEST(PolyglotKey, PublishedExamples) {
    struct Case {
        std::vector<const char*> moves;
        std::uint64_t key;
    };
    const Case cases[] = {
        {{}, 0x463b96181691fc9cull},
        {{"e2e4"}, 0x823c9b50fd114196ull},
        {{"e2e4", "d7d5"}, 0x0756b94461c50fb0ull},
        {{"e2e4", "d7d5", "e4e5"}, 0x662fafb965db29d4ull},
        {{"e2e4", "d7d5", "e4e5", "f7f5"}, 0x22a48b5a8e47ff78ull},
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2"}, 0x652a607ca3f242c1ull},
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2", "e8f7"}, 0x00fdd303c946bdd9ull},
        {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4"}, 0x3c8123ea7b067637ull},
        {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4", "b4c3", "a1a3"}, 0x5c3f9b829b279560ull},
    };
    for (const Case& c : cases) {
        const Board board = boardAfter(c.moves);
        EXPECT_EQ(polyglotKey(board), c.key) << "after " << c.moves.size() << " moves";
    }
}

// The en-passant file depends on a capturing pawn standing beside the pawn
// that just moved, not on the FEN's square and not on whether taking is
// legal: a pinned capturer still counts.
TEST(PolyglotKey, EnPassantFileOnlyWithAPawnBesideTheDoubleStep) {
    struct Case {
        const char* withSquare;
        const char* without;
        bool counts;
    };
    const Case cases[] = {
        // No white pawn next to d5.
        {"4k3/8/8/3p4/8/8/4P3/4K3 w - d6 0 1", "4k3/8/8/3p4/8/8/4P3/4K3 w - - 0 1", false},
        // A white pawn on the a-file far from h5.
        {"4k3/8/8/P6p/8/8/8/4K3 w - h6 0 1", "4k3/8/8/P6p/8/8/8/4K3 w - - 0 1", false},
        // e5 can take on d6.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", true},
        // Black's b4 pawn can take on a3 (edge file).
        {"4k3/8/8/8/Pp6/8/8/4K3 b - a3 0 1", "4k3/8/8/8/Pp6/8/8/4K3 b - - 0 1", true},
        // e5 is pinned to its king by the rook on e8, so exd6 is illegal; the file still counts.
        {"4r1k1/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "4r1k1/8/8/3pP3/8/8/8/4K3 w - - 0 1", true},
    };
    for (const Case& c : cases) {
        const Board withSquare = boardFromFen(c.withSquare);
        const Board without = boardFromFen(c.without);
        const int file = withSquare.epFile - 1;
        const std::uint64_t expected =
            polyglotKey(without) ^ (c.counts ? PolyglotRandom[PolyglotEnPassantOffset + file] : 0);
        EXPECT_EQ(polyglotKey(withSquare), expected) << c.withSquare;
    }
    Board pinned = boardFromFen(cases[4].withSquare);
    EXPECT_EQ(legalMove(pinned, "e5d6"), NullMove) << "the pinned case must really be pinned";
}

// One image holds the records of several positions, each position's records
// in the order given; every position then gets exactly its legal moves back,
// decoded, with their weights, in file order. Castling is written king takes
// rook, promotions carry the piece code; records that fit no legal move
// (wrong destination, a promotion code on a plain move, a missing promotion,
// the empty move a1a1) are skipped. Weights test the byte order.
TEST(PolyglotBook, RecordsDecodeToLegalMoves) {
    struct BookMove {
        std::uint16_t code;
        std::uint16_t weight;
    };
    struct Expected {
        const char* move;  // coordinate text as Vexlor writes it
        std::uint16_t weight;
    };
    struct Case {
        const char* fen;
        std::vector<BookMove> records;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         {{code("e2e4"), 0x0102},
          {code("e2e5"), 9},
          {code("d2d4"), 0},
          {0, 7},
          {code("g1f3"), 0xff00},
          {code("e2e4", 4), 3}},
         {{"e2e4", 0x0102}, {"d2d4", 0}, {"g1f3", 0xff00}}},
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1",
         {{code("e1a1"), 5}, {code("e1h1"), 6}, {code("e1g1"), 1}},
         {{"e1c1", 5}, {"e1g1", 6}}},
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1",
         {{code("e8h8"), 300}, {code("e8a8"), 200}},
         {{"e8g8", 300}, {"e8c8", 200}}},
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1",
         {{code("b7b8", 4), 40},
          {code("b7b8"), 1},
          {code("b7a8", 1), 10},
          {code("b7a8", 3), 20},
          {code("b7b8", 5), 2}},
         {{"b7b8q", 40}, {"b7a8n", 10}, {"b7a8r", 20}}},
    };
    PolyglotImage image;
    for (const Case& c : cases) {
        const std::uint64_t key = polyglotKey(boardFromFen(c.fen));
        for (const BookMove& m : c.records) image.record({key, m.code, m.weight, 0xdeadbeef});
    }
    const PolyglotBook book = loaded(image.bytes);

    for (const Case& c : cases) {
        Board board = boardFromFen(c.fen);
        Move moves[8];
        std::uint16_t weights[8];
        const int count = book.movesFor(board, moves, weights, 8);
        ASSERT_EQ(count, static_cast<int>(c.expected.size())) << c.fen;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(moves[i], legalMove(board, c.expected[i].move)) << c.fen << " " << c.expected[i].move;
            EXPECT_EQ(weights[i], c.expected[i].weight) << c.fen << " " << c.expected[i].move;
            EXPECT_EQ(polyglotMoveOnBoard(board, polyglotMoveCode(moves[i])), moves[i]);
        }
    }

    // A capacity smaller than the position's moves keeps the first ones.
    Board start = boardFromFen(cases[0].fen);
    Move moves[1];
    std::uint16_t weights[1];
    EXPECT_EQ(book.movesFor(start, moves, weights, 1), 1);
    EXPECT_EQ(moves[0], legalMove(start, "e2e4"));
    // A position the book does not hold.
    Board after = boardAfter({"e2e4"});
    EXPECT_EQ(book.movesFor(after, moves, weights, 1), 0);
}

// Records out of key order are sorted, and records with the same key keep
// their file order; every field is read highest byte first.
TEST(PolyglotBook, UnsortedRecordsAreSortedStably) {
    std::mt19937_64 random(20261213);
    std::vector<std::uint64_t> keys(25);
    for (std::uint64_t& key : keys) key = random();
    std::vector<PolyglotRecord> records;
    PolyglotImage image;
    for (int i = 0; i < 400; ++i) {
        const PolyglotRecord r{keys[random() % keys.size()], static_cast<std::uint16_t>(i),
                               static_cast<std::uint16_t>(0x8001 + 3 * i), static_cast<std::uint32_t>(random())};
        records.push_back(r);
        image.record(r);
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const PolyglotRecord& a, const PolyglotRecord& b) { return a.key < b.key; });

    const PolyglotBook book = loaded(image.bytes);
    ASSERT_EQ(book.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const PolyglotRecord& r = book.allRecords()[i];
        EXPECT_EQ(r.key, records[i].key) << i;
        EXPECT_EQ(r.move, records[i].move) << i;
        EXPECT_EQ(r.weight, records[i].weight) << i;
        EXPECT_EQ(r.learn, records[i].learn) << i;
    }
}

// Images that are not a whole number of records, or hold none, are refused
// with a reason, and a refused load leaves the book empty.
TEST(PolyglotBook, BadSizesAreRefused) {
    struct Case {
        std::size_t size;
        const char* reason;
    };
    const Case cases[] = {{0, "empty"},
                          {1, "multiple of 16"},
                          {15, "multiple of 16"},
                          {17, "multiple of 16"},
                          {16 * 3 + 8, "multiple of 16"}};
    PolyglotImage good;
    good.record({1, code("e2e4"), 1, 0});
    const std::vector<std::uint8_t> bytes(64, 0);
    for (const Case& c : cases) {
        PolyglotBook book = loaded(good.bytes);
        std::string problem;
        EXPECT_EQ(book.fromBytes(bytes.data(), c.size, problem), 0) << c.size;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << c.size << ": " << problem;
        EXPECT_TRUE(book.empty()) << c.size;
    }
}

// A million records, in key order or shuffled, all load and end in key
// order (bench_polyglot_lines -million times the same loads).
TEST(PolyglotBook, AMillionRecordsLoadInKeyOrder) {
    constexpr std::size_t Count = 1000000;
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> keys(Count);
    for (std::uint64_t& key : keys) key = random();
    std::sort(keys.begin(), keys.end());
    PolyglotImage sorted;
    sorted.bytes.reserve(Count * PolyglotRecordSize);
    for (std::uint64_t key : keys) sorted.record({key, code("e2e4"), 1, 0});
    std::shuffle(keys.begin(), keys.end(), random);
    PolyglotImage shuffled;
    shuffled.bytes.reserve(Count * PolyglotRecordSize);
    for (std::uint64_t key : keys) shuffled.record({key, code("e2e4"), 1, 0});

    for (const PolyglotImage* image : {&sorted, &shuffled}) {
        PolyglotBook book;
        std::string problem;
        ASSERT_EQ(book.fromBytes(image->bytes.data(), image->bytes.size(), problem), 1);
        EXPECT_EQ(book.size(), Count);
        EXPECT_TRUE(
            std::is_sorted(book.allRecords().begin(), book.allRecords().end(),
                           [](const PolyglotRecord& a, const PolyglotRecord& b) { return a.key < b.key; }));
    }
}
