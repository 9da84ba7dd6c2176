// OpeningBook: insertion, the book file (reading, writing, damaged files)
// and the weighted probe.
#include "book/book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>

#include "book/polyglot.h"
#include "bookhelpers.h"
#include "referencebook.h"
#include "search/engine.h"

using namespace booktest;

namespace {

// A book image written field by field.
struct ImageWriter {
    // Numbers are appended least significant byte first, so the image is little-endian throughout.
    std::vector<std::uint8_t> bytes;
    ImageWriter& raw(const char* text) {
        // The terminating zero is not written, so "BOOK" adds four bytes.
        for (const char* p = text; *p != '\0'; ++p) bytes.push_back(static_cast<std::uint8_t>(*p));
        return *this;
    }
    ImageWriter& u32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    ImageWriter& u64(std::uint64_t value) {
        // The low 32 bits are written before the high ones, which keeps the 64-bit key
        // little-endian.
        return u32(static_cast<std::uint32_t>(value)).u32(static_cast<std::uint32_t>(value >> 32));
    }
    ImageWriter& header(std::int32_t entryCount) {
        // A header is 12 bytes: the four-byte magic, the format word and the entry count.
        return raw("BOOK").u32(BookFormatWord).u32(static_cast<std::uint32_t>(entryCount));
    }
    ImageWriter& entry(std::uint64_t key, std::int32_t moveCount) {
        // An entry header is 12 bytes (key and move count) and the count of move records after it
        // is up to the caller.
        return u64(key).u32(static_cast<std::uint32_t>(moveCount));
    }
    ImageWriter& move(std::uint32_t word, std::int32_t weight, std::uint8_t white, std::uint8_t black) {
        // A move record is 10 bytes: the move word, the weight, then one byte each for the white
        // and black percentages.
        u32(word).u32(static_cast<std::uint32_t>(weight));
        bytes.push_back(white);
        bytes.push_back(black);
        return *this;
    }
};

// A Polyglot image: 16-byte big-endian records.
struct PolyglotWriter {
    std::vector<std::uint8_t> bytes;
    PolyglotWriter& record(std::uint64_t key, std::uint16_t move, std::uint16_t weight) {
        // The key goes in most significant byte first, then the move and the weight, each
        // big-endian, then four zero bytes, 16 bytes per record.
        for (int i = 7; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(key >> (8 * i)));
        bytes.push_back(static_cast<std::uint8_t>(move >> 8));
        bytes.push_back(static_cast<std::uint8_t>(move));
        bytes.push_back(static_cast<std::uint8_t>(weight >> 8));
        bytes.push_back(static_cast<std::uint8_t>(weight));
        for (int i = 0; i < 4; ++i) bytes.push_back(0);  // learn
        return *this;
    }
    // A record of the coordinate move on the board.
    PolyglotWriter& move(Board& board, const char* coordinate, std::uint16_t weight) {
        // An illegal coordinate fails the test and names the coordinate, but a record is still
        // written.
        Move word = legalMove(board, coordinate);
        EXPECT_NE(word, NullMove) << coordinate;
        return record(polyglotKey(board), polyglotMoveCode(word), weight);
    }
};

OpeningBook bookFromImage(const std::vector<std::uint8_t>& image, int expectedResult = 1,
                          bool expectTruncated = false) {
    OpeningBook book;
    bool truncated = false;
    // Checks both the result of fromBytes and whether it reported the image as truncated, then
    // returns the book for further checks.
    EXPECT_EQ(book.fromBytes(image.data(), image.size(), truncated), expectedResult);
    EXPECT_EQ(truncated, expectTruncated);
    return book;
}

void expectSameEntries(const std::vector<BookEntry>& actual, const std::vector<BookEntry>& expected) {
    // Sizes, keys and move counts are asserted so that the loop never reads moves past a
    // mismatched count.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].key, expected[i].key) << "entry " << i;
        ASSERT_EQ(actual[i].moveCount, expected[i].moveCount) << "entry " << i;
        for (int j = 0; j < actual[i].moveCount; ++j) {
            EXPECT_EQ(actual[i].moves[j].move, expected[i].moves[j].move);
            EXPECT_EQ(actual[i].moves[j].weight, expected[i].moves[j].weight);
            EXPECT_EQ(actual[i].moves[j].whiteWinPercent, expected[i].moves[j].whiteWinPercent);
            EXPECT_EQ(actual[i].moves[j].blackWinPercent, expected[i].moves[j].blackWinPercent);
        }
    }
}

}  // namespace

