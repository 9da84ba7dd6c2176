/*
 * Queued lines sit end to end in one fixed block, each ended by its terminator; push appends at
 * the used mark, and pop takes the line at the front and slides the rest down over it.
 */
#include "protocol/linequeue.h"

#include <cstring>
#include <new>

LineQueue::LineQueue(int maxLines, std::size_t bytes) : maxCount(maxLines) {
    // Left uninitialised: pages of a block that is never filled are never
    // touched.
    storage = new (std::nothrow) char[bytes];
    capacity = storage != nullptr ? bytes : 0;
}

LineQueue::~LineQueue() { delete[] storage; }

bool LineQueue::push(const char* line) {
    const std::size_t size = std::strlen(line) + 1;
    // After a failed allocation the capacity is 0, so every push fails; used never exceeds
    // capacity, so capacity - used cannot wrap.
    if (lineCount >= maxCount || size > capacity - used) return false;
    std::memcpy(storage + used, line, size);
    used += size;
    ++lineCount;
    return true;
}

bool LineQueue::pop(std::string& line) {
    if (lineCount == 0) return false;
    const std::size_t size = std::strlen(storage) + 1;
    line.assign(storage, size - 1);
    std::memmove(storage, storage + size, used - size);
    used -= size;
    --lineCount;
    return true;
}
