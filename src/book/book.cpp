// Opening book: insertion, the book file in both directions, and the
// weighted probe.
#include "book/book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/clock.h"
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
    explicit FileSource(std::FILE* file) : file(file) {
        if (std::fseek(file, 0, SEEK_END) == 0) {
            long end = std::ftell(file);
            if (end > 0) sizeHint = static_cast<std::size_t>(end);
        }
        std::rewind(file);
    }
    bool read(std::uint8_t* out, std::size_t n) {
        while (end - position < n) {
            // Keep the unread tail and refill behind it.
            std::size_t tail = end - position;
            std::memmove(buffer, buffer + position, tail);
            position = 0;
            end = tail;
            std::size_t got = std::fread(buffer + end, 1, sizeof buffer - end, file);
            if (got == 0) {
                if (std::ferror(file)) errorNumber = errno != 0 ? errno : EIO;
                return false;
            }
            end += got;
        }
        std::memcpy(out, buffer + position, n);
        position += n;
        consumed += n;
        return true;
    }
    std::size_t remainingHint() const { return sizeHint > consumed ? sizeHint - consumed : 0; }
    // Set (to the errno value) when a read ended in an error of the system
    // rather than at the end of the file.
    int errorNumber = 0;

private:
    std::FILE* file;
    std::uint8_t buffer[1 << 16];
    std::size_t position = 0;
    std::size_t end = 0;
    std::size_t consumed = 0;
    std::size_t sizeHint = 0;
};

enum class ReadResult { BadMagic, Complete, Truncated };

// Reads the book from a source into book (already empty) with addMove, so
// repeated keys merge as insertion merges them. Stops at the end of the data,
// keeping every complete move record read before it.
template <class Source>
ReadResult readBook(OpeningBook& book, Source& source) {
    std::uint8_t header[BookHeaderSize];
    if (!source.read(header, 4) || std::memcmp(header, BookMagic, 4) != 0) return ReadResult::BadMagic;
    if (!source.read(header + 4, 8)) return ReadResult::Truncated;
    std::int32_t entryCount = static_cast<std::int32_t>(readU32(header + 8));
    if (entryCount <= 0) return ReadResult::Complete;

    // Every entry that creates a position holds at least one move record, so
    // the data bounds how many entries can follow whatever the count claims.
    std::size_t possible = source.remainingHint() / (BookEntryHeaderSize + BookMoveRecordSize);
    book.reserve(std::min(static_cast<std::size_t>(entryCount), possible));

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
std::size_t encodeEntry(const BookEntry& entry, std::uint8_t* out) {
    int moveCount = std::clamp(entry.moveCount, 0, BookMaxMoves);
    writeU64(out, entry.key);
    writeU32(out + 8, static_cast<std::uint32_t>(moveCount));
    std::uint8_t* p = out + BookEntryHeaderSize;
    for (int i = 0; i < moveCount; ++i, p += BookMoveRecordSize) {
        const BookMove& m = entry.moves[i];
        writeU32(p, m.move);
        writeU32(p + 4, static_cast<std::uint32_t>(m.weight));
        p[8] = m.whiteWinPercent;
        p[9] = m.blackWinPercent;
    }
    return static_cast<std::size_t>(p - out);
}

constexpr std::size_t MaxEntryRecordSize = BookEntryHeaderSize + BookMaxMoves * BookMoveRecordSize;

// The umask of the process, which decides the mode of a newly created file.
mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

std::string withCause(const char* what, int errorNumber) {
    return std::string(what) + " (" + std::strerror(errorNumber) + ")";
}

// A file written in place of another: the data goes to a temporary file in
// the same directory, and only a complete, flushed and synced temporary is
// renamed over the target, so a failure at any step (a full disk, a missing
// directory) leaves the old file as it was. An unfinished replacement is
// removed when the object goes.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile() { abandon(); }

    // Starts the file that will become fileName; false with the reason.
    bool open(const char* fileName, std::string& error) {
        struct stat info;
        const bool exists = stat(fileName, &info) == 0;
        if (exists && S_ISDIR(info.st_mode)) {
            error = "it is a directory";
            return false;
        }
        if (exists && !S_ISREG(info.st_mode)) {
            // A device or a FIFO holds no book to keep, and a rename would
            // replace the special file itself: write to it directly.
            file = std::fopen(fileName, "wb");
            if (file == nullptr) error = withCause("cannot open it", errno);
            return file != nullptr;
        }
        target = fileName;
        if (exists) {
            // Through a symbolic link the file it names is replaced, as a
            // write in place would; the link stays.
            if (char* resolved = realpath(fileName, nullptr)) {
                target = resolved;
                std::free(resolved);
            }
        }
        temporary = target + ".tmp-XXXXXX";
        const int fd = mkstemp(temporary.data());
        if (fd < 0) {
            error = withCause("cannot create a temporary file beside it", errno);
            temporary.clear();
            return false;
        }
        // mkstemp makes the file private; give it the mode of the book it
        // replaces, or the mode a newly created file gets. A failure here
        // only leaves the book private.
        const mode_t mode = exists ? (info.st_mode & 07777) : (0666 & ~currentUmask());
        (void)fchmod(fd, mode);
        file = fdopen(fd, "wb");
        if (file == nullptr) {
            error = withCause("cannot open the temporary file", errno);
            close(fd);
            abandon();
            return false;
        }
        return true;
    }

    // Appends bytes; the first failure is kept for commit to report.
    void write(const void* data, std::size_t size) {
        if (writeError != 0 || size == 0) return;
        if (std::fwrite(data, 1, size, file) != size) writeError = errno != 0 ? errno : EIO;
    }

    // Flushes, syncs and closes the file and puts it in place of the
    // target; false with the reason (the target is then untouched).
    bool commit(std::string& error) {
        if (writeError == 0 && std::fflush(file) != 0) writeError = errno;
        if (writeError == 0 && !temporary.empty() && fsync(fileno(file)) != 0) writeError = errno;
        const int closed = std::fclose(file);
        file = nullptr;
        if (writeError == 0 && closed != 0) writeError = errno;
        if (writeError != 0) {
            error = withCause("cannot write it", writeError);
            abandon();
            return false;
        }
        if (!temporary.empty() && std::rename(temporary.c_str(), target.c_str()) != 0) {
            error = withCause("cannot put the new file in its place", errno);
            abandon();
            return false;
        }
        temporary.clear();
        return true;
    }

private:
    void abandon() {
        if (file != nullptr) std::fclose(file);
        file = nullptr;
        if (!temporary.empty()) unlink(temporary.c_str());
        temporary.clear();
    }

    std::FILE* file = nullptr;
    std::string target;     // the name the finished file takes
    std::string temporary;  // empty when writing straight to a special file
    int writeError = 0;
};

