/*
 * Builds a book image from PGN text, and reads such an image back, using only linear searches and
 * exchange sorts. A PgnReader callback records every prefix of every counted game with its game
 * and result counts. Prefixes seen at least `count` times are replayed from the start position
 * through SAN, and each move is stored under the position key with addMoveByScan. Entries are then
 * sorted and written little-endian. referenceLoad parses that layout back through the same
 * insertion, so duplicates and full entries are treated alike when building and when loading.
 */
#include "referencebook.h"

#include <cstring>
#include <utility>

#include "board/makemove.h"
#include "book/pgnreader.h"
#include "book/san.h"

namespace booktest {
namespace {

// One move sequence with the number of games that began with it and their results. The moves are
// NUL-terminated texts of up to PgnMoveTextLength characters each.
struct ReferenceLine {
    char moves[PgnMaxMoves][PgnMoveTextLength + 1];
    std::uint32_t length;
    std::int32_t occurrences, blackWins, whiteWins, draws;
};

// Insertion by a scan from the first entry.
void addMoveByScan(std::vector<BookEntry>& entries, std::uint64_t key, std::uint32_t move, std::int32_t weight,
                   std::uint8_t whitePercent, std::uint8_t blackPercent) {
    BookEntry* entry = nullptr;
    // The entry for a key is found by a scan from the start, so each key has at most one entry.
    for (BookEntry& candidate : entries) {
        if (candidate.key == key) {
            entry = &candidate;
            break;
        }
    }
    if (entry == nullptr) {
        entries.emplace_back();
        entry = &entries.back();
        entry->key = key;
    }
    for (int i = 0; i < entry->moveCount; ++i)
        if (entry->moves[i].move == move) return;
    // A full entry drops further moves silently.
    if (entry->moveCount == BookMaxMoves) return;
    entry->moves[entry->moveCount++] = BookMove{move, weight, whitePercent, blackPercent};
}

}  // namespace

void referenceAddMove(std::vector<BookEntry>& entries, std::uint64_t key, std::uint32_t move, std::int32_t weight,
                      std::uint8_t whitePercent, std::uint8_t blackPercent) {
    addMoveByScan(entries, key, move, weight, whitePercent, blackPercent);
}

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint8_t percent(std::int32_t wins, std::int32_t occurrences) {
    // Three white wins in four games give 300 / 4 = 75. Occurrences is at least 1, since every
    // line starts at 1. The result is capped at 100.
    unsigned value = static_cast<unsigned>(wins) * 100u / static_cast<unsigned>(occurrences);
    return static_cast<std::uint8_t>(value > 100 ? 100 : value);
}

}  // namespace

