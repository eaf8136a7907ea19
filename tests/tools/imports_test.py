#!/usr/bin/env python3
"""The program is the phone's: of the phone's own libraries it may reach only
what the phone offers. The stand-ins in Platform/ may export more, for kldevice
and the tests; the program must not reach it, neither through its import table,
nor by name at run time, nor through an operation of the contacts interfaces.
Nor may the program's own code call what the phone's core library lacks.

    imports_test.py OBJDUMP BUILD-DIR SOURCE-DIR [NM]
"""
import pathlib
import re
import struct
import subprocess
import sys

# What the program may import from each platform library: names, or ordinals
# for a library that exports by ordinal only.
ALLOWED_IMPORTS = {
    "phone.dll": {"#1", "#2", "#3", "#4", "#5"},
    "cecore.dll": {
        "CeFindCloseRegChange", "CeFindFirstRegChange", "CeFindNextRegChange", "CeFreeNotification",
        "CeMountDBVolEx", "CeOpenDatabaseInSession", "CeUnmountDBVol", "NKDbgPrintfW", "TransparentImage",
    },
    "cemapi.dll": {"FreeProws", "MAPIFreeBuffer", "MAPIInitialize", "MAPILogonEx", "MAPIUninitialize"},
    # Loaded at run time for its one ordinal, never imported.
    "aygshell.dll": set(),
    # Reached through COM alone (CoCreateInstance), never linked or imported.
    "imaging.dll": set(),
}
# cecore.dll stands in for the phone-only functions of the core library.
ALLOWED_IMPORTS["cecore.dll"].add("SHLoadDIBitmap")
# The libraries the first screen does not need, bound at their first call
# through the delay-import table rather than the import table. Each must be
# reached that way and no other, so that a reader that saw no delay import at
# all fails instead of passing.
DELAY_IMPORTED = {"phone.dll", "cemapi.dll"}
# The one library the program loads itself, and the ordinal it asks of it.
LOADED_LIBRARY = "aygshell.dll"
LOADED_ORDINAL = 65

# The contacts interfaces' operations, in their order, after IUnknown's.
CONTACTS_OPERATIONS = {
    "IPimApplication": ["Logon", "Logoff", "GetDefaultFolder", "GetItemFromOid", "CreateItem"],
    "IPimFolder": ["get_Items"],
    "IPimItemCollection": ["get_Count", "Item"],
    "IPimContact": [
        "get_Oid", "get_FileAs", "get_FirstName", "get_LastName", "get_CompanyName", "get_MobileTelephoneNumber",
        "get_BusinessTelephoneNumber", "get_HomeTelephoneNumber", "get_Categories",
    ],
    "IPimItem": ["SetProps", "Edit", "Display", "AddCategory", "RemoveCategory", "Save", "OpenProperty"],
}

