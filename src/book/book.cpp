// Opening book: insertion, the book file in both directions, and the
// weighted probe.
#include "book/book.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "base/clock.h"
#include "base/platform.h"
#include "board/move.h"
#include "log/logger.h"

namespace {

// Little-endian field access, independent of the host's byte order.
std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t readU64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(readU32(p)) | static_cast<std::uint64_t>(readU32(p + 4)) << 32;
}
void writeU32(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void writeU64(std::uint8_t* p, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A source of book bytes: a memory buffer.
class MemorySource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    // Copies n bytes into out; false (nothing consumed) when fewer remain.
    bool read(std::uint8_t* out, std::size_t n) {
        if (size - position < n) return false;
        std::memcpy(out, data + position, n);
        position += n;
        return true;
    }
    // Bytes still unread, as far as known (used only to size reservations).
    std::size_t remainingHint() const { return size - position; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

// A source of book bytes: an open file, read in large blocks.
class FileSource {
public:
    explicit FileSource(InputFile& file) : file(file), sizeHint(static_cast<std::size_t>(file.size())) {}
    // Copies n bytes into out; false (nothing consumed) when fewer remain.
    bool read(std::uint8_t* out, std::size_t n) {
        while (end - position < n)
            if (!refill()) return false;
        take(out, n);
        return true;
    }
    // Copies up to n bytes into out; returns how many (fewer only at the end
    // of the file or on an error).
    std::size_t readSome(std::uint8_t* out, std::size_t n) {
        std::size_t done = 0;
        while (done < n && (end > position || refill())) {
            const std::size_t part = std::min(n - done, end - position);
            take(out + done, part);
            done += part;
        }
        return done;
    }
    std::size_t remainingHint() const { return sizeHint > consumed ? sizeHint - consumed : 0; }
    // Set (to the errno value) when a read ended in an error of the system
    // rather than at the end of the file.
    int errorNumber = 0;

private:
    // Keeps the unread tail and reads more behind it; false at the end of
    // the file or on an error (errorNumber then set).
    bool refill() {
        const std::size_t tail = end - position;
        std::memmove(buffer, buffer + position, tail);
        position = 0;
        end = tail;
        const std::ptrdiff_t got = file.read(buffer + end, sizeof buffer - end);
        if (got <= 0) {
            if (got < 0) errorNumber = file.errorNumber() != 0 ? file.errorNumber() : EIO;
            return false;
        }
        end += static_cast<std::size_t>(got);
        return true;
    }
    void take(std::uint8_t* out, std::size_t n) {
        std::memcpy(out, buffer + position, n);
        position += n;
        consumed += n;
    }

    InputFile& file;
    std::uint8_t buffer[1 << 16];
    std::size_t position = 0;
    std::size_t end = 0;
    std::size_t consumed = 0;
    std::size_t sizeHint = 0;
};

enum class ReadResult { Complete, Truncated };

// Appends the rest of the file to image; sizeHint (0 when unknown) is the
// whole file's size, so that the image is not copied while it grows.
void readRest(FileSource& source, std::vector<std::uint8_t>& image, std::size_t sizeHint) {
    constexpr std::size_t Block = 1 << 16;
    image.reserve(sizeHint + Block);
    for (std::size_t got = Block; got != 0;) {
        const std::size_t old = image.size();
        image.resize(old + Block);
        got = source.readSome(image.data() + old, Block);
        image.resize(old + got);
    }
}

// Reads a Vexlor book whose magic number has been read from a source into
// book (already empty) with addMove, so repeated keys merge as insertion
// merges them. Stops at the end of the data, keeping every complete move
// record read before it.
template <class Source>
ReadResult readBookAfterMagic(OpeningBook& book, Source& source) {
    std::uint8_t header[BookHeaderSize - 4];
    if (!source.read(header, sizeof header)) return ReadResult::Truncated;
    std::int32_t entryCount = static_cast<std::int32_t>(readU32(header + 4));
    if (entryCount <= 0) return ReadResult::Complete;

    // Room for the book the file announces, so that the arrays are filled
    // without being copied while they grow. Every entry that creates a
    // position holds at least one move record, so the data bounds how many
    // positions can follow whatever the count claims; a complete file holds
    // exactly (data - 12 N) / 10 move records. A damaged file may need more
    // and then grows the arrays.
    const std::uint64_t remaining = source.remainingHint();
    const std::uint64_t announced = static_cast<std::uint64_t>(entryCount);
    const std::uint64_t positions =
        std::min<std::uint64_t>(announced, remaining / (BookEntryHeaderSize + BookMoveRecordSize));
    const std::uint64_t headers = announced * BookEntryHeaderSize;
    const std::uint64_t moves = remaining >= headers ? (remaining - headers) / BookMoveRecordSize : positions;
    book.reserve(static_cast<std::size_t>(positions), static_cast<std::size_t>(moves));

    for (std::int32_t i = 0; i < entryCount; ++i) {
        std::uint8_t entryHeader[BookEntryHeaderSize];
        if (!source.read(entryHeader, BookEntryHeaderSize)) return ReadResult::Truncated;
        std::uint64_t key = readU64(entryHeader);
        std::int32_t moveCount = static_cast<std::int32_t>(readU32(entryHeader + 8));
        for (std::int32_t j = 0; j < moveCount; ++j) {
            std::uint8_t record[BookMoveRecordSize];
            if (!source.read(record, BookMoveRecordSize)) return ReadResult::Truncated;
            book.addMove(key, readU32(record), static_cast<std::int32_t>(readU32(record + 4)), record[8],
                         record[9]);
        }
    }
    return ReadResult::Complete;
}

// The 12 + 10 * M bytes of one entry record; returns the size used.
std::size_t encodeEntry(std::uint64_t key, const BookMove* moves, int moveCount, std::uint8_t* out) {
    moveCount = std::clamp(moveCount, 0, BookMaxMoves);
    writeU64(out, key);
    writeU32(out + 8, static_cast<std::uint32_t>(moveCount));
    std::uint8_t* p = out + BookEntryHeaderSize;
    for (int i = 0; i < moveCount; ++i, p += BookMoveRecordSize) {
        const BookMove& m = moves[i];
        writeU32(p, m.move);
        writeU32(p + 4, static_cast<std::uint32_t>(m.weight));
        p[8] = m.whiteWinPercent;
        p[9] = m.blackWinPercent;
    }
    return static_cast<std::size_t>(p - out);
}

constexpr std::size_t MaxEntryRecordSize = BookEntryHeaderSize + BookMaxMoves * BookMoveRecordSize;

void encodeHeader(std::size_t entryCount, std::uint8_t* out) {
    std::memcpy(out, BookMagic, 4);
    writeU32(out + 4, BookFormatWord);
    writeU32(out + 8, static_cast<std::uint32_t>(entryCount));
}

constexpr std::size_t WriteBlockSize = 1 << 16;

}  // namespace

// ---- Writing ----

struct BookFileWriter::Output {
    ReplacementFile file;
    std::vector<std::uint8_t> block;
};

BookFileWriter::BookFileWriter() = default;
BookFileWriter::~BookFileWriter() = default;

namespace {

// Reads the first bytes of an open file: how many of `size` were read, -1
// on an error of the system.
std::ptrdiff_t readStart(InputFile& file, std::uint8_t* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const std::ptrdiff_t n = file.read(out + got, size - got);
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<std::ptrdiff_t>(got);
}

}  // namespace

bool isVexlorBookFile(const char* fileName) {
    InputFile file;
    if (file.open(fileName) != InputFile::Status::Open) return false;
    std::uint8_t magic[sizeof BookMagic];
    return readStart(file, magic, sizeof magic) == static_cast<std::ptrdiff_t>(sizeof magic) &&
           std::memcmp(magic, BookMagic, sizeof magic) == 0;
}

bool mayWriteBookOver(const char* fileName, std::string& reason) {
    if (lookUpFile(fileName).kind != FileKind::Regular) return true;
    InputFile file;
    const InputFile::Status opened = file.open(fileName);
    // Gone since the look-up: nothing to keep.
    if (opened == InputFile::Status::NotFound) return true;
    if (opened != InputFile::Status::Open) {
        reason = std::string("exists and cannot be read to tell whether it is a book (") +
                 std::strerror(file.errorNumber()) + "), so it is left as it is";
        return false;
    }
    if (file.size() == 0) return true;
    std::uint8_t magic[sizeof BookMagic];
    const std::ptrdiff_t got = readStart(file, magic, sizeof magic);
    if (got < 0) {
        reason = std::string("exists and cannot be read to tell whether it is a book (") +
                 std::strerror(file.errorNumber()) + "), so it is left as it is";
        return false;
    }
    if (got == 0 ||
        (got == static_cast<std::ptrdiff_t>(sizeof magic) && std::memcmp(magic, BookMagic, sizeof magic) == 0))
        return true;
    reason =
        "exists and is not a Vexlor book (it does not begin with \"BOOK\"), so it is left as it is: name another "
        "book file, or remove this one first if it is not needed";
    return false;
}

bool BookFileWriter::open(const char* fileName, std::size_t entryCount, std::string& error) {
    std::string reason;
    if (!mayWriteBookOver(fileName, reason)) {
        error = "it " + reason;
        return false;
    }
    output = std::make_unique<Output>();
    if (!output->file.open(fileName, error)) {
        output.reset();
        return false;
    }
    output->block.reserve(WriteBlockSize);
    output->block.resize(BookHeaderSize);
    encodeHeader(entryCount, output->block.data());
    return true;
}

void BookFileWriter::add(std::uint64_t key, const BookMove* moves, int moveCount) {
    if (output == nullptr) return;
    std::uint8_t record[MaxEntryRecordSize];
    const std::size_t used = encodeEntry(key, moves, moveCount, record);
    std::vector<std::uint8_t>& block = output->block;
    block.insert(block.end(), record, record + used);
    if (block.size() >= WriteBlockSize - MaxEntryRecordSize) {
        output->file.write(block.data(), block.size());
        block.clear();
    }
}

bool BookFileWriter::commit(std::string& error) {
    if (output == nullptr) {
        error = "the file was not opened";
        return false;
    }
    output->file.write(output->block.data(), output->block.size());
    const bool written = output->file.commit(error);
    output.reset();
    return written;
}

// ---- Insertion ----

void OpeningBook::addMove(std::uint64_t key, std::uint32_t move, std::int32_t weight, std::uint8_t whiteWinPercent,
                          std::uint8_t blackWinPercent) {
    Position& position = positionFor(key);
    const BookMove* moves = moveStore.data() + position.first;
    for (int i = 0; i < position.count; ++i)
        if (moves[i].move == move) return;  // the first weight stays
    if (position.count >= BookMaxMoves) return;
    if (position.count == position.capacity) makeRoom(position);
    moveStore[position.first + position.count++] = BookMove{move, weight, whiteWinPercent, blackWinPercent};
}

// The position with this key, appended when there is none. Keys are unique
// in the array, so the one found is the first with this key, as a scan from
// the start would find it.
OpeningBook::Position& OpeningBook::positionFor(std::uint64_t key) {
    if (ascending) {
        if (positions.empty() || key > positions.back().key) return appendPosition(key);
        auto it = std::lower_bound(positions.begin(), positions.end(), key,
                                   [](const Position& p, std::uint64_t k) { return p.key < k; });
        if (it->key == key) return *it;
        // The first key out of order: bisection no longer finds keys.
        ascending = false;
        rebuildIndex();
    }
    auto [slot, inserted] = index.try_emplace(key, static_cast<std::uint32_t>(positions.size()));
    if (inserted) return appendPosition(key);
    return positions[slot->second];
}

OpeningBook::Position& OpeningBook::appendPosition(std::uint64_t key) {
    positions.push_back(Position{key, static_cast<std::uint32_t>(moveStore.size()), 0, 0});
    return positions.back();
}

// One more move slot for a full position. Its moves end the move array
// while it is filled in order (a file read, one position after the other),
// and the array just grows; otherwise they move to its end with room for
// more, leaving their old slots unused.
void OpeningBook::makeRoom(Position& position) {
    if (position.first + position.capacity == moveStore.size()) {
        moveStore.emplace_back();
        ++position.capacity;
        return;
    }
    const int room = std::min(BookMaxMoves, std::max(4, 2 * position.count));
    const std::size_t first = moveStore.size();
    moveStore.resize(first + static_cast<std::size_t>(room));
    std::copy_n(moveStore.begin() + position.first, position.count,
                moveStore.begin() + static_cast<std::ptrdiff_t>(first));
    position.first = static_cast<std::uint32_t>(first);
    position.capacity = static_cast<std::uint8_t>(room);
}

void OpeningBook::rebuildIndex() {
    index.clear();
    index.reserve(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        index.try_emplace(positions[i].key, static_cast<std::uint32_t>(i));
}

void OpeningBook::clear() {
    std::vector<Position>().swap(positions);
    std::vector<BookMove>().swap(moveStore);
    index = {};
    ascending = true;
    polyglot.clear();
    bookFormat = BookFormat::Vexlor;
}

void OpeningBook::reserve(std::size_t positionCount, std::size_t moveCount) {
    positions.reserve(positionCount);
    moveStore.reserve(moveCount);
}

// ---- Reading ----

int OpeningBook::load(const char* fileName) {
    seedRandom(static_cast<std::uint64_t>(wallClockMicroseconds()));
    return readFile(fileName);
}

void OpeningBook::setStatus(BookLoadStatus newStatus, const char* cause) {
    status = newStatus;
    switch (newStatus) {
    case BookLoadStatus::Loaded: statusText = "book file loaded"; break;
    case BookLoadStatus::NotFound: statusText = "book file not found"; break;
    case BookLoadStatus::CannotOpen: statusText = "book file cannot be opened"; break;
    case BookLoadStatus::NotABook: statusText = "book file is not a Vexlor book (bad magic number)"; break;
    case BookLoadStatus::Truncated: statusText = "book file is truncated, only its complete part is used"; break;
    case BookLoadStatus::ReadError: statusText = "book file cannot be read"; break;
    case BookLoadStatus::Empty: statusText = "book file is empty"; break;
    case BookLoadStatus::PolyglotUnusable: statusText = "book file is not a usable Polyglot book"; break;
    case BookLoadStatus::NotRegular: statusText = "book file is not a regular file"; break;
    case BookLoadStatus::TooLarge: statusText = "book file is too large for the memory available"; break;
    }
    if (cause != nullptr) {
        statusText += " (";
        statusText += cause;
        statusText += ")";
    }
}

// A file image that does not begin with the magic number: a Polyglot book
// when its size is a non-zero multiple of the record size.
BookLoadStatus OpeningBook::readPolyglot(const std::uint8_t* data, std::size_t size, std::string& problem) {
    if (size == 0) return BookLoadStatus::Empty;
    if (size % PolyglotRecordSize != 0) return BookLoadStatus::NotABook;
    if (!polyglot.fromBytes(data, size, problem)) return BookLoadStatus::PolyglotUnusable;
    bookFormat = BookFormat::Polyglot;
    return BookLoadStatus::Loaded;
}

int OpeningBook::readFile(const char* fileName) {
    clear();
    // Only a regular file is read: a FIFO would hold the engine in open or
    // read for ever, and a device such as /dev/zero would never end.
    InputFile file;
    switch (file.open(fileName)) {
    case InputFile::Status::Open: break;
    case InputFile::Status::NotFound:
        // A missing file keeps its old message; any other cause is named, so
        // that a file the user can see is not reported as missing.
        setStatus(BookLoadStatus::NotFound);
        logger.logWrite(LogError, "Opening book file not found : %s", fileName);
        return 0;
    case InputFile::Status::CannotOpen:
        setStatus(BookLoadStatus::CannotOpen, std::strerror(file.errorNumber()));
        logger.logWrite(LogError, "Opening book file cannot be opened (%s) : %s",
                        std::strerror(file.errorNumber()), fileName);
        return 0;
    case InputFile::Status::Directory:
        setStatus(BookLoadStatus::ReadError, std::strerror(EISDIR));
        logger.logWrite(LogError, "Opening book file cannot be read (%s) : %s", std::strerror(EISDIR), fileName);
        return 0;
    case InputFile::Status::NotRegular:
        setStatus(BookLoadStatus::NotRegular);
        logger.logWrite(LogError, "Opening book file is not a regular file : %s", fileName);
        return 0;
    }

    // A book takes about as much memory as its file: one larger than the
    // machine's memory is refused before anything is read, and an
    // allocation the system refuses on the way (a smaller limit on the
    // process) ends the load the same way instead of ending the program.
    const std::uint64_t fileSize = file.size();
    const std::uint64_t memory = physicalMemoryBytes();
    bool tooLarge = fileSize > std::numeric_limits<std::size_t>::max() / 2 || (memory != 0 && fileSize > memory);
    int loaded = 0;
    if (!tooLarge) {
        try {
            loaded = readOpenFile(file, fileName);
        } catch (const std::bad_alloc&) {
            tooLarge = true;
        } catch (const std::length_error&) {
            tooLarge = true;
        }
    }
    if (!tooLarge) return loaded;
    clear();
    setStatus(BookLoadStatus::TooLarge);
    logger.logWrite(LogError, "Opening book file too large for the memory available (%llu bytes) : %s",
                    static_cast<unsigned long long>(fileSize), fileName);
    return 0;
}

// The rest of readFile, on the open regular file.
int OpeningBook::readOpenFile(InputFile& file, const char* fileName) {
    const auto size = static_cast<std::size_t>(file.size());
    auto source = std::make_unique<FileSource>(file);
    std::uint8_t magic[4];
    const std::size_t magicSize = source->readSome(magic, sizeof magic);
    const bool vexlorBook = magicSize == sizeof magic && std::memcmp(magic, BookMagic, 4) == 0;

    // A Vexlor book is read as it streams by; anything else is read whole
    // for the Polyglot reader, unless its size already rules it out.
    ReadResult result = ReadResult::Complete;
    BookLoadStatus polyglotStatus = BookLoadStatus::Loaded;
    std::string problem;
    std::size_t imageSize = 0;
    if (vexlorBook) {
        result = readBookAfterMagic(*this, *source);
    } else if (source->errorNumber == 0) {
        std::vector<std::uint8_t> image(magic, magic + magicSize);
        const bool sizeRulesOut = size == 0 || size % PolyglotRecordSize != 0;
        if (!sizeRulesOut) readRest(*source, image, size);
        imageSize = sizeRulesOut ? size : image.size();
        if (source->errorNumber == 0)
            polyglotStatus = sizeRulesOut ? readPolyglot(nullptr, imageSize, problem)
                                          : readPolyglot(image.data(), image.size(), problem);
    }
    const int readError = source->errorNumber;
    source.reset();
    file.close();

    if (readError != 0) {
        clear();
        setStatus(BookLoadStatus::ReadError, std::strerror(readError));
        logger.logWrite(LogError, "Opening book file cannot be read (%s) : %s", std::strerror(readError),
                        fileName);
        return 0;
    }
    if (!vexlorBook) return finishPolyglotLoad(polyglotStatus, problem, imageSize, fileName);
    setStatus(result == ReadResult::Truncated ? BookLoadStatus::Truncated : BookLoadStatus::Loaded);
    if (result == ReadResult::Truncated)
        logger.logWrite(LogWarning, "Opening book file shorter than its counts, %zu positions kept : %s",
                        positions.size(), fileName);
    if (!ascending)
        logger.logWrite(LogWarning, "Opening book positions not in key order, probes may miss : %s", fileName);
    return 1;
}

// Status and log line of a file that is not a Vexlor book.
int OpeningBook::finishPolyglotLoad(BookLoadStatus outcome, const std::string& problem, std::size_t fileSize,
                                    const char* fileName) {
    switch (outcome) {
    case BookLoadStatus::Loaded:
        setStatus(outcome);
        logger.logInfo("Polyglot opening book loaded, %zu moves : %s", polyglot.size(), fileName);
        return 1;
    case BookLoadStatus::Empty:
        setStatus(outcome);
        logger.logWrite(LogError, "Opening book file is empty : %s", fileName);
        break;
    case BookLoadStatus::PolyglotUnusable:
        setStatus(outcome, problem.c_str());
        logger.logWrite(LogError, "Polyglot opening book cannot be used (%s) : %s", problem.c_str(), fileName);
        break;
    default:
        setStatus(BookLoadStatus::NotABook);
        logger.logWrite(LogError,
                        "Bad opening book format, neither a Vexlor book (no \"BOOK\" magic number) nor a "
                        "Polyglot book (%zu bytes, not a multiple of %d) : %s",
                        fileSize, PolyglotRecordSize, fileName);
        break;
    }
    clear();
    return 0;
}

int OpeningBook::fromBytes(const std::uint8_t* data, std::size_t size, bool& truncated) {
    clear();
    truncated = false;
    if (size < 4 || std::memcmp(data, BookMagic, 4) != 0) {
        std::string problem;
        const BookLoadStatus outcome = readPolyglot(data, size, problem);
        setStatus(outcome, outcome == BookLoadStatus::PolyglotUnusable ? problem.c_str() : nullptr);
        if (outcome == BookLoadStatus::Loaded) return 1;
        clear();
        return 0;
    }
    MemorySource source(data + 4, size - 4);
    truncated = readBookAfterMagic(*this, source) == ReadResult::Truncated;
    setStatus(truncated ? BookLoadStatus::Truncated : BookLoadStatus::Loaded);
    return 1;
}

// ---- Access ----

const OpeningBook::Position* OpeningBook::findPosition(std::uint64_t key) const {
    auto it = std::lower_bound(positions.begin(), positions.end(), key,
                               [](const Position& p, std::uint64_t k) { return p.key < k; });
    if (it == positions.end() || it->key != key) return nullptr;
    return &*it;
}

std::span<const BookMove> OpeningBook::movesAt(std::size_t index) const {
    const Position& position = positions[index];
    return {moveStore.data() + position.first, position.count};
}

std::span<const BookMove> OpeningBook::movesFor(std::uint64_t key) const {
    const Position* position = findPosition(key);
    if (position == nullptr) return {};
    return {moveStore.data() + position->first, position->count};
}

BookEntry OpeningBook::entry(std::size_t index) const {
    BookEntry copy;
    copy.key = positions[index].key;
    std::span<const BookMove> moves = movesAt(index);
    copy.moveCount = static_cast<std::int32_t>(moves.size());
    std::copy(moves.begin(), moves.end(), copy.moves);
    return copy;
}

std::vector<BookEntry> OpeningBook::allEntries() const {
    std::vector<BookEntry> copies;
    copies.reserve(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) copies.push_back(entry(i));
    return copies;
}

std::optional<BookEntry> OpeningBook::find(std::uint64_t key) const {
    const Position* position = findPosition(key);
    if (position == nullptr) return std::nullopt;
    return entry(static_cast<std::size_t>(position - positions.data()));
}

std::size_t OpeningBook::memoryUsed() const {
    return positions.capacity() * sizeof(Position) + moveStore.capacity() * sizeof(BookMove);
}

// ---- Probing ----

void OpeningBook::seedRandom(std::uint64_t seed) { randomState = seed; }

// SplitMix64: small, fast and well distributed in every bit.
std::uint64_t OpeningBook::nextRandom() {
    std::uint64_t z = (randomState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// One pass: move i replaces the choice with probability weight_i / sum of
// the weights so far, which leaves each move chosen with probability
// weight / total. A zero weight is passed over without drawing. The sum is
// kept in 64 bits: sixteen large weights overflow 32.
int OpeningBook::chooseWeighted(const std::uint32_t* weights, int count) {
    std::uint64_t sum = 0;
    int chosen = -1;
    for (int i = 0; i < count; ++i) {
        if (weights[i] == 0) continue;
        sum += weights[i];
        if (nextRandom() % sum < weights[i]) chosen = i;
    }
    return chosen;
}

Move OpeningBook::probe(const Board& board) {
    if (bookFormat != BookFormat::Polyglot) return probeKey(board.key);
    Move moves[MaxMoves];
    std::uint16_t bookWeights[MaxMoves];
    const int count = polyglot.movesFor(board, moves, bookWeights, MaxMoves);
    std::uint32_t weights[MaxMoves];
    for (int i = 0; i < count; ++i) weights[i] = bookWeights[i];
    const int chosen = chooseWeighted(weights, count);
    return chosen < 0 ? NullMove : moves[chosen];
}

Move OpeningBook::probeKey(std::uint64_t key) {
    std::span<const BookMove> moves = movesFor(key);
    std::uint32_t weights[BookMaxMoves];
    const int count = static_cast<int>(std::min<std::size_t>(moves.size(), BookMaxMoves));
    for (int i = 0; i < count; ++i)
        weights[i] = moves[static_cast<std::size_t>(i)].weight > 0
                         ? static_cast<std::uint32_t>(moves[static_cast<std::size_t>(i)].weight)
                         : 0;
    const int chosen = chooseWeighted(weights, count);
    return chosen < 0 ? NullMove : moves[static_cast<std::size_t>(chosen)].move;
}

// ---- Writing ----

void OpeningBook::sortForWriting() {
    // Moves by descending weight with the exchange order the file has always
    // had: slot i swaps with every later slot j that weighs more. On equal
    // weights this fixes a particular order, so it is kept as it is (sixteen
    // slots at most, the cost is negligible).
    for (const Position& position : positions) {
        BookMove* moves = moveStore.data() + position.first;
        for (int i = 0; i < position.count; ++i)
            for (int j = i + 1; j < position.count; ++j)
                if (moves[j].weight > moves[i].weight) std::swap(moves[i], moves[j]);
    }
    // Positions by ascending key; keys are unique, so any sort gives the order.
    std::sort(positions.begin(), positions.end(),
              [](const Position& a, const Position& b) { return a.key < b.key; });
    ascending = true;
    index = {};
}

std::vector<std::uint8_t> OpeningBook::toBytes() const {
    std::size_t total = BookHeaderSize;
    for (const Position& position : positions)
        total += BookEntryHeaderSize + static_cast<std::size_t>(position.count) * BookMoveRecordSize;
    std::vector<std::uint8_t> bytes(total);
    encodeHeader(positions.size(), bytes.data());
    std::size_t at = BookHeaderSize;
    for (const Position& position : positions)
        at += encodeEntry(position.key, moveStore.data() + position.first, position.count, bytes.data() + at);
    return bytes;
}

int OpeningBook::writeFile(const char* fileName, std::string& error) const {
    BookFileWriter writer;
    if (!writer.open(fileName, positions.size(), error)) return 0;
    for (const Position& position : positions)
        writer.add(position.key, moveStore.data() + position.first, position.count);
    return writer.commit(error) ? 1 : 0;
}

int OpeningBook::writeFile(const char* fileName) const {
    std::string error;
    return writeFile(fileName, error);
}