TEST(OpeningBookInsertion, RepeatedKeysMergeAndTheFirstWeightStays) {
    OpeningBook book;
    // Arguments are key, move, weight and the white and black percentages; key 7 stays entry 0
    // although 3 is smaller, because entries keep insertion order until sorted.
    book.addMove(7, 100, 5, 60, 20);
    book.addMove(3, 200, 1, 0, 0);
    book.addMove(7, 101, 2, 10, 10);
    book.addMove(7, 100, 9, 99, 99);  // already there: ignored
    ASSERT_EQ(book.size(), 2u);
    const BookEntry& first = book.entry(0);
    EXPECT_EQ(first.key, 7u);
    ASSERT_EQ(first.moveCount, 2);
    EXPECT_EQ(first.moves[0].move, 100u);
    EXPECT_EQ(first.moves[0].weight, 5);
    EXPECT_EQ(first.moves[0].whiteWinPercent, 60);
    EXPECT_EQ(first.moves[0].blackWinPercent, 20);
    EXPECT_EQ(first.moves[1].move, 101u);
}

TEST(OpeningBookInsertion, AnEntryKeepsAtMostSixteenMoves) {
    OpeningBook book;
    // Twenty moves are offered and only the first sixteen are kept; later ones are dropped rather
    // than replacing earlier ones, so slot 15 holds move 16.
    for (std::uint32_t move = 1; move <= 20; ++move) book.addMove(42, move, static_cast<std::int32_t>(move), 0, 0);
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book.entry(0).moveCount, BookMaxMoves);
    EXPECT_EQ(book.entry(0).moves[15].move, 16u);
}

TEST(OpeningBookFile, WriteSortsAndReadsBackByteForByte) {
    OpeningBook book;
    // Keys chosen so that signed order would differ from unsigned order.
    book.addMove(0x8000000000000001ull, 11, 1, 10, 20);
    book.addMove(5, 21, 2, 0, 0);
    book.addMove(5, 22, 7, 50, 25);
    book.addMove(5, 23, 3, 1, 2);
    // Sorting puts entries in unsigned key order and each entry's moves by falling weight: 22 (7),
    // 23 (3), 21 (2).
    book.sortForWriting();
    std::vector<std::uint8_t> bytes = book.toBytes();

    std::vector<std::uint8_t> expected = ImageWriter()
                                             .header(2)
                                             .entry(5, 3)
                                             .move(22, 7, 50, 25)
                                             .move(23, 3, 1, 2)
                                             .move(21, 2, 0, 0)
                                             .entry(0x8000000000000001ull, 1)
                                             .move(11, 1, 10, 20)
                                             .bytes;
    // The sorted book must serialise to exactly the hand-built image, header included.
    EXPECT_EQ(bytes, expected);

    std::string path = tempPath("roundtrip.bin");
    ASSERT_EQ(book.writeFile(path.c_str()), 1);
    EXPECT_EQ(readFile(path), expected);
    OpeningBook loaded;
    EXPECT_EQ(loaded.readFile(path.c_str()), 1);
    // Reading the written file back must give the same entries in the same order.
    expectSameEntries(loaded.allEntries(), book.allEntries());
    std::remove(path.c_str());
}

TEST(OpeningBookFile, EqualWeightsKeepTheExchangeOrder) {
    // Slot i swaps with each later heavier slot: weights 1,2,2,3 end as
    // 3 (d), 2 (b), 2 (c), 1 (a) only if the exchanges run as written;
    // check against the plain reference on many random entries.
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        OpeningBook book;
        // Between one and sixteen moves with weights 0 to 3, so equal weights are common and the
        // tie order gets exercised.
        int moveCount = 1 + static_cast<int>(random() % 16);
        for (int i = 0; i < moveCount; ++i)
            book.addMove(1, static_cast<std::uint32_t>(i + 1), static_cast<std::int32_t>(random() % 4), 0, 0);
        // The expected entry is the unsorted book run through the same exchange loop.
        std::vector<BookEntry> expected(book.allEntries());
        for (int i = 0; i < moveCount; ++i)
            for (int j = i + 1; j < moveCount; ++j)
                if (expected[0].moves[j].weight > expected[0].moves[i].weight)
                    std::swap(expected[0].moves[i], expected[0].moves[j]);
        book.sortForWriting();
        expectSameEntries(book.allEntries(), expected);
    }
}

