#pragma once
// A lock for a few instructions' work over data that is constant-initialised:
// a word set with an interlocked exchange, so it holds before any constructor
// of the program has run and needs nothing made or freed.
#include "VelPlatform.h"

class VelSpinLock {
public:
    constexpr VelSpinLock() : m_held(0) {}
    VelSpinLock(const VelSpinLock&) = delete;
    VelSpinLock& operator=(const VelSpinLock&) = delete;

    void Lock()
    {
        // A holder of lower priority runs only when this thread sleeps for
        // real: Sleep(0) yields to equal priorities alone.
        for (unsigned spins = 0; ::InterlockedExchange(&m_held, 1) != 0; ++spins)
            ::Sleep(spins < kYields ? 0 : 1);
    }
    void Unlock() { ::InterlockedExchange(&m_held, 0); }

    class Guard {
    public:
        explicit Guard(VelSpinLock& lock) : m_lock(lock) { m_lock.Lock(); }
        ~Guard() { m_lock.Unlock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        VelSpinLock& m_lock;
    };

private:
    static const unsigned kYields = 16;
    volatile LONG m_held;
};