# Every Win32 and C runtime function the program's own code calls (its
# folder libraries and its own objects, as nm lists what they leave
# undefined), each found once in the list of what the phone's core library,
# COM library and automation library export. A call that is not here fails:
# the phone would refuse to load the program.
PHONE_CORE_CALLS = {
    "BeginPaint", "BitBlt", "BringWindowToTop", "CeFreeNotification", "CeUnmountDBVol", "CharUpperBuffW",
    "CloseHandle", "CoCreateInstance", "CoInitializeEx", "CoUninitialize", "CombineRgn", "CreateBitmap",
    "CreateCompatibleBitmap", "CreateCompatibleDC", "CreateEventW", "CreateFileMappingW", "CreateFontIndirectW",
    "CreateMutexW", "CreatePatternBrush", "CreatePen", "CreateProcessW", "CreateRectRgn", "CreateRectRgnIndirect",
    "CreateSolidBrush", "CreateStreamOnHGlobal", "CreateThread", "CreateWindowExW", "DefWindowProcW",
    "DeleteCriticalSection", "DeleteDC", "DeleteObject", "DestroyWindow", "DispatchMessageW", "DrawTextW",
    "EnableWindow", "EndPaint", "EnterCriticalSection", "EqualRect", "EqualRgn", "ExtTextOutW",
    "FileTimeToLocalFileTime", "FileTimeToSystemTime", "FindClose", "FindFirstFileW", "FindNextFileW",
    "FindResourceW", "FormatMessageW", "FreeLibrary", "GetClassNameW", "GetClientRect", "GetCurrentObject", "GetDC",
    "GetDeviceCaps", "GetFileAttributesW", "GetLastError", "GetLocalTime", "GetMessageW", "GetModuleFileNameW",
    "GetModuleHandleW", "GetObjectW", "GetPixel", "GetQueueStatus", "GetRegionData", "GetRgnBox", "GetStockObject",
    "GetSysColor", "GetSystemMetrics", "GetSystemTime", "GetTextExtentExPointW", "GetTextFaceW", "GetTextMetricsW",
    "GetThreadTimes", "GetTickCount", "GetUpdateRect", "GetUpdateRgn", "GetWindowThreadProcessId", "GradientFill",
    "InflateRect", "InitializeCriticalSection", "IntersectRect", "InvalidateRect", "InvalidateRgn", "IsBadReadPtr",
    "IsRectEmpty", "IsWindow", "KillTimer", "LeaveCriticalSection", "LineTo", "LoadCursorW", "LoadImageW",
    "LoadLibraryExW", "LoadLibraryW", "LoadResource", "LocalFree", "MapViewOfFile", "MessageBoxW", "MoveToEx",
    "MoveWindow", "MsgWaitForMultipleObjectsEx", "MultiByteToWideChar", "NKDbgPrintfW", "OffsetRect", "OffsetRgn",
    "OutputDebugStringW", "PatBlt", "PeekMessageW", "Polygon", "PostMessageW", "PostQuitMessage",
    "PostThreadMessageW", "PtInRect", "QueryPerformanceCounter", "QueryPerformanceFrequency", "Rectangle",
    "RegCloseKey", "RegCreateKeyExW", "RegOpenKeyExW", "RegQueryValueExW", "RegSetValueExW", "RegisterClassW",
    "ReleaseCapture", "ReleaseDC", "RestoreDC", "RoundRect", "SHLoadDIBitmap", "SaveDC", "ScrollDC", "SelectClipRgn",
    "SelectObject", "SetBkColor", "SetBkMode", "SetCapture", "SetCursor", "SetFocus", "SetForegroundWindow",
    "SetLastError", "SetPixel", "SetTextColor", "SetTimer", "SetWindowPos", "SetWindowTextW", "ShowWindow",
    "SizeofResource", "Sleep", "StretchBlt", "SysFreeString", "SysStringLen", "SystemParametersInfoW",
    "SystemTimeToFileTime", "TranslateMessage", "TransparentImage", "UnionRect", "UnmapViewOfFile",
    "UnregisterClassW", "UpdateWindow", "ValidateRect", "VirtualQuery", "WaitForSingleObject", "WideCharToMultiByte",
    "lstrcmpW", "wsprintfW",
    # The C runtime, which the phone's core library carries too.
    "_snwprintf", "_vsnwprintf", "_wcsicmp", "_wfopen", "_wtol", "ceil", "fclose", "fread", "free", "memcmp", "memcpy",
    "memmove", "memset", "strlen", "strrchr", "towlower", "wcschr", "wcscmp", "wcslen", "wcsncpy",
}
# Names the desktop headers give calls that the phone's headers make of
# something else: a macro over an export (the name it stands for is in the
# export list, and so in PHONE_CORE_CALLS below), an inline pseudo-handle or
# thread-block read (None), or the 32-bit spelling of a pointer-sized call
# (the phone is 32-bit).
PHONE_HEADER_FORMS = {
    "GlobalAlloc": "LocalAlloc",
    "GlobalFree": "LocalFree",
    "GlobalLock": None,  # a movable block's own address
    "GlobalUnlock": None,
    "LockResource": None,  # the loaded resource's own address
    "SetEvent": "EventModify",
    "GetCurrentThread": None,
    "GetCurrentThreadId": None,
    "GetTextExtentPoint32W": "GetTextExtentExPointW",
    "GetProcAddress": "GetProcAddressW",
    "GetWindowLongPtrW": "GetWindowLongW",
    "SetWindowLongPtrW": "SetWindowLongW",
    "SendMessageTimeoutW": "SendMessageTimeout",
    "iswdigit": "iswctype",
    "iswspace": "iswctype",
}
PHONE_CORE_CALLS |= {name for name in PHONE_HEADER_FORMS.values() if name}
# The phone library's functions, bound by its five ordinals.
PHONE_LIBRARY_CALLS = {"PhoneOpenCallLog", "PhoneSeekCallLog", "PhoneGetCallLogEntry", "PhoneCloseCallLog",
                       "PhoneMakeCall"}
