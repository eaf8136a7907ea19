#pragma once
// Which blocks of one size one thread makes while a watch is on, and which of them are freed again.
#include <cstddef>

// One watch at a time. The program's operator new and delete are this file's
// own, so that every block made and freed with them is seen.
class AllocationWatch {
public:
    // Records the blocks of size bytes the calling thread makes from now on.
    explicit AllocationWatch(size_t size);
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    // No more blocks are recorded; their frees, by any thread, still are.
    void StopRecording();
    size_t Made() const;
    size_t Freed() const;
};