// result is what fromBytes returns, truncated the flag it must set and entries the number of
// positions it must keep.
struct ImageCase {
    const char* name;
    std::vector<std::uint8_t> image;
    int result;
    bool truncated;
    std::size_t entries;
};

TEST(OpeningBookFile, HeadersAndDamagedImages) {
    // Traced cases: a negative entry count reads nothing; a count larger than the data keeps the
    // one complete entry and sets truncated; an entry with a negative move count is skipped and
    // the next entry header follows it directly; a second move record missing one byte keeps the
    // entry with its first move; cutting 5 bytes off the second entry header keeps only the first
    // entry.
    const ImageCase cases[] = {
        {"empty book of 12 bytes", ImageWriter().header(0).bytes, 1, false, 0},
        {"bad magic", ImageWriter().raw("BOOX").u32(BookFormatWord).u32(0).bytes, 0, false, 0},
        {"empty file", {}, 0, false, 0},
        {"magic only", ImageWriter().raw("BOOK").bytes, 1, true, 0},
        {"negative count", ImageWriter().header(-5).entry(1, 1).move(1, 1, 0, 0).bytes, 1, false, 0},
        {"count larger than the data", ImageWriter().header(1000000).entry(1, 1).move(1, 1, 0, 0).bytes, 1, true,
         1},
        {"absurd move count", ImageWriter().header(1).entry(1, 0x7fffffff).move(1, 1, 0, 0).move(2, 1, 0, 0).bytes,
         1, true, 1},
        {"negative move count", ImageWriter().header(2).entry(1, -3).entry(2, 1).move(9, 1, 0, 0).bytes, 1, false,
         1},
        {"move record cut short",
         [] {
             auto bytes = ImageWriter().header(1).entry(1, 2).move(1, 1, 0, 0).move(2, 1, 0, 0).bytes;
             // Dropping the last byte leaves the second move record one byte short.
             bytes.pop_back();
             return bytes;
         }(),
         1, true, 1},
        {"entry header cut short",
         [] {
             auto bytes = ImageWriter().header(2).entry(1, 1).move(1, 1, 0, 0).entry(2, 1).bytes;
             // Five bytes off the end cut into the 12-byte header of the second entry, which has
             // no moves yet.
             bytes.resize(bytes.size() - 5);
             return bytes;
         }(),
         1, true, 1},
        {"trailing bytes ignored", ImageWriter().header(1).entry(3, 1).move(1, 1, 0, 0).raw("junk").bytes, 1,
         false, 1},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpeningBook book = bookFromImage(c.image, c.result, c.truncated);
        EXPECT_EQ(book.size(), c.entries);
        // Whatever the damage, the entries must match those the plain reference reader keeps.
        expectSameEntries(book.allEntries(), referenceLoad(c.image));
    }
}

TEST(OpeningBookFile, MoreThanSixteenMovesInOneRecordKeepTheFirstSixteen) {
    ImageWriter image;
    image.header(1).entry(77, 20);
    // Weights fall from 20 to 1 and moves are numbered 1 to 20, so keeping the first sixteen means
    // move 16 is last.
    for (std::uint32_t i = 1; i <= 20; ++i) image.move(i, static_cast<std::int32_t>(21 - i), 0, 0);
    OpeningBook book = bookFromImage(image.bytes);
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book.entry(0).moveCount, 16);
    EXPECT_EQ(book.entry(0).moves[15].move, 16u);
}

TEST(OpeningBookFile, DuplicateKeysInOneFileMerge) {
    auto image = ImageWriter()
                     .header(3)
                     .entry(10, 2)
                     .move(1, 4, 0, 0)
                     .move(2, 3, 0, 0)
                     .entry(20, 1)
                     .move(5, 1, 0, 0)
                     .entry(10, 2)
                     .move(2, 99, 0, 0)  // repeated move: the first weight stays
                     .move(3, 1, 0, 0)
                     .bytes;
    OpeningBook book = bookFromImage(image);
    ASSERT_EQ(book.size(), 2u);
    const BookEntry& merged = book.entry(0);
    EXPECT_EQ(merged.key, 10u);
    ASSERT_EQ(merged.moveCount, 3);
    // The merged entry keeps key 10 first with moves 1, 2, 3; move 2 keeps its first weight, 3.
    EXPECT_EQ(merged.moves[1].weight, 3);
    EXPECT_EQ(merged.moves[2].move, 3u);
    expectSameEntries(book.allEntries(), referenceLoad(image));
}

