// The opening book: positions identified by their Zobrist key, each with up
// to 16 weighted moves, read from Vexlor's own binary book file and probed
// by the root search for a weighted random move. A Polyglot book (the
// format GUIs share, see book/polyglot.h) is read and probed too.
//
// File layout (little-endian, no padding):
//   "BOOK", uint32 format word (65537), int32 entry count N, then N entries
//   in ascending unsigned key order, each: uint64 key, int32 move count M,
//   then M moves of 10 bytes: uint32 move word, int32 weight, uint8 White
//   win percentage, uint8 Black win percentage.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/types.h"
#include "book/polyglot.h"

class InputFile;

inline constexpr char BookMagic[4] = {'B', 'O', 'O', 'K'};
inline constexpr std::uint32_t BookFormatWord = 65537;  // 0x00010001
inline constexpr int BookMaxMoves = 16;                 // moves kept per position
inline constexpr int BookDepthAfterLoad = 20;           // plies the book plays
inline constexpr int BookHeaderSize = 12;               // magic, format word, N
inline constexpr int BookEntryHeaderSize = 12;          // key, M
inline constexpr int BookMoveRecordSize = 10;

// How the last load of a book file (load, readFile or fromBytes) ended.
enum class BookLoadStatus {
    Loaded,            // the whole file was read
    NotFound,          // there is no file of that name
    CannotOpen,        // the file is there but could not be opened (permissions...)
    NotABook,          // no magic "BOOK" and no whole 16-byte records: neither format
    Truncated,         // shorter than its counts: the complete records were kept
    ReadError,         // reading failed (a directory, an input/output error)
    Empty,             // the file holds no byte
    PolyglotUnusable,  // whole 16-byte records, but the Polyglot reader refused them
    NotRegular,        // a device, a FIFO or a socket: not read at all
    TooLarge,          // more than the memory available can hold: nothing kept
};

// Which kind of book was read. A file beginning with the magic "BOOK" is a
// Vexlor book; any other file whose size is a multiple of the 16-byte
// Polyglot record is taken for a Polyglot book.
enum class BookFormat { Vexlor, Polyglot };

struct BookMove {
    std::uint32_t move = 0;            // the Move word
    std::int32_t weight = 0;           // chance of being chosen is proportional to it
    std::uint8_t whiteWinPercent = 0;  // 0..100
    std::uint8_t blackWinPercent = 0;  // 0..100
};

// One position with its moves, as the file stores it (a copy: the book keeps
// its positions in compact arrays, see OpeningBook).
struct BookEntry {
    std::uint64_t key = 0;       // Board key of the position
    std::int32_t moveCount = 0;  // used slots of moves, 0..16
    BookMove moves[BookMaxMoves] = {};
};

// True when the file is a regular file that begins with the magic "BOOK".
bool isVexlorBookFile(const char* fileName);

// Whether a book may be written to fileName. A book replaces only a Vexlor
// book or an empty file: false, with the reason for the user (a clause such
// as "exists and is not a Vexlor book ..." to follow the file's name), when
// fileName is a regular file that holds anything else (a game collection,
// a Polyglot book, any other data) or that cannot be read to tell. True
// when there is no such file, and for a directory or a special file, which
// BookFileWriter::open deals with.
bool mayWriteBookOver(const char* fileName, std::string& reason);

// Writes a book file entry by entry, so that a book need not be held whole
// to be written (the book builder streams its positions through it). The
// file is replaced as OpeningBook::writeFile describes.
class BookFileWriter {
public:
    BookFileWriter();
    BookFileWriter(const BookFileWriter&) = delete;
    BookFileWriter& operator=(const BookFileWriter&) = delete;
    ~BookFileWriter();  // an uncommitted file is removed

    // Starts the file; entryCount goes into the header, so exactly that many
    // add calls must follow. False with the reason in `error`, also when
    // the file may not be replaced by a book (see mayWriteBookOver).
    bool open(const char* fileName, std::size_t entryCount, std::string& error);
    // Appends one entry record (at most BookMaxMoves moves are written).
    void add(std::uint64_t key, const BookMove* moves, int moveCount);
    // Finishes the file and puts it in place; false with the reason.
    bool commit(std::string& error);

private:
    struct Output;
    std::unique_ptr<Output> output;
};

// The book holds each position as one small record (key, where its moves
// start, how many) in an array, and the moves of all positions in a second
// array of 12-byte records, so that a loaded book takes little more memory
// than its file. A file in key order is read in one pass straight into the
// two arrays; only insertion out of key order needs a key index.
class OpeningBook {
public:
    // Adds a move to the first entry with this key (appending a new entry
    // when there is none). A move word already present, or a full entry,
    // leaves the entry unchanged.
    void addMove(std::uint64_t key, std::uint32_t move, std::int32_t weight, std::uint8_t whiteWinPercent,
                 std::uint8_t blackWinPercent);

    // Reseeds the random generator from the clock, empties the book and
    // reads the file, in either format (the Engine's loadBook also turns its
    // book use on). Returns 1 when the file was read (also when it was
    // truncated: the complete records are kept), 0 when it is missing,
    // cannot be read, is no regular file (a FIFO or a device is never
    // read, so neither can hang or exhaust the engine), is too large for
    // the memory available, or is not a book of either format; loadStatus()
    // tells which, and the reason is logged. No exception leaves it.
    int load(const char* fileName);