void encodeHeader(std::size_t entryCount, std::uint8_t* out) {
    std::memcpy(out, BookMagic, 4);
    writeU32(out + 4, BookFormatWord);
    writeU32(out + 8, static_cast<std::uint32_t>(entryCount));
}

}  // namespace

void OpeningBook::addMove(std::uint64_t key, std::uint32_t move, std::int32_t weight, std::uint8_t whiteWinPercent,
                          std::uint8_t blackWinPercent) {
    if (!indexValid) rebuildIndex();
    // Keys are unique in the array, so the index finds the first (the only)
    // entry with this key, as a scan from the start would.
    auto [slot, inserted] = index.try_emplace(key, static_cast<std::uint32_t>(entries.size()));
    if (inserted) {
        entries.emplace_back();
        entries.back().key = key;
    }
    BookEntry& entry = entries[slot->second];
    for (int i = 0; i < entry.moveCount; ++i)
        if (entry.moves[i].move == move) return;  // the first weight stays
    if (entry.moveCount >= BookMaxMoves) return;
    entry.moves[entry.moveCount++] = BookMove{move, weight, whiteWinPercent, blackWinPercent};
}

void OpeningBook::rebuildIndex() {
    index.clear();
    index.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        index.try_emplace(entries[i].key, static_cast<std::uint32_t>(i));
    indexValid = true;
}

void OpeningBook::clear() {
    entries.clear();
    entries.shrink_to_fit();
    index.clear();
    indexValid = true;
}

void OpeningBook::reserve(std::size_t positions) {
    entries.reserve(positions);
    if (indexValid) index.reserve(positions);
}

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
    }
    if (cause != nullptr) {
        statusText += " (";
        statusText += cause;
        statusText += ")";
    }
}

int OpeningBook::readFile(const char* fileName) {
    clear();
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        // A missing file keeps its old message; any other cause is named, so
        // that a file the user can see is not reported as missing.
        const int cause = errno;
        if (cause == ENOENT || cause == ENOTDIR) {
            setStatus(BookLoadStatus::NotFound);
            logger.logWrite(LogError, "Opening book file not found : %s", fileName);
        } else {
            setStatus(BookLoadStatus::CannotOpen, std::strerror(cause));
            logger.logWrite(LogError, "Opening book file cannot be opened (%s) : %s", std::strerror(cause),
                            fileName);
        }
        return 0;
    }
    ReadResult result;
    int readError = 0;
    {
        auto source = std::make_unique<FileSource>(file);
        result = readBook(*this, *source);
        readError = source->errorNumber;
    }
    std::fclose(file);
    // Probing searches by bisection; the insertion index is not needed until
    // the next insertion.
    index = {};
    indexValid = false;

    if (readError != 0) {
        clear();
        setStatus(BookLoadStatus::ReadError, std::strerror(readError));
        logger.logWrite(LogError, "Opening book file cannot be read (%s) : %s", std::strerror(readError),
                        fileName);
        return 0;
    }
    if (result == ReadResult::BadMagic) {
        clear();
        setStatus(BookLoadStatus::NotABook);
        logger.logWrite(LogError, "Bad opening book format : %s", fileName);
        return 0;
    }
    setStatus(result == ReadResult::Truncated ? BookLoadStatus::Truncated : BookLoadStatus::Loaded);
    if (result == ReadResult::Truncated)
        logger.logWrite(LogWarning, "Opening book file shorter than its counts, %zu positions kept : %s",
                        entries.size(), fileName);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i - 1].key >= entries[i].key) {
            logger.logWrite(LogWarning, "Opening book positions not in key order, probes may miss : %s", fileName);
            break;
        }
    }
    return 1;
}

