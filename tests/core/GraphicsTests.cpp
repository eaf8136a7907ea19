/*
 * Checks the Windows error exception and the GDI wrappers (font, pen, brushes and renderer)
 * against what the platform itself reports. Each test builds a wrapper, reads the handle back
 * through GDI calls such as GetObjectW and GetObjectType, and compares the result with the
 * description it was given. Font heights are checked against MulDiv, and error texts against
 * FormatMessageW.
 */
#include <VelFont.h>
#include <VelGDIRenderer.h>
#include <VelHollowBrush.h>
#include <VelPen.h>
#include <VelScreenMetrics.h>
#include <VelSolidBrush.h>
#include <VelWinException.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Looks up the system's own text for an error code so the exception's message can be compared with
// it exactly.
std::wstring SystemText(DWORD error)
{
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text, and the buffer argument
    // is read as the address of a pointer; that is why &buffer is cast.
    wchar_t* buffer = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // If the lookup fails, buffer stays null and the text is empty; otherwise the copy is taken
    // before LocalFree releases the system's allocation.
    std::wstring text = buffer ? buffer : L"";
    ::LocalFree(buffer);
    return text;
}

TEST(WinException, CarriesWhereErrorAndTheSystemsText)
{
    // An empty system text would make the message checks below pass trivially, so the test stops
    // here in that case.
    const std::wstring system = SystemText(ERROR_NOT_ENOUGH_MEMORY);
    ASSERT_FALSE(system.empty());
    try {
        throw VelWinException(L"VelFont ctor", ERROR_NOT_ENOUGH_MEMORY);
    } catch (const std::runtime_error& error) {  // reachable through the standard base
        // The catch clause matches only the standard base, so a successful cast shows that the
        // full exception object, with its code and texts, survived the throw.
        const VelWinException& e = dynamic_cast<const VelWinException&>(error);
        // The message is built as "[where]: Failed with error <decimal code>: " followed by the
        // system text unchanged.
        EXPECT_EQ(e.GetMessageText(), L"[VelFont ctor]: Failed with error 8: " + system);
        EXPECT_EQ(e.GetSystemText(), system);
        EXPECT_EQ(e.GetErrorCode(), 8u);
        // rfind with position 0 is true only when what() starts with this prefix, so the narrow
        // text must begin like the wide one.
        EXPECT_EQ(std::string(error.what()).rfind("[VelFont ctor]: Failed with error 8: ", 0), 0u);
        VelWinException copy(e);
        EXPECT_EQ(copy.GetMessageText(), e.GetMessageText());
    }
}

TEST(WinException, CodeWithoutSystemTextLeavesTheTextEmpty)
{
    // No system text exists for this code, so the message ends right after the decimal code and
    // its colon.
    VelWinException e(L"VelPen::VelPen", 0x2FFFFFFF);
    EXPECT_EQ(e.GetMessageText(), L"[VelPen::VelPen]: Failed with error 805306367: ");
}