    // The format of the book held (Vexlor when empty).
    BookFormat format() const { return bookFormat; }

    // The outcome of the last load, readFile or fromBytes (Loaded before any).
    BookLoadStatus loadStatus() const { return status; }
    // That outcome as one line for the user, without the file name, e.g.
    // "book file not found" or "book file is not a Vexlor book (bad magic
    // number)"; a failure of the system names its cause, e.g. "book file
    // cannot be read (Is a directory)".
    const char* loadStatusText() const { return statusText.c_str(); }

    // Empties the book and frees its memory.
    void clear();

    // Makes room for this many positions and moves, so that filling a large
    // book does not copy it while it grows.
    void reserve(std::size_t positions, std::size_t moves = 0);

    // ---- Parts of load and of the Engine's probe ----

    // Empties the book and reads the file (the reseeding is load's). Returns 1 when read, 0 when missing,
    // unreadable, no regular file, too large or not a book (loadStatus() tells which; see load). A file
    // shorter than its counts keeps the complete records before the end of the data.
    int readFile(const char* fileName);

    // The book move for the position: a weighted random choice among its
    // moves (probeKey for a Vexlor book; for a Polyglot book its legal moves
    // with their 16-bit weights, chosen the same way). Returns 0 when there
    // is none. Allocates nothing.
    Move probe(const Board& board);

    // Weighted choice among the moves stored for this key (binary search;
    // the entries must be in ascending key order) of a Vexlor book. Moves
    // whose weight is not positive are never chosen. Returns 0 when there
    // is none.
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
    // temporary is removed and the old file stays as it was. A regular file
    // that is neither a Vexlor book nor empty is never replaced (see
    // mayWriteBookOver); a target that exists and is no regular file (a
    // device, a FIFO) is written directly. Returns 1 when the whole file was written, 0 otherwise with the reason
    // in `error` (nothing logged).
    int writeFile(const char* fileName, std::string& error) const;
    int writeFile(const char* fileName) const;

    // Serialised form, as writeFile stores it.
    std::vector<std::uint8_t> toBytes() const;
    // Empties the book and reads a file image, told apart as load does:
    // returns 0 when it is neither a Vexlor book nor a Polyglot book (a bad
    // magic number and a size that is no multiple of 16, or no byte at all).
    // Sets truncated when a Vexlor book's counts announce more than the
    // data holds.
    int fromBytes(const std::uint8_t* data, std::size_t size, bool& truncated);

    // ---- Access ----
    // Positions of a Vexlor book (0 for a Polyglot book, whose records the
    // Polyglot reader holds).
    std::size_t size() const { return positions.size(); }
    // True when the book holds no move of either format.
    bool empty() const { return positions.empty() && polyglot.empty(); }
    const PolyglotBook& polyglotBook() const { return polyglot; }
    // The key of entry index and its moves, in the order they are in.
    std::uint64_t keyAt(std::size_t index) const { return positions[index].key; }
    std::span<const BookMove> movesAt(std::size_t index) const;
    // The moves stored for this key (binary search), empty when absent.
    std::span<const BookMove> movesFor(std::uint64_t key) const;
    // Copies of entries, for the builder's checks and the tests.
    BookEntry entry(std::size_t index) const;
    std::vector<BookEntry> allEntries() const;
    // The entry with this key by binary search, none when absent.
    std::optional<BookEntry> find(std::uint64_t key) const;
    // Bytes the book's arrays take (their capacity), the key index aside.
    std::size_t memoryUsed() const;

private:
    // A position: its moves are moveStore[first, first + count), with room
    // for `capacity` there before they must move to the end of the array.
    struct Position {
        std::uint64_t key;
        std::uint32_t first;
        std::uint8_t count;
        std::uint8_t capacity;
    };
    friend struct BookReader;

    std::uint64_t nextRandom();
    // The index of a weighted random choice among count weights (zero
    // weights never chosen), -1 when all are zero.
    int chooseWeighted(const std::uint32_t* weights, int count);
    const Position* findPosition(std::uint64_t key) const;
    Position& positionFor(std::uint64_t key);
    Position& appendPosition(std::uint64_t key);
    void makeRoom(Position& position);
    void rebuildIndex();
    void setStatus(BookLoadStatus newStatus, const char* cause = nullptr);
    int readOpenFile(InputFile& file, const char* fileName);
    BookLoadStatus readPolyglot(const std::uint8_t* data, std::size_t size, std::string& problem);
    int finishPolyglotLoad(BookLoadStatus outcome, const std::string& problem, std::size_t fileSize,
                           const char* fileName);

    std::vector<Position> positions;
    std::vector<BookMove> moveStore;
    // While the keys were added in ascending order a new key is appended and
    // an old one found by bisection. After the first key out of order, the
    // key to position index below is built and kept up to date.
    bool ascending = true;
    std::unordered_map<std::uint64_t, std::uint32_t> index;
    PolyglotBook polyglot;
    BookFormat bookFormat = BookFormat::Vexlor;
    std::uint64_t randomState = 0x9E3779B97F4A7C15ull;
    BookLoadStatus status = BookLoadStatus::Loaded;
    std::string statusText = "book file loaded";
};