TEST(OpeningBookFile, RandomDamageNeverReadsOutOfBoundsAndMatchesThePlainReader) {
    std::mt19937 random(11);
    ImageWriter good;
    good.header(40);
    for (std::uint64_t key = 1; key <= 40; ++key) {
        // Each key gets one to five moves with falling weights, giving entries of different
        // lengths to cut into.
        int moves = 1 + static_cast<int>(key % 5);
        good.entry(key * 0x9E3779B97F4A7C15ull, moves);
        for (int i = 0; i < moves; ++i) good.move(static_cast<std::uint32_t>(i + 1), 5 - i, 10, 20);
    }
#ifdef VEXLOR_SLOW_BUILD
    const int rounds = 300;
#else
    const int rounds = 3000;
#endif
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::uint8_t> image = good.bytes;
        // Any length from zero up to the whole image can be kept.
        image.resize(random() % (image.size() + 1));  // truncation
        int flips = static_cast<int>(random() % 4);
        // Bytes are only changed from index 4 on, so the magic stays intact whenever at least four
        // bytes remain, which is why the result must be 1 exactly then.
        for (int f = 0; f < flips && image.size() > 4; ++f)  // corruption after the magic
            image[4 + random() % (image.size() - 4)] = static_cast<std::uint8_t>(random());
        OpeningBook book;
        bool truncated = false;
        int result = book.fromBytes(image.data(), image.size(), truncated);
        EXPECT_EQ(result, image.size() >= 4 ? 1 : 0);
        expectSameEntries(book.allEntries(), referenceLoad(image));
        for (const BookEntry& entry : book.allEntries()) {
            // However the counts were damaged, every kept entry has between one and sixteen moves.
            EXPECT_GE(entry.moveCount, 1);
            EXPECT_LE(entry.moveCount, BookMaxMoves);
            book.probeKey(entry.key);  // weights may be anything: must not divide by zero
        }
    }
}

TEST(OpeningBookFile, MissingFileAndBadMagicThroughTheFileReader) {
    OpeningBook book;
    book.addMove(1, 1, 1, 0, 0);
    // A failed read returns 0 and also empties a book that already held moves.
    EXPECT_EQ(book.readFile(tempPath("does-not-exist.bin").c_str()), 0);
    EXPECT_TRUE(book.empty());

    std::string path = tempPath("badmagic.bin");
    writeFile(path, ImageWriter().raw("KOOB").u32(BookFormatWord).u32(0).bytes);
    // A move is added again so the bad-magic read is also seen to empty a non-empty book.
    book.addMove(1, 1, 1, 0, 0);
    EXPECT_EQ(book.readFile(path.c_str()), 0);
    EXPECT_TRUE(book.empty());
    std::remove(path.c_str());
}

// A load that fails says why, so that a front end can tell a missing book
// from a file that is not a book at all.
TEST(OpeningBookFile, LoadStatusTellsWhyALoadFailed) {
    std::string directory = tempPath("status-dir");
    // The directory is given to the loader as a path it can open but cannot read as a file.
    std::filesystem::create_directory(directory);
    const struct {
        const char* name;
        std::vector<std::uint8_t> image;  // written to the file unless missing
        bool missing;
        bool isDirectory;
        int result;
        BookLoadStatus status;
        const char* text;
    } cases[] = {
        {"whole book", ImageWriter().header(1).entry(5, 1).move(7, 1, 0, 0).bytes, false, false, 1,
         BookLoadStatus::Loaded, "book file loaded"},
        {"missing", {}, true, false, 0, BookLoadStatus::NotFound, "book file not found"},
        {"bad magic", ImageWriter().raw("KOOB").u32(BookFormatWord).u32(0).bytes, false, false, 0,
         BookLoadStatus::NotABook, "book file is not a Vexlor book (bad magic number)"},
        {"text file", ImageWriter().raw("[Event \"x\"]\n1. e4 e5 *\n").bytes, false, false, 0,
         BookLoadStatus::NotABook, "book file is not a Vexlor book (bad magic number)"},
        {"shorter than its counts", ImageWriter().header(2).entry(5, 1).move(7, 1, 0, 0).bytes, false, false, 1,
         BookLoadStatus::Truncated, "book file is truncated, only its complete part is used"},
        {"directory", {}, false, true, 0, BookLoadStatus::ReadError, "book file cannot be read (Is a directory)"},
    };
    ensureTables();
    auto engine = std::make_unique<Engine>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.isDirectory ? directory : tempPath("status.bin");
        // The file is removed before each case so the missing case cannot find what an earlier
        // case wrote.
        std::remove(tempPath("status.bin").c_str());
        if (!c.missing && !c.isDirectory) writeFile(path, c.image);
        OpeningBook book;
        // A truncated book still loads with result 1; only a missing file, bad magic or a read
        // error give 0.
        EXPECT_EQ(book.load(path.c_str()), c.result);
        EXPECT_EQ(book.loadStatus(), c.status);
        EXPECT_STREQ(book.loadStatusText(), c.text);
    }
    std::remove(tempPath("status.bin").c_str());
    std::filesystem::remove(directory);
}

