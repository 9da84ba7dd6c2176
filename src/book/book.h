// The opening book: positions identified by their Zobrist key, each with up
// to 16 weighted moves, read from Vexlor's own binary book file and probed
// by the root search for a weighted random move.
//
// File layout (little-endian, no padding):
//   "BOOK", uint32 format word (65537), int32 entry count N, then N entries
//   in ascending unsigned key order, each: uint64 key, int32 move count M,
//   then M moves of 10 bytes: uint32 move word, int32 weight, uint8 White
//   win percentage, uint8 Black win percentage.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/types.h"

inline constexpr char BookMagic[4] = {'B', 'O', 'O', 'K'};
inline constexpr std::uint32_t BookFormatWord = 65537;  // 0x00010001
inline constexpr int BookMaxMoves = 16;                 // moves kept per position
inline constexpr int BookDepthAfterLoad = 20;           // plies the book plays
inline constexpr int BookHeaderSize = 12;               // magic, format word, N
inline constexpr int BookEntryHeaderSize = 12;          // key, M
inline constexpr int BookMoveRecordSize = 10;

// How the last load of a book file (load, readFile or fromBytes) ended.
enum class BookLoadStatus {
    Loaded,      // the whole file was read
    NotFound,    // there is no file of that name
    CannotOpen,  // the file is there but could not be opened (permissions...)
    NotABook,    // it does not begin with the magic "BOOK": not a Vexlor book
    Truncated,   // shorter than its counts: the complete records were kept
    ReadError,   // reading failed (a directory, an input/output error)
};

struct BookMove {
    std::uint32_t move = 0;            // the Move word
    std::int32_t weight = 0;           // chance of being chosen is proportional to it
    std::uint8_t whiteWinPercent = 0;  // 0..100
    std::uint8_t blackWinPercent = 0;  // 0..100
};

struct BookEntry {
    std::uint64_t key = 0;       // Board key of the position
    std::int32_t moveCount = 0;  // used slots of moves, 0..16
    BookMove moves[BookMaxMoves] = {};
};

class OpeningBook {
public:
    // Adds a move to the first entry with this key (appending a new entry
    // when there is none). A move word already present, or a full entry,
    // leaves the entry unchanged.
    void addMove(std::uint64_t key, std::uint32_t move, std::int32_t weight, std::uint8_t whiteWinPercent,
                 std::uint8_t blackWinPercent);

    // Reseeds the random generator from the clock, empties the book and
    // reads the file (the Engine's loadBook also turns its book use on).
    // Returns 1 when the file was read (also when it was truncated: the
    // complete records are kept), 0 when it is missing, cannot be read or is
    // not a book; loadStatus() tells which, and the reason is logged.
    int load(const char* fileName);

    // The outcome of the last load, readFile or fromBytes (Loaded before any).
    BookLoadStatus loadStatus() const { return status; }
    // That outcome as one line for the user, without the file name, e.g.
    // "book file not found" or "book file is not a Vexlor book (bad magic
    // number)"; a failure of the system names its cause, e.g. "book file
    // cannot be read (Is a directory)".
    const char* loadStatusText() const { return statusText.c_str(); }

    // Empties the book.
    void clear();

    // Makes room for this many positions, so that filling a large book does
    // not copy it while it grows.
    void reserve(std::size_t positions);

    // ---- Parts of load and of the Engine's probe ----

    // Empties the book and reads the file (the reseeding is load's). Returns 1 when read, 0 when missing,
    // unreadable or not a book (loadStatus() tells which). A file shorter than its counts keeps the complete
    // records before the end of the data.
    int readFile(const char* fileName);

    // Weighted choice among the moves stored for this key (binary search;
    // the entries must be in ascending key order). Moves whose weight is
    // not positive are never chosen. Returns 0 when there is none.
    Move probeKey(std::uint64_t key);

    // Seeds the generator that drives the weighted choice.
    void seedRandom(std::uint64_t seed);

    // Orders every entry's moves by descending weight and the entries by
    // ascending key, as the file needs them.
    void sortForWriting();

    // Writes the book in the order it is in (call sortForWriting first).
    // An existing book is replaced only by a complete new one: the book goes
    // to a temporary file beside it, which is flushed, synced and renamed
    // over the old file after every write succeeded; on any failure the
    // temporary is removed and the old file stays as it was. A target that
    // exists and is no regular file (a device, a FIFO) is written directly.
    // Returns 1 when the whole file was written, 0 otherwise with the reason
    // in `error` (nothing logged).
    int writeFile(const char* fileName, std::string& error) const;
    int writeFile(const char* fileName) const;

    // Serialised form, as writeFile stores it.
    std::vector<std::uint8_t> toBytes() const;
    // Empties the book and reads a serialised book; returns 0 on bad magic
    // or a buffer shorter than the header. Sets truncated when the counts
    // announce more than the data holds.
    int fromBytes(const std::uint8_t* data, std::size_t size, bool& truncated);

    // ---- Access ----
    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    const BookEntry& entry(std::size_t index) const { return entries[index]; }
    const std::vector<BookEntry>& allEntries() const { return entries; }
    // The entry with this key by binary search, nullptr when absent.
    const BookEntry* find(std::uint64_t key) const;

private:
    std::uint64_t nextRandom();
    void rebuildIndex();
    void setStatus(BookLoadStatus newStatus, const char* cause = nullptr);

    std::vector<BookEntry> entries;
    // Key to entry index, so that insertion does not scan the array. It is
    // dropped after a load (probing uses binary search) and rebuilt when
    // addMove needs it again.
    std::unordered_map<std::uint64_t, std::uint32_t> index;
    bool indexValid = true;
    std::uint64_t randomState = 0x9E3779B97F4A7C15ull;
    BookLoadStatus status = BookLoadStatus::Loaded;
    std::string statusText = "book file loaded";
};
