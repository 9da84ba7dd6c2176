// Book building: PGN lines counted, replayed into positions and moves, and
// written as a sorted book file.
#include "book/bookbuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/platform.h"
#include "board/makemove.h"
#include "book/book.h"
#include "book/linetable.h"
#include "book/pgnreader.h"
#include "book/san.h"
#include "log/logger.h"

namespace {

// Share of games in percent, truncated; a game can carry more than one
// "Result" tag, so the share is capped at 100 to stay in its range.
std::uint8_t percentOf(std::int32_t wins, std::int32_t occurrences) {
    if (occurrences <= 0 || wins <= 0) return 0;
    std::uint64_t percent = static_cast<std::uint64_t>(wins) * 100u / static_cast<std::uint64_t>(occurrences);
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(percent, 100));
}

// Turns every line played at least `count` times into a book move, and
// writes the book.
//
// A line offers all its moves to the book, but its shorter prefixes are
// lines too, come earlier in the table and were played at least as often,
// so they have already offered every move but the last, and a position
// keeps the first offer of each move. Each line therefore contributes
// exactly its last move, in table order, to the position before it: a
// depth-first walk over the prefix tree makes each move on a copy of its
// parent's position and records one offer (position key, line, move) per
// line. Sorted by key and then by line, the offers of a position come
// together in table order, so the book is written position by position in
// file order, without holding it whole: memory is 16 bytes per offer plus
// the line table.
class LineReplay {
public:
    LineReplay(const LineTable& table, std::int32_t count) : table(table), count(count) {}

    // Walks the lines from the start position; returns the book's positions.
    std::size_t collect(const Board& start) {
        linkChildren();
        offers.reserve(qualifying);
        positions[0] = start;
        for (std::uint32_t root : roots) visit(root, 0);
        std::vector<std::uint32_t>().swap(childStart);
        std::vector<std::uint32_t>().swap(children);
        std::sort(offers.begin(), offers.end(),
                  [](const Offer& a, const Offer& b) { return a.key != b.key ? a.key < b.key : a.line < b.line; });
        std::size_t keys = 0;
        for (std::size_t i = 0; i < offers.size(); ++i) keys += i == 0 || offers[i].key != offers[i - 1].key;
        return keys;
    }

    // Writes every position's entry in key order.
    void write(BookFileWriter& writer) const {
        for (std::size_t i = 0; i < offers.size();) {
            BookEntry entry;
            entry.key = offers[i].key;
            for (; i < offers.size() && offers[i].key == entry.key; ++i) offer(entry, offers[i]);
            sortMoves(entry);
            writer.add(entry.key, entry.moves, entry.moveCount);
        }
    }

private:
    struct Offer {
        std::uint64_t key;   // the position before the line's last move
        std::uint32_t line;  // table order
        Move move;           // the line's last move
    };

    bool qualifies(std::size_t index) const { return table.line(index).occurrences >= count; }

    // Children of every qualifying line in table order (a prefix of a
    // qualifying line qualifies too), as one array cut by childStart.
    void linkChildren() {
        childStart.assign(table.size() + 1, 0);
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (!qualifies(i)) continue;
            ++qualifying;
            const std::int32_t parent = table.line(i).parent;
            if (parent < 0)
                roots.push_back(static_cast<std::uint32_t>(i));
            else
                ++childStart[static_cast<std::size_t>(parent) + 1];
        }
        for (std::size_t i = 1; i < childStart.size(); ++i) childStart[i] += childStart[i - 1];
        children.resize(childStart.back());
        std::vector<std::uint32_t> filled(childStart.begin(), childStart.end() - 1);
        for (std::size_t i = 0; i < table.size(); ++i) {
            const std::int32_t parent = table.line(i).parent;
            if (qualifies(i) && parent >= 0)
                children[filled[static_cast<std::size_t>(parent)]++] = static_cast<std::uint32_t>(i);
        }
    }

    // positions[ply] is the position before the line's last move.
    void visit(std::uint32_t index, int ply) {
        Board& before = positions[ply];
        Move move = moveFromSan(before, table.text(table.line(index).text));
        // A text that fits no legal move ends the line there: neither it
        // nor any longer line through it reaches the book.
        if (move == NullMove) return;
        offers.push_back(Offer{before.key, index, move});
        if (childStart[index] == childStart[index + 1]) return;
        positions[ply + 1] = before;
        UndoInfo undo;
        makeMove(positions[ply + 1], move, undo);
        for (std::uint32_t c = childStart[index]; c < childStart[index + 1]; ++c) visit(children[c], ply + 1);
    }

    // The position keeps the first offer of each move, up to sixteen moves.
    void offer(BookEntry& entry, const Offer& offer) const {
        for (int i = 0; i < entry.moveCount; ++i)
            if (entry.moves[i].move == offer.move) return;
        if (entry.moveCount >= BookMaxMoves) return;
        const BookLine& line = table.line(offer.line);
        entry.moves[entry.moveCount++] =
            BookMove{offer.move, line.occurrences, percentOf(line.whiteWins, line.occurrences),
                     percentOf(line.blackWins, line.occurrences)};
    }

    // Moves by descending weight with the exchange order the file has always
    // had (see OpeningBook::sortForWriting).
    static void sortMoves(BookEntry& entry) {
        for (int i = 0; i < entry.moveCount; ++i)
            for (int j = i + 1; j < entry.moveCount; ++j)
                if (entry.moves[j].weight > entry.moves[i].weight) std::swap(entry.moves[i], entry.moves[j]);
    }

    const LineTable& table;
    std::int32_t count;
    std::size_t qualifying = 0;
    std::vector<std::uint32_t> roots;
    std::vector<std::uint32_t> childStart;
    std::vector<std::uint32_t> children;
    std::vector<Offer> offers;
    Board positions[BookBuildMaxDepth + 1];
};

