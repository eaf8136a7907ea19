#pragma once
#include <windows.h>
#include <wctype.h>

#include <atomic>

// A character's case, asked once per block of 256 characters and kept: the
// platform consults the locale at every call, and a list of many thousand
// rows asks for one per row. Safe from any thread; most
// address books touch two or three blocks.
template <wchar_t (*Runtime)(wchar_t)>
class VelCaseTable {
public:
    static wchar_t Of(wchar_t c)
    {
        const unsigned block = unsigned(c) / kBlock;
        unsigned char state = s_state[block].load(std::memory_order_acquire);
        if (state == kReady)
            return s_table[unsigned(c)];
        if (state == kMissing && s_state[block].compare_exchange_strong(state, kFilling)) {
            for (unsigned at = block * kBlock; at < (block + 1) * kBlock; ++at)
                s_table[at] = Runtime(wchar_t(at));
            s_state[block].store(kReady, std::memory_order_release);
            return s_table[unsigned(c)];
        }
        // Another thread is filling the block.
        return Runtime(c);
    }

private:
    static const unsigned kBlock = 256;
    enum : unsigned char { kMissing = 0, kFilling = 1, kReady = 2 };
    static inline wchar_t s_table[0x10000];
    static inline std::atomic<unsigned char> s_state[0x10000 / kBlock];
};

// Every letter that has a case, as the phone's runtime upper-cases it; a
// runtime in the "C" locale would map only a to z. A lone surrogate half
// stands for itself.
inline wchar_t VelPlatformUpper(wchar_t c)
{
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    wchar_t upper = c;
    CharUpperBuffW(&upper, 1);
    return upper;
}
// Comparisons keep the runtime's lower case: they order as _wcsicmp does.
inline wchar_t VelRuntimeLower(wchar_t c) { return static_cast<wchar_t>(towlower(static_cast<wint_t>(c))); }

inline wchar_t VelUpperCase(wchar_t c) { return VelCaseTable<VelPlatformUpper>::Of(c); }
inline wchar_t VelLowerCase(wchar_t c) { return VelCaseTable<VelRuntimeLower>::Of(c); }
