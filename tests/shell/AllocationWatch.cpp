// The test program's operator new and delete, which tell a watch of the blocks it asked for.
#include "AllocationWatch.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Nothing here may allocate: the lock is taken from inside operator new.
const size_t kMaxBlocks = 4096;
struct Block {
    void* at;
    bool freed;
};
SRWLOCK g_lock = SRWLOCK_INIT;
Block g_blocks[kMaxBlocks];
size_t g_count = 0;
size_t g_size = 0;
std::atomic<bool> g_watching(false);
std::atomic<DWORD> g_recorder(0);

void Record(void* at, size_t size)
{
    if (!at || g_recorder.load() != ::GetCurrentThreadId() || size != g_size)
        return;
    ::AcquireSRWLockExclusive(&g_lock);
    if (g_count < kMaxBlocks)
        g_blocks[g_count++] = Block{at, false};
    ::ReleaseSRWLockExclusive(&g_lock);
}

void NoteFree(void* at)
{
    if (!at || !g_watching.load())
        return;
    ::AcquireSRWLockExclusive(&g_lock);
    // The latest block at that address: an earlier one there was freed before it was made.
    for (size_t i = g_count; i-- > 0;) {
        if (g_blocks[i].at == at) {
            g_blocks[i].freed = true;
            break;
        }
    }
    ::ReleaseSRWLockExclusive(&g_lock);
}

void* Allocate(size_t size)
{
    void* at = std::malloc(size ? size : 1);
    Record(at, size);
    return at;
}

void Free(void* at)
{
    NoteFree(at);
    std::free(at);
}

size_t Count(bool freedOnly)
{
    ::AcquireSRWLockShared(&g_lock);
    size_t count = 0;
    for (size_t i = 0; i < g_count; ++i)
        count += !freedOnly || g_blocks[i].freed;
    ::ReleaseSRWLockShared(&g_lock);
    return count;
}

}  // namespace

AllocationWatch::AllocationWatch(size_t size)
{
    ::AcquireSRWLockExclusive(&g_lock);
    g_count = 0;
    g_size = size;
    ::ReleaseSRWLockExclusive(&g_lock);
    g_watching.store(true);
    g_recorder.store(::GetCurrentThreadId());
}

AllocationWatch::~AllocationWatch()
{
    StopRecording();
    g_watching.store(false);
}

void AllocationWatch::StopRecording() { g_recorder.store(0); }
size_t AllocationWatch::Made() const { return Count(false); }
size_t AllocationWatch::Freed() const { return Count(true); }

void* operator new(size_t size)
{
    if (void* at = Allocate(size))
        return at;
    throw std::bad_alloc();
}

void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* at) noexcept { Free(at); }
void operator delete(void* at, size_t) noexcept { Free(at); }
void operator delete(void* at, const std::nothrow_t&) noexcept { Free(at); }
