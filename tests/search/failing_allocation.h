// Allocation that a test can make fail: this test program replaces operator
// new (failing_allocation.cpp), and while an AllocationLimit lives it grants
// a given number of requests and then refuses every one with std::bad_alloc,
// as a machine out of memory does. Otherwise it is malloc and free.
#pragma once

struct AllocationLimit {
    explicit AllocationLimit(long granted);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};
