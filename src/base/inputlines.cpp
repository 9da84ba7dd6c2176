#include "base/inputlines.h"

#include <cstring>
#include <thread>

#include "base/platform.h"

InputLineStore::InputLineStore(std::size_t lineCapacity, std::size_t storeBytes)
    : capacity(lineCapacity < 2 ? 2 : lineCapacity),
      // One line of the largest size must fit in an otherwise empty store,
      // or the producer could wait for room that never comes.
      ringBytes(storeBytes > capacity + EntryHeaderBytes ? storeBytes : capacity + EntryHeaderBytes),
      ring(new char[ringBytes]) {}

void InputLineStore::put(std::uint64_t position, const char* data, std::size_t size) {
    const std::size_t start = static_cast<std::size_t>(position % ringBytes);
    const std::size_t first = size < ringBytes - start ? size : ringBytes - start;
    std::memcpy(ring.get() + start, data, first);
    std::memcpy(ring.get(), data + first, size - first);
}

void InputLineStore::get(std::uint64_t position, char* out, std::size_t size) const {
    const std::size_t start = static_cast<std::size_t>(position % ringBytes);
    const std::size_t first = size < ringBytes - start ? size : ringBytes - start;
    std::memcpy(out, ring.get() + start, first);
    std::memcpy(out + first, ring.get(), size - first);
}

// Waits until the line being read can grow to `bytes` of text.
void InputLineStore::waitForRoom(std::unique_lock<std::mutex>& lock, std::size_t bytes) {
    roomFreed.wait(lock, [&] { return lineStart + EntryHeaderBytes + bytes - taken <= ringBytes; });
}

void InputLineStore::append(const char* data, std::size_t size) {
    std::unique_lock<std::mutex> lock(mutex);
    const std::size_t longest = capacity - 1;
    std::size_t i = 0;
    while (i < size) {
        // The text up to the next line feed, or to the end of the data.
        const void* found = std::memchr(data + i, '\n', size - i);
        const std::size_t end =
            found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : size;
        std::size_t length = end - i;
        if (!partialTooLong && partialLength + length > longest) {
            // Acting on a piece could play half a move list, so the whole
            // line is dropped; its start is kept for the report.
            partialTooLong = true;
            length = longest - partialLength;
        } else if (partialTooLong) {
            length = 0;
        }
        if (length > 0) {
            waitForRoom(lock, partialLength + length);
            put(lineStart + EntryHeaderBytes + partialLength, data + i, length);
            partialLength += length;
        }
        if (found == nullptr) break;
        completeLine(lock);
        i = end + 1;
    }
}

// Writes the header of the line being read and hands the line over.
void InputLineStore::completeLine(std::unique_lock<std::mutex>& lock) {
    if (!partialTooLong && partialLength > 0) {
        char last;
        get(lineStart + EntryHeaderBytes + partialLength - 1, &last, 1);
        if (last == '\r') --partialLength;
    }
    waitForRoom(lock, partialLength);
    char header[EntryHeaderBytes];
    const auto length = static_cast<std::uint32_t>(partialLength);
    std::memcpy(header, &length, sizeof length);
    header[sizeof length] = partialTooLong ? 1 : 0;
    put(lineStart, header, sizeof header);
    lineStart += EntryHeaderBytes + partialLength;
    partialLength = 0;
    partialTooLong = false;
    waitingLines.fetch_add(1, std::memory_order_release);
    lineAdded.notify_one();
}

void InputLineStore::markEnd() {
    std::unique_lock<std::mutex> lock(mutex);
    if (partialLength > 0 || partialTooLong) completeLine(lock);
    ended.store(true, std::memory_order_release);
    lineAdded.notify_one();
}

InputLineStore::Taken InputLineStore::take(char* out) {
    std::unique_lock<std::mutex> lock(mutex);
    lineAdded.wait(lock, [&] {
        return waitingLines.load(std::memory_order_relaxed) > 0 || ended.load(std::memory_order_relaxed);
    });
    if (waitingLines.load(std::memory_order_relaxed) == 0) {
        out[0] = '\0';
        return Taken::End;
    }
    char header[EntryHeaderBytes];
    get(taken, header, sizeof header);
    std::uint32_t length;
    std::memcpy(&length, header, sizeof length);
    get(taken + EntryHeaderBytes, out, length);
    out[length] = '\0';
    taken += EntryHeaderBytes + length;
    waitingLines.fetch_sub(1, std::memory_order_release);
    roomFreed.notify_one();
    return header[sizeof length] != 0 ? Taken::LongLine : Taken::Line;
}

namespace {

void readStandardInputInto(InputLineStore* store) {
    char chunk[4096];
    while (true) {
        const std::ptrdiff_t got = readStandardInput(chunk, sizeof chunk);
        // A read that fails can only fail again: the input has ended too.
        if (got <= 0) break;
        store->append(chunk, static_cast<std::size_t>(got));
    }
    store->markEnd();
}

}  // namespace

InputLineStore& standardInputLines(std::size_t lineCapacity) {
    // Never deleted (see the header): a plain pointer has no destructor to
    // run at exit while the reader still uses the store.
    static InputLineStore* store = nullptr;
    if (store == nullptr) {
        // Room for twice the longest line: a GUI's burst of short lines
        // waits here while a search handles them one by one.
        store = new InputLineStore(lineCapacity, 2 * lineCapacity);
        std::thread(readStandardInputInto, store).detach();
    }
    return *store;
}
