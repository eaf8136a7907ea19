/*
 * Test fixtures: CanvasTest gets an off-screen canvas from its renderer and fills it with the
 * ground colour. LitBounds scans a device context for pixels that differ from that colour.
 * ThemeLibraryTest copies theme libraries into the themes folder, records each copy, and deletes
 * them all when the test ends.
 */
#include "ViewTestSupport.h"

#include "VelFiles.h"
#include "VelThemeLibrary.h"

CanvasTest::CanvasTest(int width, int height, COLORREF ground)
    : canvas(renderer.CreateCanvas(width, height)), ground(ground)
{
    // The back colour is restored after the fill, so tests start with the canvas's own back
    // colour.
    const VelColor previous = canvas->GetBackColor();
    canvas->SetBackColor(VelColor::FromColorRef(ground));
    canvas->FillRect(VelRect(0, 0, width, height));
    canvas->SetBackColor(previous);
}

VelRect LitBounds(HDC dc, const RECT& area, COLORREF ground)
{
    // Starts inside out, so the first lit pixel sets every edge. In area (0,0,10,10), one lit
    // pixel at (3,4) gives (3,4,4,5); with none, left stays above right and the result is empty.
    RECT lit = {area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (::GetPixel(dc, x, y) == ground)
                continue;
            lit.left = std::min<LONG>(lit.left, x);
            lit.top = std::min<LONG>(lit.top, y);
            lit.right = std::max<LONG>(lit.right, x + 1);
            lit.bottom = std::max<LONG>(lit.bottom, y + 1);
        }
    }
    return lit.left < lit.right ? VelRect(lit) : VelRect(0, 0, 0, 0);
}

ThemeLibraryTest::ThemeLibraryTest() : app(L"Velmora KL views test") {}

ThemeLibraryTest::~ThemeLibraryTest()
{
    // A loaded library cannot be deleted: Silver takes the copy's place first.
    if (!m_copies.empty())
        LoadTheme(L"Silver");
    for (const std::wstring& name : m_copies)
        ::DeleteFileW(LibraryPath(name).c_str());
}

std::wstring ThemeLibraryTest::InstallProbeLibrary(const std::wstring& stem)
{
    return InstallLibrary(L"testdata\\ProbeTheme.dll", stem);
}

std::wstring ThemeLibraryTest::InstallLibrary(const std::wstring& path, const std::wstring& stem)
{
    // The process id keeps copies from test processes running at once apart.
    const std::wstring name = stem + std::to_wstring(::GetCurrentProcessId());
    const std::wstring source = GetModuleDirectory() + path;
    // FALSE overwrites an existing file. A failed copy is still recorded, so the destructor still
    // tries to delete it.
    EXPECT_TRUE(::CopyFileW(source.c_str(), LibraryPath(name).c_str(), FALSE)) << ::GetLastError();
    m_copies.push_back(name);
    return name;
}

std::wstring ThemeLibraryTest::LibraryPath(const std::wstring& name) { return GetThemesDirectory() + name + L".dll"; }
