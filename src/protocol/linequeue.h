// LineQueue: input lines kept, in arrival order, while a search runs. The
// storage is one block reserved when the queue is made, so keeping a line
// during a search never allocates; taking one out copies it into a string
// (done only after the search has returned).
#pragma once

#include <cstddef>
#include <string>

class LineQueue {
public:
    // Room for at most maxLines lines of at most `bytes` characters in all.
    LineQueue(int maxLines, std::size_t bytes);
    ~LineQueue();
    LineQueue(const LineQueue&) = delete;
    LineQueue& operator=(const LineQueue&) = delete;

    // Appends a line; returns false (queue unchanged) when it does not fit.
    bool push(const char* line);
    // Removes the oldest line into `line`; returns false when empty.
    bool pop(std::string& line);
    int count() const { return lineCount; }
    void clear() {
        lineCount = 0;
        used = 0;
    }

private:
    char* storage = nullptr;  // lines one after the other, each ended by '\0'
    std::size_t capacity = 0;
    std::size_t used = 0;
    int maxCount = 0;
    int lineCount = 0;
};