# What the compiler itself brings: its runtime support (exceptions, static
# guards, thread-local variables, stack probes, the destructors of statics
# registered with atexit), the standard C++ library and the interface
# identifiers of its uuid library, all linked into the program rather than
# imported. What they reach in turn is the toolchain's, not the program's own
# code, and is left out here.
TOOLCHAIN = re.compile(r"(__cxa_\w+|_Unwind_\w+|__gxx_personality_\w+|_{2,3}chkstk_ms|__emutls_get_address|__dynamic_cast"
                       r"|__mingw_\w+|atexit|(IID|CLSID|GUID)_\w+"
                       # 64-bit division and shifts on the 32-bit processor
                       r"|__(u?(div|mod)di3|u?divmoddi4|ashldi3|ashrdi3|lshrdi3|muldi3))$")
TOOLCHAIN_CPP = re.compile(r"(std::|(vtable|VTT|typeinfo|typeinfo name) for (std::|__cxxabiv1::)|operator (new|delete)"
                           r"|typeinfo for (void|bool|char|wchar_t|short|int|long|unsigned \w+|float|double)\b)")

# The platform headers the program's sources may include: the phone's
# interfaces, nothing of the stand-ins' own.
ALLOWED_HEADERS = {"CeCore.h", "CeMapi.h", "CeTransparentImage.h", "Imaging.h", "Phone.h", "PimStore.h", "SHLoadDIBitmap.h"}

failures = []


def fail(text):
    failures.append(text)


def objdump(tool, path):
    return subprocess.run([tool, "-p", str(path)], check=True, capture_output=True, text=True).stdout


def imports(dump):
    """dll (lower case) -> set of names, '#n' for an import by ordinal."""
    found = {}
    dll = None
    for line in dump.splitlines():
        m = re.match(r"\s*DLL Name: (\S+)", line)
        if m:
            dll = m.group(1).lower()
            found.setdefault(dll, set())
            continue
        if dll is None:
            continue
        if not line.strip() or line.startswith("The ") or line.startswith(" 0"):
            if line.startswith("The "):
                dll = None
            continue
        m = re.match(r"\s*[0-9a-f]+\s+(\d+)\s+(\S+)\s*$", line)
        if m and m.group(2) != "<none>":
            found[dll].add(undecorated(m.group(2)))
            continue
        m = re.match(r"\s*[0-9a-f]+\s+0*(\d+)\s+<none>", line)
        if m:
            found[dll].add("#" + str(int(m.group(1))))
    return found


class Image:
    """A PE image's sections, to read what lies at a relative address."""

    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE image")
        sections, optional = struct.unpack_from("<H12xH", data, pe + 6)
        magic = struct.unpack_from("<H", data, pe + 24)[0]
        self.wide = magic == 0x20B
        self.sections = []
        at = pe + 24 + optional
        self.kept = []
        for i in range(sections):
            size, rva, raw_size, raw = struct.unpack_from("<IIII", data, at + 40 * i + 8)
            self.sections.append((rva, max(size, raw_size), raw, raw_size))
            # Debugging information and relocations are discardable: no
            # descriptor lies there.
            if not struct.unpack_from("<I", data, at + 40 * i + 36)[0] & 0x02000000:
                self.kept.append(self.sections[-1])

    def offset(self, rva, length=1):
        for start, size, raw, raw_size in self.sections:
            if start <= rva and rva + length <= start + min(size, raw_size):
                return raw + rva - start
        return None

    def text(self, rva):
        at = self.offset(rva)
        if at is None:
            return None
        end = self.data.find(b"\0", at, at + 260)
        return self.data[at:end].decode("ascii", "replace") if end > at else None