TEST(OpeningBookProbe, EveryEntryIsFoundAndOtherKeysAreNot) {
    OpeningBook book;
    std::vector<std::uint64_t> keys;
    std::mt19937_64 random(3);
    for (int i = 0; i < 500; ++i) keys.push_back(random());
    // Zero and all ones are added as the extreme keys of unsigned order; each key's move is its
    // low 32 bits with bit 0 set, so it is never zero.
    keys.push_back(0);
    keys.push_back(~0ull);
    for (std::uint64_t key : keys) book.addMove(key, static_cast<std::uint32_t>(key | 1), 1, 0, 0);
    book.sortForWriting();
    // After sorting, key 0 must be first and all ones last, confirming unsigned order.
    ASSERT_EQ(book.entry(0).key, 0u);
    ASSERT_EQ(book.entry(book.size() - 1).key, ~0ull);
    for (std::uint64_t key : keys) EXPECT_EQ(book.probeKey(key), static_cast<Move>(key | 1)) << key;
    // Fresh 64-bit random keys are not in the book, so each probe must miss.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(book.probeKey(random()), NullMove);
}

TEST(OpeningBookProbe, WeightsThreeToOneChooseTheFirstAboutThreeTimesInFour) {
    OpeningBook book;
    book.addMove(9, 111, 3, 0, 0);
    book.addMove(9, 222, 1, 0, 0);
    // A fixed seed makes the count of first choices the same on every run.
    book.seedRandom(12345);
    const int probes = 20000;
    int first = 0;
    for (int i = 0; i < probes; ++i) {
        Move move = book.probeKey(9);
        ASSERT_TRUE(move == 111 || move == 222);
        first += move == 111;
    }
    // Expected 15000, standard deviation about 61: generous bounds.
    EXPECT_GT(first, 14400);
    // The bounds sit about ten standard deviations from 15000, so only a wrong weighting fails.
    EXPECT_LT(first, 15600);
}

TEST(OpeningBookProbe, WeightsNotPositiveAreNeverChosen) {
    OpeningBook book;
    // Key 1 has only a zero and a negative weight, key 2 one positive weight among them, key 3 a
    // single weight of the largest int.
    book.addMove(1, 10, 0, 0, 0);
    book.addMove(1, 11, -4, 0, 0);
    book.addMove(2, 20, 0, 0, 0);
    book.addMove(2, 21, 5, 0, 0);
    book.addMove(2, 22, -1, 0, 0);
    book.addMove(3, 30, 0x7fffffff, 0, 0);
    // Sixteen moves of the largest int sum to about 3.4e10, past the 32-bit range.
    for (int i = 0; i < 16; ++i) book.addMove(4, static_cast<std::uint32_t>(40 + i), 0x7fffffff, 0, 0);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(book.probeKey(1), NullMove);
        EXPECT_EQ(book.probeKey(2), 21u);
        EXPECT_EQ(book.probeKey(3), 30u);
        Move move = book.probeKey(4);  // the 64-bit sum does not overflow
        EXPECT_TRUE(move >= 40 && move < 56);
    }
}

