// Book building: PGN lines counted, replayed into positions and moves, and
// written as a sorted book file.
#include "book/bookbuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

// Turns every line played at least `count` times into a book move.
//
// A line offers all its moves to the book, but its shorter prefixes are
// lines too, come earlier in the table and were played at least as often,
// so they have already offered every move but the last, and insertion keeps
// the first offer. Each line therefore contributes exactly its last move,
// in table order, and each line's last move is converted only once: a
// depth-first walk over the prefix tree makes each move on a copy of its
// parent's position.
class LineReplay {
public:
    LineReplay(const LineTable& table, std::int32_t count)
        : table(table), count(count), firstChild(table.size(), -1), nextSibling(table.size(), -1),
          keys(table.size(), 0), moves(table.size(), NullMove) {
        // Child lists in table order: prepend while walking backwards.
        for (std::size_t i = table.size(); i-- > 0;) {
            const BookLine& line = table.line(i);
            if (!qualifies(line) || line.parent < 0) continue;
            std::size_t parent = static_cast<std::size_t>(line.parent);
            nextSibling[i] = firstChild[parent];
            firstChild[parent] = static_cast<std::int32_t>(i);
        }
    }

    void fill(Board& start, OpeningBook& book) {
        positions[0] = start;
        // Each qualifying line adds at most one position.
        std::size_t qualifying = 0;
        for (std::size_t i = 0; i < table.size(); ++i) qualifying += qualifies(table.line(i));
        book.reserve(qualifying);
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table.line(i).parent < 0 && qualifies(table.line(i))) visit(i, 0);
        for (std::size_t i = 0; i < table.size(); ++i) {
            const BookLine& line = table.line(i);
            if (!qualifies(line) || moves[i] == NullMove) continue;
            book.addMove(keys[i], moves[i], line.occurrences, percentOf(line.whiteWins, line.occurrences),
                         percentOf(line.blackWins, line.occurrences));
        }
    }

private:
    bool qualifies(const BookLine& line) const { return line.occurrences >= count; }

    // positions[ply] is the position before the line's last move.
    void visit(std::size_t index, int ply) {
        Board& before = positions[ply];
        keys[index] = before.key;
        Move move = moveFromSan(before, table.text(table.line(index).text));
        // A text that fits no legal move ends the line there: neither it
        // nor any longer line through it reaches the book.
        if (move == NullMove) return;
        moves[index] = move;
        if (firstChild[index] < 0) return;
        positions[ply + 1] = before;
        UndoInfo undo;
        makeMove(positions[ply + 1], move, undo);
        for (std::int32_t child = firstChild[index]; child >= 0;
             child = nextSibling[static_cast<std::size_t>(child)])
            visit(static_cast<std::size_t>(child), ply + 1);
    }

    const LineTable& table;
    std::int32_t count;
    std::vector<std::int32_t> firstChild;
    std::vector<std::int32_t> nextSibling;
    std::vector<std::uint64_t> keys;
    std::vector<Move> moves;
    Board positions[BookBuildMaxDepth + 1];
};

}  // namespace

int buildBookOnBoard(Board& board, const char* pgnFileName, const char* bookFileName, int depth, int count) {
    // The game and line records hold 32 plies; a deeper request is refused
    // rather than silently cut, on the console too since the log may be off.
    if (depth < 1 || depth > BookBuildMaxDepth) {
        logger.logWrite(LogError, "Book depth must be between 1 and %d : %d", BookBuildMaxDepth, depth);
        std::printf("Book depth must be between 1 and %d : %d\n", BookBuildMaxDepth, depth);
        return 0;
    }

    // 1. Count the lines of every game that reaches the depth. A PGN file
    // that cannot be read whole gives no book, so an existing one stays.
    LineTable table;
    PgnReader reader(depth, [&table](const PgnGame& game) { table.addGame(game); });
    std::string error;
    if (!readPgnFile(pgnFileName, reader, error)) {
        logger.logWrite(LogError, "PGN file cannot be read : %s (%s)", pgnFileName, error.c_str());
        std::fprintf(stderr, "Cannot read PGN file %s (%s), no book written\n", pgnFileName, error.c_str());
        return 0;
    }
    if (reader.skippedGames() > 0) {
        logger.logWrite(LogWarning, "PGN file %s : %d damaged games skipped", pgnFileName, reader.skippedGames());
        std::fprintf(stderr, "PGN file %s : %d damaged games skipped\n", pgnFileName, reader.skippedGames());
    }

    // 2. Replay the lines played often enough into positions and moves.
    OpeningBook book;
    board.setStartPosition();
    {
        auto replay = std::make_unique<LineReplay>(table, count);
        replay->fill(board, book);
    }

    // 3. Write the book in file order; an old book is replaced only by a
    // complete new one.
    book.sortForWriting();
    board.setStartPosition();
    if (!book.writeFile(bookFileName, error)) {
        logger.logWrite(LogError, "Error saving opening book : %s (%s)", bookFileName, error.c_str());
        std::fprintf(stderr, "Error saving opening book %s : %s, an existing book is left as it was\n",
                     bookFileName, error.c_str());
        return 0;
    }
    logger.logInfo("Opening book %s written: %zu positions from %zu lines", bookFileName, book.size(),
                   table.size());
    return 1;
}