std::vector<std::uint8_t> referenceBuild(const std::string& pgn, int depth, int count) {
    // Lines: every prefix of every counted game, searched linearly.
    std::vector<ReferenceLine> lines;
    PgnReader reader(depth, [&lines](const PgnGame& game) {
        // Every prefix length counts: the game e4 e5 Nf3 adds or bumps [e4], [e4 e5] and [e4 e5
        // Nf3].
        for (std::uint32_t k = 1; k <= game.moveCount; ++k) {
            ReferenceLine* found = nullptr;
            for (ReferenceLine& line : lines) {
                // Only lines of the same length can match; their moves are then compared one by
                // one.
                if (line.length != k) continue;
                bool same = true;
                for (std::uint32_t i = 0; i < k && same; ++i)
                    same = std::strcmp(line.moves[i], game.moves[i]) == 0;
                if (same) {
                    found = &line;
                    break;
                }
            }
            if (found != nullptr) {
                ++found->occurrences;
                found->blackWins += game.blackWins;
                found->whiteWins += game.whiteWins;
                found->draws += game.draws;
            } else {
                ReferenceLine line{};
                for (std::uint32_t i = 0; i < k; ++i) std::strcpy(line.moves[i], game.moves[i]);
                line.length = k;
                line.occurrences = 1;
                line.blackWins = game.blackWins;
                line.whiteWins = game.whiteWins;
                line.draws = game.draws;
                lines.push_back(line);
            }
        }
    });
    // Reads (at most 4095 characters each, NUL bytes kept) as the file
    // reader makes them.
    std::size_t position = 0;
    while (position < pgn.size()) {
        std::size_t end = pgn.find('\n', position);
        end = end == std::string::npos ? pgn.size() : end + 1;
        // Long lines are cut into pieces of at most PgnReadSize - 1 characters, so the reader sees
        // the same piece boundaries as with a file.
        if (end - position > PgnReadSize - 1) end = position + PgnReadSize - 1;
        reader.readLine(pgn.data() + position, end - position);
        position = end;
    }

    // Every move of every line, replayed from the initial position.
    std::vector<BookEntry> entries;
    Board board;
    for (const ReferenceLine& line : lines) {
        // A shorter prefix occurs at least as often as any line through it, so whenever a line
        // passes, all its prefixes pass too.
        if (line.occurrences < count) continue;
        std::uint8_t whitePercent = percent(line.whiteWins, line.occurrences);
        std::uint8_t blackPercent = percent(line.blackWins, line.occurrences);
        board.setStartPosition();
        for (std::uint32_t i = 0; i < line.length; ++i) {
            // A text that SAN cannot resolve on this board ends the replay of the line; moves
            // stored before it stay.
            Move move = moveFromSan(board, line.moves[i]);
            if (move == NullMove) break;
            // The first line to reach a key with a move fixes that move's weight and percents. A
            // move's own prefix line comes before every longer line through it, so without
            // transpositions the weight is the number of games that played the sequence up to that
            // move.
            addMoveByScan(entries, board.key, move, line.occurrences, whitePercent, blackPercent);
            UndoInfo undo;
            makeMove(board, move, undo);
        }
    }

    // Exchange sorts: moves by descending weight, entries by ascending key.
    for (BookEntry& entry : entries)
        for (int i = 0; i < entry.moveCount; ++i)
            for (int j = i + 1; j < entry.moveCount; ++j)
                if (entry.moves[j].weight > entry.moves[i].weight) std::swap(entry.moves[i], entry.moves[j]);
    // Keys are unique after addMoveByScan, so this gives a strict ascending order.
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t j = i + 1; j < entries.size(); ++j)
            if (entries[j].key < entries[i].key) std::swap(entries[i], entries[j]);

    // Layout: "BOOK", a format word, the entry count, then per entry an 8-byte key, a 4-byte move
    // count and 10 bytes per move (move, weight, white and black percent).
    std::vector<std::uint8_t> out{'B', 'O', 'O', 'K'};
    put32(out, 65537);
    put32(out, static_cast<std::uint32_t>(entries.size()));
    for (const BookEntry& entry : entries) {
        // The low half of the key comes first, making the 8-byte key little-endian.
        put32(out, static_cast<std::uint32_t>(entry.key));
        put32(out, static_cast<std::uint32_t>(entry.key >> 32));
        put32(out, static_cast<std::uint32_t>(entry.moveCount));
        for (int i = 0; i < entry.moveCount; ++i) {
            put32(out, entry.moves[i].move);
            put32(out, static_cast<std::uint32_t>(entry.moves[i].weight));
            out.push_back(entry.moves[i].whiteWinPercent);
            out.push_back(entry.moves[i].blackWinPercent);
        }
    }
    return out;
}

std::vector<BookEntry> referenceLoad(const std::vector<std::uint8_t>& bytes) {
    std::vector<BookEntry> entries;
    std::size_t position = 0;
    // Reads n bytes little-endian and advances past them. It returns false, moving nothing, when
    // fewer than n bytes remain.
    auto take = [&](std::size_t n, std::uint64_t& value) {
        if (bytes.size() - position < n) return false;
        value = 0;
        for (std::size_t i = n; i-- > 0;) value = value << 8 | bytes[position + i];
        position += n;
        return true;
    };
    std::uint64_t magic = 0, format = 0, entryCount = 0;
    // take checks that four bytes exist before memcmp reads them.
    if (!take(4, magic) || std::memcmp(bytes.data(), "BOOK", 4) != 0) return entries;
    // The format word is read but not checked.
    if (!take(4, format) || !take(4, entryCount)) return entries;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(entryCount); ++i) {
        std::uint64_t key = 0, moveCount = 0;
        if (!take(8, key) || !take(4, moveCount)) return entries;
        for (std::int32_t j = 0; j < static_cast<std::int32_t>(moveCount); ++j) {
            std::uint64_t move = 0, weight = 0, white = 0, black = 0;
            // Checking all 10 bytes of a move at once means the four take calls below cannot fail.
            if (bytes.size() - position < 10) return entries;
            take(4, move);
            take(4, weight);
            take(1, white);
            take(1, black);
            // Loading goes through addMoveByScan, so repeated keys merge into one entry, a
            // repeated move keeps its first record, and moves beyond BookMaxMoves are dropped. A
            // short image returns the entries read so far.
            addMoveByScan(entries, key, static_cast<std::uint32_t>(move),
                          static_cast<std::int32_t>(static_cast<std::uint32_t>(weight)),
                          static_cast<std::uint8_t>(white), static_cast<std::uint8_t>(black));
        }
    }
    return entries;
}

}  // namespace booktest