TEST(OpeningBookProbe, EngineGateAndLoad) {
    ensureTables();
    auto engine = std::make_unique<Engine>();
    engine->board.setStartPosition();
    Move e2e4 = legalMove(engine->board, "e2e4");

    std::string path = tempPath("engine.bin");
    OpeningBook source;
    source.addMove(engine->board.key, e2e4, 1, 0, 0);
    // A second position with another key makes the written book two entries long.
    source.addMove(engine->board.key ^ 1, 1234, 1, 0, 0);  // another position
    source.sortForWriting();
    ASSERT_EQ(source.writeFile(path.c_str()), 1);

    // Nothing is probed before a load: bookDepth starts at 0.
    engine->book.addMove(engine->board.key, e2e4, 1, 0, 0);
    EXPECT_EQ(engine->probeBook(), NullMove);

    engine->useBook = 0;
    // A load switches the book on and sets the depth to 20.
    ASSERT_EQ(engine->loadBook(path.c_str()), 1);
    EXPECT_EQ(engine->useBook, 1);
    EXPECT_EQ(engine->bookDepth, 20);
    EXPECT_EQ(engine->book.size(), 2u);

    const struct {
        int gameRecordCount;
        int useBook;
        Move expected;
    } gates[] = {{0, 1, e2e4}, {19, 1, e2e4}, {20, 1, NullMove}, {25, 1, NullMove}, {0, 0, NullMove}};
    for (const auto& gate : gates) {
        engine->gameRecordCount = gate.gameRecordCount;
        engine->useBook = static_cast<std::uint8_t>(gate.useBook);
        EXPECT_EQ(engine->probeBook(), gate.expected) << gate.gameRecordCount << " " << gate.useBook;
    }

    // A failed load still switches the book on, with an empty array.
    engine->useBook = 0;
    engine->bookDepth = 0;
    EXPECT_EQ(engine->loadBook(tempPath("missing.bin").c_str()), 0);
    EXPECT_EQ(engine->useBook, 1);
    EXPECT_EQ(engine->bookDepth, 20);
    EXPECT_TRUE(engine->book.empty());
    engine->gameRecordCount = 0;
    EXPECT_EQ(engine->probeBook(), NullMove);

    // clear() empties the book regardless of how it was loaded.
    engine->book.clear();
    EXPECT_TRUE(engine->book.empty());
    std::remove(path.c_str());
}

// A file is told apart by its first bytes and its size: the magic "BOOK"
// makes a Vexlor book (truncated or not, whatever its size), any other
// non-empty file of whole 16-byte records a Polyglot book, the rest nothing.
TEST(OpeningBookFormat, DetectionByMagicAndSize) {
    ensureTables();
    // boardAfter with no moves gives the start position.
    Board start = boardAfter({});
    const std::vector<std::uint8_t> vexlor = ImageWriter().header(1).entry(5, 1).move(7, 1, 0, 0).bytes;
    const std::vector<std::uint8_t> polyglot =
        PolyglotWriter().move(start, "e2e4", 1).move(start, "d2d4", 1).bytes;
    std::vector<std::uint8_t> truncatedTo32 = ImageWriter().header(2).entry(5, 1).move(7, 1, 0, 0).bytes;
    // 32 bytes cover the header and the first entry header but not its 10-byte move record, so no
    // position is kept even though the size is a multiple of 16.
    truncatedTo32.resize(32);  // a multiple of 16 that begins with the magic
    std::vector<std::uint8_t> polyglotPlusOne = polyglot;
    // One extra byte makes 33, no longer whole 16-byte records, and without the magic the file is
    // no book at all.
    polyglotPlusOne.push_back(0);
    const struct {
        const char* name;
        std::vector<std::uint8_t> image;
        int result;
        BookLoadStatus status;
        BookFormat format;
        std::size_t vexlorPositions;
        std::size_t polyglotRecords;
        const char* text;
    } cases[] = {
        {"Vexlor book", vexlor, 1, BookLoadStatus::Loaded, BookFormat::Vexlor, 1, 0, "book file loaded"},
        {"Polyglot book", polyglot, 1, BookLoadStatus::Loaded, BookFormat::Polyglot, 0, 2, "book file loaded"},
        {"Vexlor book cut to 32 bytes", truncatedTo32, 1, BookLoadStatus::Truncated, BookFormat::Vexlor, 0, 0,
         "book file is truncated, only its complete part is used"},
        {"magic only", ImageWriter().raw("BOOK").bytes, 1, BookLoadStatus::Truncated, BookFormat::Vexlor, 0, 0,
         "book file is truncated, only its complete part is used"},
        {"size not a multiple of 16", polyglotPlusOne, 0, BookLoadStatus::NotABook, BookFormat::Vexlor, 0, 0,
         "book file is not a Vexlor book (bad magic number)"},
        {"too short", ImageWriter().raw("BOO").bytes, 0, BookLoadStatus::NotABook, BookFormat::Vexlor, 0, 0,
         "book file is not a Vexlor book (bad magic number)"},
        {"empty file", {}, 0, BookLoadStatus::Empty, BookFormat::Vexlor, 0, 0, "book file is empty"},
    };
    const std::string path = tempPath("format.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.image);
        OpeningBook fromFile;
        // The preloaded move is gone in every case, including the failing ones, since all expect
        // zero Vexlor positions.
        fromFile.addMove(99, 1, 1, 0, 0);  // a load replaces what was there
        OpeningBook fromImage;
        bool truncated = false;
        EXPECT_EQ(fromFile.load(path.c_str()), c.result);
        EXPECT_EQ(fromImage.fromBytes(c.image.data(), c.image.size(), truncated), c.result);
        // Loading from a file and from the same bytes in memory must agree on status, text, format
        // and contents.
        for (const OpeningBook* book : {&fromFile, &fromImage}) {
            EXPECT_EQ(book->loadStatus(), c.status);
            EXPECT_STREQ(book->loadStatusText(), c.text);
            EXPECT_EQ(book->format(), c.format);
            EXPECT_EQ(book->size(), c.vexlorPositions);
            EXPECT_EQ(book->polyglotBook().size(), c.polyglotRecords);
            // empty() counts both kinds of content, Vexlor positions and Polyglot records.
            EXPECT_EQ(book->empty(), c.vexlorPositions + c.polyglotRecords == 0);
        }
    }
    std::remove(path.c_str());
}