int OpeningBook::fromBytes(const std::uint8_t* data, std::size_t size, bool& truncated) {
    clear();
    MemorySource source(data, size);
    ReadResult result = readBook(*this, source);
    truncated = result == ReadResult::Truncated;
    if (result == ReadResult::BadMagic) {
        clear();
        setStatus(BookLoadStatus::NotABook);
        return 0;
    }
    setStatus(truncated ? BookLoadStatus::Truncated : BookLoadStatus::Loaded);
    return 1;
}

const BookEntry* OpeningBook::find(std::uint64_t key) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const BookEntry& entry, std::uint64_t k) { return entry.key < k; });
    if (it == entries.end() || it->key != key) return nullptr;
    return &*it;
}

void OpeningBook::seedRandom(std::uint64_t seed) { randomState = seed; }

// SplitMix64: small, fast and well distributed in every bit.
std::uint64_t OpeningBook::nextRandom() {
    std::uint64_t z = (randomState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

Move OpeningBook::probeKey(std::uint64_t key) {
    const BookEntry* entry = find(key);
    if (entry == nullptr) return NullMove;
    // One pass: move i replaces the choice with probability weight_i / sum
    // of the weights so far, which leaves each move chosen with probability
    // weight / total. The sum is kept in 64 bits: sixteen large weights
    // overflow 32.
    std::uint64_t sum = 0;
    int chosen = -1;
    int moveCount = std::min(entry->moveCount, BookMaxMoves);
    for (int i = 0; i < moveCount; ++i) {
        std::int32_t weight = entry->moves[i].weight;
        if (weight <= 0) continue;
        sum += static_cast<std::uint64_t>(weight);
        if (nextRandom() % sum < static_cast<std::uint64_t>(weight)) chosen = i;
    }
    return chosen < 0 ? NullMove : entry->moves[chosen].move;
}

void OpeningBook::sortForWriting() {
    // Moves by descending weight with the exchange order the file has always
    // had: slot i swaps with every later slot j that weighs more. On equal
    // weights this fixes a particular order, so it is kept as it is (sixteen
    // slots at most, the cost is negligible).
    for (BookEntry& entry : entries) {
        int moveCount = std::clamp(entry.moveCount, 0, BookMaxMoves);
        for (int i = 0; i < moveCount; ++i)
            for (int j = i + 1; j < moveCount; ++j)
                if (entry.moves[j].weight > entry.moves[i].weight) std::swap(entry.moves[i], entry.moves[j]);
    }
    // Entries by ascending key; keys are unique, so any sort gives the order.
    std::sort(entries.begin(), entries.end(),
              [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; });
    index.clear();
    indexValid = false;
}

std::vector<std::uint8_t> OpeningBook::toBytes() const {
    std::vector<std::uint8_t> bytes(BookHeaderSize);
    encodeHeader(entries.size(), bytes.data());
    std::uint8_t record[MaxEntryRecordSize];
    for (const BookEntry& entry : entries) {
        std::size_t used = encodeEntry(entry, record);
        bytes.insert(bytes.end(), record, record + used);
    }
    return bytes;
}

int OpeningBook::writeFile(const char* fileName, std::string& error) const {
    ReplacementFile file;
    if (!file.open(fileName, error)) return 0;
    std::vector<std::uint8_t> block;
    block.reserve(1 << 16);
    std::uint8_t record[MaxEntryRecordSize];
    encodeHeader(entries.size(), record);
    block.insert(block.end(), record, record + BookHeaderSize);
    for (const BookEntry& entry : entries) {
        std::size_t used = encodeEntry(entry, record);
        block.insert(block.end(), record, record + used);
        if (block.size() >= (1 << 16) - MaxEntryRecordSize) {
            file.write(block.data(), block.size());
            block.clear();
        }
    }
    file.write(block.data(), block.size());
    return file.commit(error) ? 1 : 0;
}

int OpeningBook::writeFile(const char* fileName) const {
    std::string error;
    return writeFile(fileName, error);
}
