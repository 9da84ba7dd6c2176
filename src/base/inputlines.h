// Standard input as complete lines: a store that one producer fills with the
// bytes it reads and one consumer takes whole lines from, and the reader
// thread that fills the process's store from standard input. The command
// loop takes its lines from the store, and a running search asks it (one
// atomic load) whether a line waits, instead of asking the system.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

// Complete lines of an input stream, split at line feeds, in order. A line
// is kept without its line feed and without one carriage return before it
// (GUIs on Windows send CR LF). A line longer than the consumer's buffer
// (lineCapacity - 1 bytes, a carriage return counted) is kept as its first
// lineCapacity - 1 bytes and marked too long, so that it is dropped whole and
// its start reported; the line after it is read as usual. A last line
// without a line feed still counts as a line.
//
// The store is bounded: its storage is allocated once, and the producer
// waits while it is full rather than growing it; taking a line never
// allocates. One thread may append, another take.
class InputLineStore {
public:
    // Bytes a waiting line occupies besides its text.
    static constexpr std::size_t EntryHeaderBytes = sizeof(std::uint32_t) + 1;

    // lineCapacity: the size of the buffer a taken line is copied into (at
    // least 2); storeBytes: the room for waiting lines, raised to what one
    // line of the largest size needs.
    explicit InputLineStore(std::size_t lineCapacity, std::size_t storeBytes = 0);
    InputLineStore(const InputLineStore&) = delete;
    InputLineStore& operator=(const InputLineStore&) = delete;

    // Producer: appends bytes as read; each line feed completes a line.
    // Waits while the store is full.
    void append(const char* data, std::size_t size);
    // Producer: the input has ended. An unfinished last line is completed
    // first; afterwards the consumer gets End once every line is taken.
    void markEnd();

    // True when a line, or the end of the input, waits to be taken: cheap
    // enough for every poll of a search.
    bool lineWaiting() const {
        return waitingLines.load(std::memory_order_acquire) > 0 || ended.load(std::memory_order_acquire);
    }

    enum class Taken {
        Line,      // a line, now in the buffer
        LongLine,  // a line too long for the buffer: its start is there
        End,       // no line is left and the input has ended
    };

    // Consumer: waits for the next line (or the end) and copies it into
    // `out`, which holds lineCapacity bytes, with a terminating zero.
    Taken take(char* out);

    std::size_t lineCapacity() const { return capacity; }

private:
    void waitForRoom(std::unique_lock<std::mutex>& lock, std::size_t bytes);
    void completeLine(std::unique_lock<std::mutex>& lock);
    void put(std::uint64_t position, const char* data, std::size_t size);
    void get(std::uint64_t position, char* out, std::size_t size) const;

    const std::size_t capacity;  // the consumer's buffer, terminator included
    const std::size_t ringBytes;
    std::unique_ptr<char[]> ring;  // waiting entries: header (length, flag), then the text

    mutable std::mutex mutex;
    std::condition_variable roomFreed;  // the consumer took a line
    std::condition_variable lineAdded;  // a line or the end arrived
    std::uint64_t taken = 0;            // ring position of the first waiting entry
    std::atomic<int> waitingLines{0};
    std::atomic<bool> ended{false};

    // The line being read (producer only): it starts at lineStart, after the
    // last complete entry, and has partialLength bytes of text so far.
    std::uint64_t lineStart = 0;
    std::size_t partialLength = 0;
    bool partialTooLong = false;
};

// The store of the process's standard input. The first call creates it and
// starts the reader thread, which reads standard input as it comes
// (readStandardInput) into the store until the input ends or a read fails;
// later calls return the same store. Only the command loop calls this, so
// the command-line modes never start the thread.
//
// The thread is detached and may still wait in a read when the program
// ends; the store is never destroyed, so nothing it uses is torn down
// under it by the static destructors, and the end of the process ends it.
InputLineStore& standardInputLines(std::size_t lineCapacity);