// The Polyglot probe uses the weighted choice of the Vexlor probe: only
// legal moves of positive weight, each in proportion to its unsigned 16-bit
// weight (a weight read as signed would turn 0xC000 negative).
TEST(OpeningBookProbe, PolyglotMovesByTheirShareOfTheWeights) {
    ensureTables();
    Board start = boardAfter({});
    Board afterE4 = boardAfter({"e2e4"});
    // Polyglot encodes the to-square in the low six bits and the from-square in the next six, here
    // e5 (file 4, rank 4) and e2 (file 4, rank 1).
    const std::uint16_t e2e5 = static_cast<std::uint16_t>((4 + 8 * 4) | (4 + 8 * 1) << 6);  // not legal
    // In the start position e2e4 weighs 0xC000 (49152) and d2d4 0x4000 (16384), a 3:1 split; g1f3
    // has weight zero and the illegal e2e5 has 0xFFFF, so neither may ever be chosen.
    const std::vector<std::uint8_t> image = PolyglotWriter()
                                                .move(start, "e2e4", 0xC000)
                                                .move(start, "g1f3", 0)
                                                .record(polyglotKey(start), e2e5, 0xFFFF)
                                                .move(start, "d2d4", 0x4000)
                                                .move(afterE4, "e7e5", 0)
                                                .move(afterE4, "c7c5", 0)
                                                .bytes;
    OpeningBook book;
    bool truncated = false;
    ASSERT_EQ(book.fromBytes(image.data(), image.size(), truncated), 1);
    ASSERT_EQ(book.format(), BookFormat::Polyglot);
    book.seedRandom(2024);
    const Move e2e4 = legalMove(start, "e2e4");
    const Move d2d4 = legalMove(start, "d2d4");
    const int probes = 20000;
    int first = 0;
    for (int i = 0; i < probes; ++i) {
        // probe takes a board, not a key, so the Polyglot key and the move legality come from the
        // position.
        Move move = book.probe(start);
        ASSERT_TRUE(move == e2e4 || move == d2d4) << move;
        first += move == e2e4;
    }
    // Expected 15000, standard deviation about 61: generous bounds.
    EXPECT_GT(first, 14400);
    EXPECT_LT(first, 15600);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(book.probe(afterE4), NullMove);  // only zero weights
    // No record exists for the position after d2d4, so the probe misses.
    EXPECT_EQ(book.probe(boardAfter({"d2d4"})), NullMove);                   // not in the book
}

