/*
 * Keeps a font as its platform description, its point size and a handle made from that
 * description. Every change goes through Recreate, which edits copies, makes the new handle first
 * and only then stores the copies and swaps the handle. A creation that fails therefore throws and
 * leaves the font as it was. The height in pixels is derived from the point size and a vertical
 * resolution, which is the override set by SetScreenDpiY or else the screen's own.
 */
#include "VelFont.h"
#include "VelScreenMetrics.h"
#include "VelWinException.h"

#include <cwchar>

namespace {

const BYTE kClearTypeQuality = CLEARTYPE_QUALITY;

HFONT CreateOrThrow(const LOGFONTW& logFont)
{
    HFONT font = ::CreateFontIndirectW(&logFont);
    // A null handle becomes an exception carrying the platform's last error code.
    if (!font)
        throw VelWinException(L"VelFont ctor", ::GetLastError());
    return font;
}

void CopyFace(LOGFONTW& logFont, const wchar_t* face)
{
    // Copies at most LF_FACESIZE - 1 characters, so a longer name is cut; a null face becomes an
    // empty name.
    std::wcsncpy(logFont.lfFaceName, face ? face : L"", LF_FACESIZE - 1);
    logFont.lfFaceName[LF_FACESIZE - 1] = L'\0';
}

}  // namespace

VelFont::VelFont() : VelFont(L"", 8) {}

VelFont::VelFont(const wchar_t* face, int points, int weight, unsigned style) : m_logFont(), m_points(points)
{
    // The height is negative, asking for character height rather than cell height; 8 points at 96
    // dpi give -11.
    m_logFont.lfHeight = HeightForDpi(points, GetScreenDpiY());
    m_logFont.lfWeight = weight;
    m_logFont.lfItalic = (style & Italic) ? TRUE : FALSE;
    m_logFont.lfUnderline = (style & Underline) ? TRUE : FALSE;
    m_logFont.lfStrikeOut = (style & StrikeOut) ? TRUE : FALSE;
    m_logFont.lfCharSet = DEFAULT_CHARSET;
    m_logFont.lfQuality = (style & ClearType) ? kClearTypeQuality : DEFAULT_QUALITY;
    CopyFace(m_logFont, face);
    m_handle.Reset(CreateOrThrow(m_logFont));
}

// The copy makes its own handle from the same description instead of sharing the other's.
VelFont::VelFont(const VelFont& other)
    : m_logFont(other.m_logFont), m_handle(CreateOrThrow(other.m_logFont)), m_points(other.m_points)
{
}

VelFont& VelFont::operator=(const VelFont& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

VelFont::~VelFont() { Release(); }

template <typename Change>
void VelFont::Recreate(Change change)
{
    LOGFONTW logFont = m_logFont;
    int points = m_points;
    // The change works on copies, so a throw from CreateOrThrow leaves the description, size and
    // handle untouched.
    change(logFont, points);
    HFONT font = CreateOrThrow(logFont);
    m_logFont = logFont;
    m_points = points;
    m_handle.Reset(font);
}

void VelFont::SetFace(const wchar_t* face)
{
    Recreate([face](LOGFONTW& f, int&) { CopyFace(f, face); });
}

void VelFont::SetPointSize(int points)
{
    Recreate([points](LOGFONTW& f, int& p) {
        p = points;
        f.lfHeight = HeightForDpi(points, GetScreenDpiY());
    });
}

void VelFont::SetWeight(int weight)
{
    Recreate([weight](LOGFONTW& f, int&) { f.lfWeight = weight; });
}

void VelFont::SetItalic(bool italic)
{
    Recreate([italic](LOGFONTW& f, int&) { f.lfItalic = italic ? TRUE : FALSE; });
}

void VelFont::SetUnderline(bool underline)
{
    Recreate([underline](LOGFONTW& f, int&) { f.lfUnderline = underline ? TRUE : FALSE; });
}

void VelFont::SetStrikeOut(bool strikeOut)
{
    Recreate([strikeOut](LOGFONTW& f, int&) { f.lfStrikeOut = strikeOut ? TRUE : FALSE; });
}

void VelFont::SetClearType(bool clearType)
{
    Recreate([clearType](LOGFONTW& f, int&) { f.lfQuality = clearType ? kClearTypeQuality : DEFAULT_QUALITY; });
}

void VelFont::Assign(const VelFont& other)
{
    const LOGFONTW source = other.m_logFont;
    const int sourcePoints = other.m_points;
    Recreate([&source, sourcePoints](LOGFONTW& f, int& p) {
        f = source;
        p = sourcePoints;
        // The height is recomputed from the source's points at the current resolution, so the
        // result follows the resolution in force now, not the one the source was made under.
        f.lfHeight = HeightForDpi(sourcePoints, GetScreenDpiY());
    });
}

void VelFont::UpdateHeightForScreen() { UpdateHeightForDpi(GetScreenDpiY()); }

void VelFont::UpdateHeightForDC(HDC dc) { UpdateHeightForDpi(::GetDeviceCaps(dc, LOGPIXELSY)); }

// Only the description changes; the handle keeps its old height until the next Recreate.
void VelFont::UpdateHeightForDpi(int dpiY) { m_logFont.lfHeight = HeightForDpi(m_points, dpiY); }

void VelFont::Release() { m_handle.Reset(); }

// points x dpi / 72, rounded half away from zero as the platform's MulDiv does.
int VelFont::HeightForDpi(int points, int dpiY)
{
    // Widened to 64 bits so the product cannot overflow. For 10 points at 96 dpi: 960 + 36 = 996,
    // and 996 / 72 = 13, returned as -13. A negative point size gives a positive height.
    const long long product = static_cast<long long>(points) * dpiY;
    const long long magnitude = ((product < 0 ? -product : product) + 36) / 72;
    return static_cast<int>(product < 0 ? magnitude : -magnitude);
}

int VelFont::s_screenDpiY = 0;

// Zero means no override was set, so the screen is asked on every call.
int VelFont::GetScreenDpiY() { return s_screenDpiY ? s_screenDpiY : VelScreenMetrics::GetScreenDeviceCaps(LOGPIXELSY); }

void VelFont::SetScreenDpiY(int dpiY) { s_screenDpiY = dpiY; }