def delay_imports(data):
    """dll (lower case) -> set of names, '#n' for an ordinal, for each delay-import
    descriptor in the image. The mingw linker fills no delay-import directory, so
    the descriptors are found as what they are: an RVA-based record (attributes 1)
    whose name is a library's, whose handle, address table and name table lie in
    the image, and whose name table ends and holds only ordinals and names."""
    image = Image(data)
    thunk = 8 if image.wide else 4
    ordinal_flag = 1 << (thunk * 8 - 1)
    found = {}
    for start, size, raw, raw_size in image.kept:
        for at in range(raw, raw + min(size, raw_size) - 32 + 1, 4):
            attributes, name, handle, iat, names, bound, unload, stamp = struct.unpack_from("<8I", data, at)
            if attributes != 1 or stamp != 0 or not name or not handle or not iat or not names:
                continue
            dll = image.text(name)
            if not dll or not re.fullmatch(r"[\w.-]+\.dll", dll, re.I):
                continue
            if image.offset(handle, thunk) is None or image.offset(iat, thunk) is None:
                continue
            entries = set()
            position = image.offset(names, thunk)
            while position is not None:
                value = int.from_bytes(data[position:position + thunk], "little")
                if value == 0:
                    break
                if value & ordinal_flag:
                    entries.add("#" + str(value & 0xFFFF))
                else:
                    hint_name = image.text(value + 2)
                    if hint_name is None:
                        entries = None
                        break
                    entries.add(hint_name)
                names += thunk
                position = image.offset(names, thunk)
            if entries and position is not None:
                found.setdefault(dll.lower(), set()).update(entries)
    return found


def exports(dump):
    names = set()
    table = False
    for line in dump.splitlines():
        if "[Ordinal/Name Pointer] Table" in line:
            table = True
            continue
        if table:
            m = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
            if not m:
                break
            names.add(undecorated(m.group(1)))
    return names


def check_imports(tool, out):
    exe = out / "KithLedger.exe"
    found = imports(objdump(tool, exe))
    delayed = delay_imports(exe.read_bytes())
    for dll, allowed in sorted(ALLOWED_IMPORTS.items()):
        extra = found.get(dll, set()) - allowed
        if extra:
            fail(f"KithLedger.exe imports from {dll} what the phone does not offer: {', '.join(sorted(extra))}")
        extra = delayed.get(dll, set()) - allowed
        if extra:
            fail(f"KithLedger.exe delay-imports from {dll} what the phone does not offer: {', '.join(sorted(extra))}")
    for dll in sorted(DELAY_IMPORTED):
        if dll in found:
            fail(f"KithLedger.exe imports {dll}, which it should bind only at its first call")
        if not delayed.get(dll):
            fail(f"KithLedger.exe has no delay import of {dll}")
    for dll in sorted(set(delayed) - DELAY_IMPORTED):
        fail(f"KithLedger.exe delay-imports {dll}, which is not among the libraries bound at their first call")
    # The import test would see nothing of a name looked up at run time: no
    # stand-in's export beyond the phone's may stand in the program at all.
    data = exe.read_bytes()
    for dll, allowed in sorted(ALLOWED_IMPORTS.items()):
        library = out / dll
        if not library.exists():
            fail(f"{library} is missing")
            continue
        for name in sorted(exports(objdump(tool, library)) - allowed):
            if name.encode("ascii") in data or name.encode("utf-16-le") in data:
                fail(f"KithLedger.exe names {dll}'s {name}, which only the stand-in has")


def program_sources(source):
    for path in sorted((source / "KithLedger").rglob("*")):
        if path.suffix in (".cpp", ".h"):
            yield path


def check_loaded_library(source):
    loads = []
    for path in program_sources(source):
        text = path.read_text(errors="replace")
        if re.search(re.escape(LOADED_LIBRARY), text, re.IGNORECASE):
            loads.append(path)
        for library in ALLOWED_IMPORTS:
            if library != LOADED_LIBRARY and re.search(r'LoadLibrary\w*\(\s*L?"' + re.escape(library), text, re.I):
                fail(f"{path.relative_to(source)} loads {library} itself")
    if len(loads) != 1:
        fail(f"{LOADED_LIBRARY} should be loaded in one place, found {[str(p.relative_to(source)) for p in loads]}")
        return
    text = loads[0].read_text()
    ordinals = {int(n) for n in re.findall(r"\bk\w*Ordinal\s*=\s*(\d+)", text)}
    lookups = re.findall(r"GetProcAddress\s*\(([^;]*)", text)
    if ordinals != {LOADED_ORDINAL} or len(lookups) != 1 or "MAKEINTRESOURCE" not in lookups[0]:
        fail(f"{loads[0].relative_to(source)} should ask {LOADED_LIBRARY} for ordinal {LOADED_ORDINAL} only "
             f"(ordinals {sorted(ordinals)}, {len(lookups)} lookups)")