TEST(OpeningBookProbe, EngineProbesAPolyglotBook) {
    ensureTables();
    auto engine = std::make_unique<Engine>();
    engine->board.setStartPosition();
    Board start = engine->board;
    const std::string path = tempPath("engine-polyglot.bin");
    writeFile(path, PolyglotWriter().move(start, "c2c4", 7).bytes);
    // The file holds one whole 16-byte record and no magic, so it loads as a Polyglot book.
    ASSERT_EQ(engine->loadBook(path.c_str()), 1);
    engine->gameRecordCount = 0;
    // gameRecordCount is 0, below the depth set by loadBook, so the engine probes.
    EXPECT_EQ(engine->probeBook(), legalMove(start, "c2c4"));
    // The Vexlor key of the position is not the Polyglot key: the probe must
    // not look the book up by it.
    EXPECT_EQ(engine->book.probeKey(start.key), NullMove);
    std::remove(path.c_str());
}

// A loaded book keeps its positions in two compact arrays: a file of one
// move per position takes little more memory than the file itself, and is
// written back byte for byte.
TEST(OpeningBookFile, ALoadedBookTakesLittleMoreMemoryThanItsFile) {
    std::mt19937_64 random(21);
    std::vector<std::uint64_t> keys(20000);
    for (std::uint64_t& key : keys) key = random();
    // Keys are sorted and deduplicated so the header count matches the entries and the image is
    // already in the order a write produces.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    ImageWriter image;
    image.header(static_cast<std::int32_t>(keys.size()));
    for (std::uint64_t key : keys) {
        // About one key in ten gets three moves with falling weights 5, 4, 3, the rest one.
        const int moves = key % 10 == 0 ? 3 : 1;
        image.entry(key, moves);
        for (int i = 0; i < moves; ++i) image.move(static_cast<std::uint32_t>(key >> 40) + i, 5 - i, 30, 40);
    }
    const std::string path = tempPath("compact.bin");
    writeFile(path, image.bytes);
    OpeningBook book;
    ASSERT_EQ(book.readFile(path.c_str()), 1);
    EXPECT_EQ(book.size(), keys.size());
    // The loaded book may use at most one and a half times the file's size.
    EXPECT_LE(book.memoryUsed(), image.bytes.size() * 3 / 2);
    // Writing back must reproduce the file exactly, since it was built in sorted order.
    EXPECT_EQ(book.toBytes(), image.bytes);
    std::remove(path.c_str());
}

// Insertion in any order, also into a book that was loaded (whose entries
// are packed one after the other), keeps the entries the plain scanning
// insertion keeps.
TEST(OpeningBookInsertion, RandomInsertionsMatchThePlainModel) {
    std::mt19937 random(8);
    for (int round = 0; round < 50; ++round) {
        std::vector<BookEntry> model;
        OpeningBook book;
        // Odd rounds start from a loaded book of keys 10 to 100 with two moves each, the same
        // moves added to the model.
        if (round % 2 == 1) {  // start from a loaded book
            ImageWriter image;
            image.header(10);
            for (std::uint64_t key = 10; key < 110; key += 10) {
                image.entry(key, 2).move(1, 1, 0, 0).move(2, 2, 0, 0);
                referenceAddMove(model, key, 1, 1, 0, 0);
                referenceAddMove(model, key, 2, 2, 0, 0);
            }
            book = bookFromImage(image.bytes);
        }
        // Ascending runs broken by keys out of order, repeated keys and
        // more than sixteen moves for some.
        std::uint64_t next = 1;
        for (int i = 0; i < 400; ++i) {
            // One insertion in four picks a multiple of 10 up to 120, hitting loaded keys out of
            // order; the rest step next by 0 to 2, so a step of 0 repeats a key.
            std::uint64_t key = random() % 4 == 0 ? 10 * (1 + random() % 12) : (next += random() % 3);
            std::uint32_t move = 1 + random() % 24;
            // Moves 1 to 24 let some entries pass sixteen moves, and weights -2 to 6 include zero
            // and negative ones.
            std::int32_t weight = static_cast<std::int32_t>(random() % 9) - 2;
            auto white = static_cast<std::uint8_t>(random() % 101);
            book.addMove(key, move, weight, white, 0);
            referenceAddMove(model, key, move, weight, white, 0);
        }
        // Before sorting, the book must match the model entry for entry in insertion order.
        expectSameEntries(book.allEntries(), model);
        book.sortForWriting();
        for (const BookEntry& entry : model) {
            // After sorting, find must still reach every key with the same number of moves.
            std::optional<BookEntry> found = book.find(entry.key);
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->moveCount, entry.moveCount);
        }
    }
}