TEST(Font, HeightFromPointsAndResolution)
{
    struct Case {
        int points, dpi, height;
    } cases[] = {{10, 96, -13}, {10, 192, -27}, {8, 96, -11}, {12, 192, -32}, {16, 96, -21}, {0, 96, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(VelFont::HeightForDpi(c.points, c.dpi), c.height) << c.points << "pt at " << c.dpi;
}

// Every size a theme may ask for, at every resolution of the phones and
// those between, halves included: rounded as the platform rounds.
TEST(Font, HeightRoundsAsThePlatformDoes)
{
    // Mixed resolutions give fractional heights, and some land exactly on a half: 36pt at 131 dpi
    // is 65.5. Negative sizes are included too.
    const int resolutions[] = {72, 96, 120, 128, 131, 144, 192, 200, 288};
    for (int dpi : resolutions)
        for (int points = -40; points <= 200; ++points)
            ASSERT_EQ(VelFont::HeightForDpi(points, dpi), -::MulDiv(points, dpi, 72)) << points << "pt at " << dpi;
}

TEST(Font, BuildsItsDescriptionForTheScreen)
{
    // The wrapper's height must come from the screen's vertical resolution.
    const int dpi = VelScreenMetrics::GetScreenDeviceCaps(LOGPIXELSY);
    VelFont font(L"Tahoma", 12, FW_BOLD, VelFont::Italic | VelFont::ClearType);
    const LOGFONTW& f = font.GetLogFont();
    EXPECT_NE(font.GetHandle(), nullptr);
    EXPECT_EQ(f.lfHeight, VelFont::HeightForDpi(12, dpi));
    EXPECT_EQ(f.lfWeight, FW_BOLD);
    EXPECT_TRUE(f.lfItalic);
    EXPECT_FALSE(f.lfUnderline);
    EXPECT_EQ(f.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(f.lfQuality, CLEARTYPE_QUALITY);
    EXPECT_STREQ(f.lfFaceName, L"Tahoma");

    // A default font is 8pt with an empty face name and ClearType quality.
    VelFont defaults;
    EXPECT_EQ(defaults.GetPointSize(), 8);
    EXPECT_STREQ(defaults.GetLogFont().lfFaceName, L"");
    EXPECT_EQ(defaults.GetLogFont().lfQuality, CLEARTYPE_QUALITY);
}

TEST(Font, EveryChangeMakesANewHandleAndHeightUpdatesDoNot)
{
    VelFont font(L"Tahoma", 10);
    HFONT first = font.GetHandle();
    font.SetClearType(false);
    EXPECT_EQ(font.GetLogFont().lfQuality, DEFAULT_QUALITY);
    EXPECT_NE(font.GetHandle(), first);
    // GetObjectType returns 0 for a handle that no longer names a GDI object, so the old font was
    // deleted when it was replaced.
    EXPECT_EQ(::GetObjectType(first), 0u);  // the old handle is gone

    font.SetPointSize(16);
    EXPECT_EQ(font.GetPointSize(), 16);
    HFONT current = font.GetHandle();
    font.UpdateHeightForDpi(192);
    // 16pt at 192 dpi is 42.67, which rounds to 43, giving -43. Only the description changes; the
    // handle stays the same.
    EXPECT_EQ(font.GetLogFont().lfHeight, -43);
    EXPECT_EQ(font.GetHandle(), current);

    font.SetFace(L"AFaceNameThatIsFarLongerThanThirtyOneCharacters");
    // lfFaceName holds 32 wide characters including the terminator, so 31 are kept.
    EXPECT_EQ(std::wstring(font.GetLogFont().lfFaceName), L"AFaceNameThatIsFarLongerThanThi");
    font.Release();
    EXPECT_EQ(font.GetHandle(), nullptr);
}

TEST(Font, CopiesAndAssignmentOwnTheirOwnHandles)
{
    VelFont source(L"Tahoma", 10, FW_BOLD);
    VelFont copy(source);
    EXPECT_NE(copy.GetHandle(), source.GetHandle());
    EXPECT_EQ(copy.GetLogFont().lfWeight, FW_BOLD);

    VelFont target(L"Tahoma", 8);
    // This gives the target a height for 300 dpi, which Assign must not carry over.
    target.UpdateHeightForDpi(300);
    target.Assign(source);
    EXPECT_EQ(target.GetPointSize(), 10);
    // After Assign, the height is recomputed from the copied point size at the screen's
    // resolution, not at the target's earlier 300 dpi.
    EXPECT_EQ(target.GetLogFont().lfHeight,
              VelFont::HeightForDpi(10, VelScreenMetrics::GetScreenDeviceCaps(LOGPIXELSY)));
    EXPECT_NE(target.GetHandle(), source.GetHandle());
}

TEST(Pen, CreatesTheDescribedPen)
{
    VelPen pen(PS_DASH, 1, VelColor(1, 2, 3));
    LOGPEN description = {};
    ASSERT_EQ(::GetObjectW(pen.GetHandle(), sizeof(description), &description), static_cast<int>(sizeof(description)));
    EXPECT_EQ(description.lopnStyle, static_cast<UINT>(PS_DASH));
    EXPECT_EQ(description.lopnColor, RGB(1, 2, 3));
    VelPen moved(std::move(pen));
    // A move leaves the source without a handle, so only one of the two pens will delete it.
    EXPECT_EQ(pen.GetHandle(), nullptr);
    EXPECT_NE(moved.GetHandle(), nullptr);
}

TEST(Brushes, SolidBrushOwnsItsHandleAndHollowSharesTheStockOne)
{
    HBRUSH solidHandle;
    {
        VelSolidBrush solid(VelColor::FromRgb(0x102030));
        solidHandle = solid.GetHandle();
        LOGBRUSH description = {};
        ASSERT_NE(::GetObjectW(solidHandle, sizeof(description), &description), 0);
        EXPECT_EQ(description.lbColor, RGB(0x10, 0x20, 0x30));
    }
    // The solid brush's handle dies with the wrapper.
    EXPECT_EQ(::GetObjectType(solidHandle), 0u);

    HBRUSH stock;
    {
        VelHollowBrush hollow;
        stock = hollow.GetHandle();
        EXPECT_EQ(stock, ::GetStockObject(NULL_BRUSH));
    }
    // The hollow brush hands out the stock null brush and does not delete it, so the handle stays
    // valid after the wrapper is gone.
    EXPECT_EQ(::GetObjectType(stock), static_cast<DWORD>(OBJ_BRUSH));
    // Every hollow brush, even a temporary one, returns that same stock handle.
    EXPECT_EQ(VelHollowBrush().GetHandle(), stock);

    // CreateDefault returns a heap object that the caller deletes; its colour is black.
    VelSolidBrush* black = VelSolidBrush::CreateDefault();
    ASSERT_NE(black, nullptr);
    LOGBRUSH description = {};
    ::GetObjectW(black->GetHandle(), sizeof(description), &description);
    EXPECT_EQ(description.lbColor, RGB(0, 0, 0));
    delete black;
}

TEST(Renderer, MemoryDCHoldsAScreenSizedBitmapCompatibleWithTheScreen)
{
    VelGDIRenderer renderer;
    ASSERT_NE(renderer.GetScreenDC(), nullptr);
    // The memory DC's selected bitmap is the one checked, since drawing lands there.
    HGDIOBJ selected = ::GetCurrentObject(renderer.GetMemoryDC(), OBJ_BITMAP);
    BITMAP bitmap = {};
    ASSERT_NE(::GetObjectW(selected, sizeof(bitmap), &bitmap), 0);
    EXPECT_EQ(bitmap.bmWidth, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(bitmap.bmHeight, ::GetSystemMetrics(SM_CYSCREEN));
    // Same colour depth as the screen, so a copy to the screen needs no conversion.
    EXPECT_EQ(bitmap.bmBitsPixel, ::GetDeviceCaps(renderer.GetScreenDC(), BITSPIXEL));
}

}  // namespace