def check_headers(source):
    platform = {p.name for p in (source / "Platform").rglob("*.h")}
    for path in program_sources(source):
        for header in re.findall(r'#\s*include\s*[<"](?:[^>"]*/)?([^/>"]+)[>"]', path.read_text(errors="replace")):
            if header in platform and header not in ALLOWED_HEADERS:
                fail(f"{path.relative_to(source)} includes the stand-ins' own {header}")


def interface_operations(header_text):
    found = {}
    for m in re.finditer(r"struct\s+(IPim\w+)\s*:\s*public\s+IUnknown\s*\{(.*?)\n\};", header_text, re.S):
        found[m.group(1)] = re.findall(r"virtual\s+HRESULT\s+STDMETHODCALLTYPE\s+(\w+)\s*\(", m.group(2))
    return found


def check_contacts_interfaces(source):
    header = source / "Platform" / "pimstore" / "PimStore.h"
    found = interface_operations(header.read_text())
    for name, operations in sorted(CONTACTS_OPERATIONS.items()):
        if found.get(name) != operations:
            fail(f"{name} declares {found.get(name)}; the phone's has {operations}")
    for name in sorted(set(found) - set(CONTACTS_OPERATIONS)):
        fail(f"PimStore.h declares {name}, which the phone does not have")


def undecorated(name):
    """A C name without its import prefix and, in the 32-bit build, without
    its argument bytes (Name@8)."""
    name = re.sub(r"^(__imp_|_imp__)", "", name)
    return re.sub(r"@\d+$", "", name) if re.fullmatch(r"[\w@]+", name) else name


def symbols(nm, paths, *options):
    """The (demangled) names nm lists of the files with the given options."""
    dump = subprocess.run([nm, "-C", *options, *map(str, paths)], check=True, capture_output=True, text=True).stdout
    return {m.group(1) for m in re.finditer(r"^\s*(?:[0-9a-f]+\s+)?[A-Za-z]\s+(.+)$", dump, re.M)}


def program_objects(build):
    """The program's own code: its folder libraries and its own objects, not
    the delay-import libraries made from the phone's export lists."""
    libraries = [p for p in sorted((build / "KithLedger").rglob("lib*.a")) if not p.name.endswith("_delayed.a")]
    objects = sorted((build / "KithLedger" / "program" / "CMakeFiles" / "KithLedger.dir").rglob("*.obj"))
    return libraries, objects


def check_calls(nm, build):
    libraries, objects = program_objects(build)
    if len(libraries) < 4 or not objects:
        fail(f"the program's libraries and objects are not built under {build} "
             f"({len(libraries)} libraries, {len(objects)} objects)")
        return
    files = libraries + objects
    called = symbols(nm, files, "-u") - symbols(nm, files, "--defined-only")
    stand_ins = ALLOWED_IMPORTS["cecore.dll"] | ALLOWED_IMPORTS["cemapi.dll"] | PHONE_LIBRARY_CALLS
    desktop = set()
    for name in called:
        name = undecorated(name)
        if name in PHONE_CORE_CALLS or name in PHONE_HEADER_FORMS or name in stand_ins:
            continue
        if TOOLCHAIN.match(name) or TOOLCHAIN_CPP.match(name):
            continue
        desktop.add(name)
    for name in sorted(desktop):
        fail(f"the program calls {name}, which is not among the phone's exports checked for it here")


def main():
    tool, build, source = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    nm = sys.argv[4] if len(sys.argv) > 4 else re.sub(r"objdump$", "nm", tool)
    check_imports(tool, build / "out")
    check_calls(nm, build)
    check_loaded_library(source)
    check_headers(source)
    check_contacts_interfaces(source)
    for text in failures:
        print("FAIL:", text)
    if failures:
        return 1
    print("the program reaches only the phone's own platform functions and contacts operations")
    return 0


if __name__ == "__main__":
    sys.exit(main())
