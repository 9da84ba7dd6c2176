// The replaced operator new of the search tests (see failing_allocation.h).
// It lives in a file of its own so that no new expression is compiled next
// to it.
#include "failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<long> allocationsLeft{0};

// A block from malloc, or null once the armed limit is spent.
void* allocate(std::size_t size) noexcept {
    if (armed.load(std::memory_order_relaxed) && allocationsLeft.fetch_sub(1) <= 0) return nullptr;
    return std::malloc(size > 0 ? size : 1);
}

}  // namespace

AllocationLimit::AllocationLimit(long granted) {
    allocationsLeft.store(granted);
    armed.store(true);
}

AllocationLimit::~AllocationLimit() { armed.store(false); }

// Every plain form is replaced, so that no block of one allocator is freed
// by another (the sanitizers check that).

void* operator new(std::size_t size) {
    void* block = allocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