// A PGN file that cannot be read whole gives no book; said in the log and on
// standard error. Returns 0.
int pgnFailure(const char* pgnFileName, const std::string& error) {
    logger.logWrite(LogError, "PGN file cannot be read : %s (%s)", pgnFileName, error.c_str());
    std::fprintf(stderr, "Cannot read PGN file %s (%s), no book written\n", pgnFileName, error.c_str());
    return 0;
}

// A build refused before anything was written; said in the log and on
// standard error. Returns 0.
int refused(const char* text) {
    logger.logWrite(LogError, "%s", text);
    std::fprintf(stderr, "%s\n", text);
    return 0;
}

// The checks made before the PGN file is read: the book must not be written
// over the games it is built from, nor over a file that is not a book. A
// swapped pair of names is caught here, before any file is touched. Returns
// 1 when the build may go on, else 0 with the reason said.
int checkFiles(const char* pgnFileName, const char* bookFileName) {
    std::string text;
    if (sameFile(pgnFileName, bookFileName)) {
        text = std::string("No book written: the PGN file ") + pgnFileName + " and the book file " + bookFileName +
               " are the same file";
        return refused(text.c_str());
    }
    if (isVexlorBookFile(pgnFileName)) {
        text = std::string("No book written: the PGN file ") + pgnFileName +
               " is a Vexlor opening book, not a game collection (the PGN file comes first, then the book file)";
        return refused(text.c_str());
    }
    std::string reason;
    if (!mayWriteBookOver(bookFileName, reason)) {
        text = std::string("No book written: ") + bookFileName + " " + reason;
        return refused(text.c_str());
    }
    return 1;
}

}  // namespace

int buildBookOnBoard(Board& board, const char* pgnFileName, const char* bookFileName, int depth, int count) {
    // The game and line records hold 32 plies; a deeper request is refused
    // rather than silently cut, on the console too since the log may be off.
    if (depth < 1 || depth > BookBuildMaxDepth) {
        logger.logWrite(LogError, "Book depth must be between 1 and %d : %d", BookBuildMaxDepth, depth);
        std::fprintf(stderr, "Book depth must be between 1 and %d : %d\n", BookBuildMaxDepth, depth);
        return 0;
    }

    if (!checkFiles(pgnFileName, bookFileName)) return 0;

    // 1. Count the lines of every game that reaches the depth. A PGN file
    // that cannot be read whole gives no book, so an existing one stays.
    // When only lines played at least twice count, a first read of a file
    // (that can be read twice) notes which lines may repeat, and the table
    // holds only those.
    std::string error;
    std::unique_ptr<RepeatFilter> repeated;
    const FileFacts pgnFacts = lookUpFile(pgnFileName);
    if (count >= 2 && pgnFacts.kind == FileKind::Regular) {
        // One bit per byte of PGN text in each filter (256 MB at most): at a
        // few bytes per ply, about ten bits per line, and about one line in
        // a hundred played once kept by chance.
        repeated = std::make_unique<RepeatFilter>(pgnFacts.size);
        PgnReader noter(depth, [&repeated](const PgnGame& game) { repeated->addGame(game); });
        if (!readPgnFile(pgnFileName, noter, error)) return pgnFailure(pgnFileName, error);
    }
    LineTable table;
    std::size_t games = 0;
    PgnReader reader(depth, [&table, &repeated, &games](const PgnGame& game) {
        ++games;
        table.addGame(game, repeated.get());
    });
    if (!readPgnFile(pgnFileName, reader, error)) return pgnFailure(pgnFileName, error);
    repeated.reset();
    if (reader.skippedGames() > 0) {
        logger.logWrite(LogWarning, "PGN file %s : %d damaged games skipped", pgnFileName, reader.skippedGames());
        std::fprintf(stderr, "PGN file %s : %d damaged games skipped\n", pgnFileName, reader.skippedGames());
    }
    // A collection without a single game of the depth makes no book: most
    // likely the file is no game collection at all.
    if (games == 0) {
        const std::string text = std::string("No book written: the PGN file ") + pgnFileName +
                                 " holds no game of at least " + std::to_string(depth) + " plies";
        return refused(text.c_str());
    }

    // 2. Replay the lines played often enough into positions and moves.
    table.finishCounting();
    auto replay = std::make_unique<LineReplay>(table, count);
    board.setStartPosition();
    const std::size_t positions = replay->collect(board);

    // 3. Write the book in file order; an old book is replaced only by a
    // complete new one.
    BookFileWriter writer;
    bool written = writer.open(bookFileName, positions, error);
    if (written) {
        replay->write(writer);
        written = writer.commit(error);
    }
    if (!written) {
        logger.logWrite(LogError, "Error saving opening book : %s (%s)", bookFileName, error.c_str());
        std::fprintf(stderr, "Error saving opening book %s : %s, an existing book is left as it was\n",
                     bookFileName, error.c_str());
        return 0;
    }
    logger.logInfo("Opening book %s written: %zu positions from %zu lines", bookFileName, positions, table.size());
    return 1;
}
