/*
 * Maps a resource-only module as a data file and hands out its resources as byte ranges checked
 * against that mapping. Load replaces any earlier module. Find looks a resource up, loads and
 * locks it, and returns it only when every region its bytes cover is committed, readable,
 * unguarded and part of the module's own allocation. IsPlainName accepts only names made of ASCII
 * letters, digits, '-' and '_', from 1 to kMaxNameChars long.
 */
#include "VelResourceLibrary.h"

namespace {

// A page with any of these protections can be read.
const DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                        PAGE_EXECUTE_WRITECOPY;

// A module mapped as data carries flag bits in its handle's low bits.
const BYTE* MappingBase(HMODULE module)
{
    // Masking the two low bits gives the allocation base that VirtualQuery reports for the
    // mapping.
    return reinterpret_cast<const BYTE*>(reinterpret_cast<ULONG_PTR>(module) & ~static_cast<ULONG_PTR>(3));
}

bool LiesInMapping(const BYTE* base, const BYTE* data, DWORD size)
{
    const ULONG_PTR first = reinterpret_cast<ULONG_PTR>(data);
    // A range that wraps past the top of the address space is refused.
    if (first + size < first)
        return false;
    const ULONG_PTR end = first + size;
    ULONG_PTR at = first;
    // Walks region by region from the first byte until the end is passed; the region of the first
    // byte is always checked.
    do {
        MEMORY_BASIC_INFORMATION region = {};
        if (!VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof(region)))
            return false;
        if (region.AllocationBase != base || region.State != MEM_COMMIT || !(region.Protect & kReadable) ||
            (region.Protect & PAGE_GUARD))
            return false;
        at = reinterpret_cast<ULONG_PTR>(region.BaseAddress) + region.RegionSize;
    } while (at < end);
    return true;
}

}  // namespace

bool VelResourceLibrary::Load(const std::wstring& path)
{
    // The earlier module is freed first, so a failed load leaves none held.
    Free();
    m_module.Reset(Map(path));
    return m_module.IsValid();
}

void VelResourceLibrary::Free() { m_module.Reset(); }

HMODULE VelResourceLibrary::Release() { return m_module.Detach(); }

bool VelResourceLibrary::IsPlainName(const std::wstring& name)
{
    if (name.empty() || name.size() > kMaxNameChars)
        return false;
    for (wchar_t c : name) {
        const bool plain =
            (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' || c == L'_';
        if (!plain)
            return false;
    }
    return true;
}

HMODULE VelResourceLibrary::Map(const std::wstring& path)
{
    // Loaded as a data file, so none of the module's code runs.
    return LoadLibraryExW(path.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
}

bool VelResourceLibrary::Find(HMODULE module, LPCWSTR type, LPCWSTR name, const BYTE** data, DWORD* size)
{
    *data = NULL;
    *size = 0;
    if (!module)
        return false;
    HRSRC resource = FindResourceW(module, name, type);
    HGLOBAL loaded = resource ? LoadResource(module, resource) : NULL;
    const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : NULL;
    const DWORD length = bytes ? SizeofResource(module, resource) : 0;
    // An empty resource counts as not found, and the outputs stay null and 0.
    if (!length || !LiesInMapping(MappingBase(module), bytes, length))
        return false;
    *data = bytes;
    *size = length;
    return true;
}
