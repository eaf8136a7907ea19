/*
 * Exercises VelGDICanvas as VelGDIRenderer builds it. The tests cover its starting state, text
 * metrics kept per font, viewport mapping, clipping, text drawing and measuring, frames and fills,
 * dithering, pixel access, gradient fills in both modes, bitmap drawing with key colours and a
 * source DC shared by copies, stretching, copying, scrolling, and presenting to a window.
 * CanvasTest makes a 64 x 32 canvas. Fill paints the whole canvas in the back colour, and Pixel
 * reads back through the canvas DC with GetPixel. Inked counts how many pixels in a column range
 * differ from a background colour. A separate test checks that TransparentImage refuses a source
 * that is neither a DC nor a bitmap.
 */
#include <gtest/gtest.h>

#include "VelBitmap.h"
#include "VelGDICanvas.h"
#include "VelGDIRenderer.h"
#include "VelGradient.h"
#include <CeTransparentImage.h>
#include <memory>

namespace {

const VelColor kRed(255, 0, 0);
const VelColor kGreen(0, 255, 0);
const VelColor kBlue(0, 0, 255);
const VelColor kWhite(255, 255, 255);

class CanvasTest : public ::testing::Test {
protected:
    // CreateCanvas returns a VelCanvas, which is cast to the GDI canvas so its own members can be
    // used. The unique_ptr owns it.
    CanvasTest() : canvas(static_cast<VelGDICanvas*>(renderer.CreateCanvas(64, 32))) {}

    void Fill(const VelColor& color)
    {
        // FillRect fills with the back colour, so Fill sets that colour first.
        canvas->SetBackColor(color);
        canvas->FillRect(VelRect(0, 0, 64, 32));
    }

    COLORREF Pixel(int x, int y) const { return ::GetPixel(canvas->GetDC(), x, y); }

    // Counts the pixels of a column range that are not the background.
    int Inked(int fromX, int toX, COLORREF background) const
    {
        // Scans columns fromX up to but not including toX, over the full canvas height.
        int count = 0;
        for (int x = fromX; x < toX; ++x)
            for (int y = 0; y < canvas->GetHeight(); ++y)
                count += Pixel(x, y) != background;
        return count;
    }

    // The renderer is declared before the canvas, so members are destroyed in reverse order and
    // the canvas goes first.
    VelGDIRenderer renderer;
    std::unique_ptr<VelGDICanvas> canvas;
};

TEST_F(CanvasTest, StartsWithTheDocumentedState)
{
    // The default text format is a single line with an end ellipsis.
    EXPECT_EQ(canvas->GetTextFormat(), static_cast<UINT>(DT_SINGLELINE | DT_END_ELLIPSIS));
    EXPECT_TRUE(canvas->IsOpaque());
    EXPECT_EQ(canvas->GetBackColor(), kWhite);
    EXPECT_EQ(canvas->GetTextColor(), VelColor(0, 0, 0));
    EXPECT_TRUE(canvas->GetClipRegion().IsEmpty());
    EXPECT_EQ(canvas->GetGradientMode(), 1);
    // The canvas's font is selected into its DC from the start.
    EXPECT_EQ(::GetCurrentObject(canvas->GetDC(), OBJ_FONT), canvas->GetFont()->GetHandle());
}

TEST_F(CanvasTest, KeptTextMetricsFollowAFontThatChanges)
{
    VelFont font(L"Tahoma", 10);
    VelFont other(L"Tahoma", 30, 700);
    const LONG small = canvas->GetTextMetrics(&font).metrics.tmHeight;
    EXPECT_EQ(canvas->GetTextMetrics(&font).metrics.tmHeight, small) << "asked again";
    EXPECT_GT(canvas->GetTextMetrics(&other).metrics.tmHeight, small);
    // A change makes a new handle: the metrics kept for the old one must not answer.
    font.SetPointSize(40);
    EXPECT_GT(canvas->GetTextMetrics(&font).metrics.tmHeight, small);
    // More fonts than are kept: each still answers with its own.
    std::vector<std::unique_ptr<VelFont>> fonts;
    // Seven fonts of 8, 12, ... 32 points. Each is larger than the last, so heights must strictly
    // rise. The second round asks again after every other font has been queried in between.
    for (int points = 8; points <= 32; points += 4)
        fonts.emplace_back(new VelFont(L"Tahoma", points));
    LONG previous = 0;
    // The loop's increment resets previous to 0 at the end of each round.
    for (int round = 0; round < 2; ++round, previous = 0) {
        for (const auto& f : fonts) {
            const LONG height = canvas->GetTextMetrics(f.get()).metrics.tmHeight;
            EXPECT_GT(height, previous) << "round " << round;
            previous = height;
        }
    }
    // None of these queries left another font selected.
    EXPECT_EQ(::GetCurrentObject(canvas->GetDC(), OBJ_FONT), canvas->GetFont()->GetHandle());
}

TEST_F(CanvasTest, ViewportMapsBothWaysOnlyWhenSet)
{
    EXPECT_EQ(canvas->ToCanvasPoint(VelPoint(1, 1)), VelPoint(1, 1));
    // The viewport's top-left (10, 20) is the offset: (1, 1) maps to (11, 21), and FromCanvasPoint
    // reverses it.
    canvas->SetViewport(VelRect(10, 20, 110, 220));
    EXPECT_EQ(canvas->ToCanvasPoint(VelPoint(1, 1)), VelPoint(11, 21));
    EXPECT_EQ(canvas->FromCanvasPoint(VelPoint(11, 21)), VelPoint(1, 1));
    EXPECT_EQ(canvas->ToCanvasRect(VelRect(0, 0, 5, 5)), VelRect(10, 20, 15, 25));

    // Drawing goes through the mapping.
    canvas->SetViewport(VelRect());
    Fill(kWhite);
    canvas->SetViewport(VelRect(10, 5, 20, 15));
    canvas->SetBackColor(kRed);
    // Under the viewport at (10, 5), the rectangle (0, 0)-(2, 2) lands at (10, 5)-(12, 7).
    canvas->FillRect(VelRect(0, 0, 2, 2));
    EXPECT_EQ(Pixel(10, 5), kRed.ToColorRef());
    EXPECT_EQ(Pixel(0, 0), kWhite.ToColorRef());
}

TEST_F(CanvasTest, ClipIsCutToTheCanvasAndKeepsItsEmptyFlag)
{
    // A clip lying wholly outside the 64 x 32 canvas is cut to nothing.
    canvas->SetClip(VelRegion(VelRect(100, 100, 200, 200)));
    EXPECT_TRUE(canvas->GetClipRegion().IsEmpty());

    // (-10, -10)-(10, 10) is cut to (0, 0)-(10, 10).
    canvas->SetClip(VelRegion(VelRect(-10, -10, 10, 10)));
    EXPECT_EQ(canvas->GetClipRegion().GetBounds(), VelRect(0, 0, 10, 10));
    // (60, 0)-(80, 5) is cut at x = 64, so the union's bounds become (0, 0)-(64, 10).
    canvas->AddClip(VelRegion(VelRect(60, 0, 80, 5)));
    EXPECT_EQ(canvas->GetClipRegion().GetBounds(), VelRect(0, 0, 64, 10));
    canvas->ExcludeClip(VelRegion(VelRect(0, 0, 64, 32)));
    EXPECT_TRUE(canvas->GetClipRegion().IsEmpty());

    canvas->SetClip(VelRegion(VelRect(0, 0, 4, 4)));
    canvas->ClearClip();
    EXPECT_TRUE(canvas->GetClipRegion().IsEmpty());
}

TEST_F(CanvasTest, SelectedClipLimitsDrawing)
{
    Fill(kWhite);
    // A selected clip is checked by drawing: the Fill that follows paints only (0, 0)-(8, 8).
    canvas->SelectClipRegion(VelRegion(VelRect(0, 0, 8, 8)));
    EXPECT_EQ(canvas->GetSelectedClipRegion().GetBounds(), VelRect(0, 0, 8, 8));
    Fill(kRed);
    EXPECT_EQ(Pixel(2, 2), kRed.ToColorRef());
    EXPECT_EQ(Pixel(20, 20), kWhite.ToColorRef());
}

TEST_F(CanvasTest, MeasuredTextGetsTheWidthItNeeds)
{
    const std::wstring text = L"WWWWWWWWWWWWWWWWWWWW";
    const COLORREF white = kWhite.ToColorRef();

    Fill(kWhite);
    // A fixed width of 10 cuts the text off, so no ink may appear from column 12 onwards.
    canvas->DrawText(text, VelPoint(0, 0), SIZE{10, 30});
    EXPECT_EQ(Inked(12, 64, white), 0) << "a fixed rectangle cuts the text";

    Fill(kWhite);
    // kMeasure sizes the rectangle to the text. Twenty W's are wider than 64 pixels, so ink
    // reaches past column 12.
    canvas->DrawText(text, VelPoint(0, 0), SIZE{VelCanvas::kMeasure, 30});
    EXPECT_GT(Inked(12, 64, white), 0) << "a measured rectangle is as wide as the text";
    EXPECT_GT(canvas->MeasureText(text).cx, 64);
}

TEST_F(CanvasTest, TextRangesPastTheEndAreCut)
{
    Fill(kWhite);
    // A range starting at 1 runs past the end of the two-character string and is cut to what
    // remains, so something is drawn. A range starting at 5 lies wholly past the end and draws
    // nothing.
    canvas->DrawTextAt(L"WW", VelPoint(0, 0), 1, 50);
    EXPECT_GT(Inked(0, 64, kWhite.ToColorRef()), 0);
    Fill(kWhite);
    canvas->DrawTextAt(L"WW", VelPoint(0, 0), 5, 1);
    EXPECT_EQ(Inked(0, 64, kWhite.ToColorRef()), 0);
}

TEST_F(CanvasTest, FramingRestoresTheCallersBrush)
{
    VelSolidBrush brush(kGreen);
    // The canvas draws with the caller's brush. Framing must leave that brush selected afterwards.
    canvas->SetBrush(&brush);
    Fill(kWhite);
    canvas->FrameRect(VelRect(2, 2, 20, 20));
    EXPECT_EQ(::GetCurrentObject(canvas->GetDC(), OBJ_BRUSH), brush.GetHandle());
    EXPECT_EQ(Pixel(10, 10), kWhite.ToColorRef()) << "a frame is hollow";
    EXPECT_EQ(Pixel(2, 10), RGB(0, 0, 0)) << "drawn with the default pen";

    // A polygon frame must also put the brush back.
    canvas->FramePolygon({VelPoint(30, 2), VelPoint(60, 2), VelPoint(60, 30)});
    EXPECT_EQ(::GetCurrentObject(canvas->GetDC(), OBJ_BRUSH), brush.GetHandle());

    // Unlike a frame, DrawRect fills with the selected brush, so the inside turns green.
    canvas->DrawRect(VelRect(2, 2, 20, 20));
    EXPECT_EQ(Pixel(10, 10), kGreen.ToColorRef()) << "a drawn rectangle is filled with the brush";
}

TEST_F(CanvasTest, TextMetricsOfAnotherFontLeaveTheCurrentOneSelected)
{
    VelFont large(L"Tahoma", 24, 700);
    // A null font asks for the metrics of the current font.
    const VelTextMetrics current = canvas->GetTextMetrics(nullptr);
    const VelTextMetrics other = canvas->GetTextMetrics(&large);
    EXPECT_GT(other.metrics.tmHeight, current.metrics.tmHeight);
    EXPECT_EQ(other.stale, 0);
    EXPECT_EQ(::GetCurrentObject(canvas->GetDC(), OBJ_FONT), canvas->GetFont()->GetHandle());
}

TEST_F(CanvasTest, DitherInvertsEveryOtherPixel)
{
    Fill(kWhite);
    // Only the 8 x 8 area is dithered: neighbours differ, diagonals match, and (9, 9) is
    // untouched.
    canvas->DitherRect(VelRect(0, 0, 8, 8));
    EXPECT_NE(Pixel(0, 0), Pixel(1, 0));
    EXPECT_EQ(Pixel(0, 0), Pixel(1, 1));
    EXPECT_EQ(Pixel(9, 9), kWhite.ToColorRef());
}

TEST_F(CanvasTest, DitherInvertsEveryOtherPixelWhateverColoursTheCanvasHolds)
{
    const VelColor ground(40, 120, 200);
    const VelColor text(200, 30, 30);
    Fill(ground);
    // A text colour that is not the default, to show that dithering puts it back.
    canvas->SetTextColor(text);
    canvas->DitherRect(VelRect(0, 0, 8, 8));
    const COLORREF kept = ground.ToColorRef();
    // XOR with white inverts each channel, so (40, 120, 200) becomes (215, 135, 55).
    const COLORREF inverted = kept ^ RGB(255, 255, 255);
    // A checkerboard of the ground and its inverse, which corner first is the pattern's.
    const bool cornerKept = Pixel(0, 0) == kept;
    // Pixels with an even x + y match the corner, and the others hold the opposite colour.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Pixel(x, y), ((x + y) % 2 == 0) == cornerKept ? kept : inverted) << "at " << x << ", " << y;
    EXPECT_EQ(::GetTextColor(canvas->GetDC()), text.ToColorRef()) << "the canvas's colours are put back";
    EXPECT_EQ(::GetBkColor(canvas->GetDC()), kept);
}

TEST_F(CanvasTest, PixelsReadAndWriteThroughTheForeColour)
{
    canvas->SetForeColor(kBlue);
    canvas->SetPixel(VelPoint(3, 4));
    const VelColor read = canvas->GetPixel(VelPoint(3, 4));
    EXPECT_EQ(read, kBlue);
    EXPECT_EQ(read.GetFlag(), 0);
}

// Both fill modes draw the same ramp.
class GradientFillTest : public CanvasTest, public ::testing::WithParamInterface<int> {};

TEST_P(GradientFillTest, ControlPointsLieAlongTheExtent)
{
    // Runs once with gradient mode 0 and once with mode 1.
    canvas->SetGradientMode(GetParam());
    // 64 entries with points at 0 and 63 span the 64-pixel width from red to blue.
    VelGradient gradient(64);
    gradient.AddColorPointAbsolute(0, kRed);
    gradient.AddColorPointAbsolute(63, kBlue);
    canvas->FillGradient(VelRect(0, 0, 64, 32), gradient, kGradientHorizontal);
    // Thresholds rather than exact values leave room for the interpolated ramp at its ends.
    EXPECT_GT(GetRValue(Pixel(0, 10)), 240);
    EXPECT_GT(GetBValue(Pixel(63, 10)), 230);
    EXPECT_LT(GetRValue(Pixel(63, 10)), 20);

    // The points at 0, 16 and 32 of 33 entries spread over 32 rows, so green falls near row 16.
    VelGradient three(33);
    three.AddColorPointAbsolute(0, kRed);
    three.AddColorPointAbsolute(16, kGreen);
    three.AddColorPointAbsolute(32, kBlue);
    canvas->FillGradient(VelRect(0, 0, 64, 32), three, kGradientVertical);
    EXPECT_GT(GetRValue(Pixel(5, 0)), 230);
    EXPECT_GT(GetGValue(Pixel(5, 16)), 230) << "the middle point lies at the middle of the extent";
    EXPECT_GT(GetBValue(Pixel(5, 31)), 200);
}

// Instantiates GradientFillTest for modes 0 and 1.
INSTANTIATE_TEST_SUITE_P(Modes, GradientFillTest, ::testing::Values(0, 1));

TEST_F(CanvasTest, BandsWithoutControlPointsFillWithTheFirstColour)
{
    canvas->SetGradientMode(0);
    // A gradient with no points added. The fill comes out black.
    VelGradient none(8);
    Fill(kWhite);
    canvas->FillGradient(VelRect(0, 0, 10, 10), none, kGradientHorizontal);
    EXPECT_EQ(Pixel(5, 5), RGB(0, 0, 0));
    EXPECT_EQ(canvas->GetBackColor(), kWhite) << "the background colour is put back";
}

// A 4 x 1 bitmap: red, white, red, white.
HBITMAP StripedBitmap(HDC model)
{
    // Compatible with the model DC's format. It is painted through a temporary DC, then selected
    // out and the DC deleted, so the bitmap is free to be selected elsewhere.
    HBITMAP bitmap = ::CreateCompatibleBitmap(model, 4, 1);
    HDC dc = ::CreateCompatibleDC(model);
    HGDIOBJ previous = ::SelectObject(dc, bitmap);
    for (int x = 0; x < 4; ++x)
        ::SetPixel(dc, x, 0, x % 2 ? RGB(255, 255, 255) : RGB(255, 0, 0));
    ::SelectObject(dc, previous);
    ::DeleteDC(dc);
    return bitmap;
}

TEST_F(CanvasTest, KeyColourMakesABitmapTransparent)
{
    // The VelBitmap takes ownership of the striped handle.
    VelBitmap bitmap(StripedBitmap(renderer.GetScreenDC()));
    Fill(kBlue);
    canvas->DrawBitmap(bitmap, VelPoint(0, 0), SRCCOPY);
    EXPECT_EQ(Pixel(1, 0), kWhite.ToColorRef()) << "without a key every pixel is copied";

    // With white as the key, pixels 1 and 3 become transparent.
    bitmap.SetKeyColor(kWhite);
    Fill(kBlue);
    canvas->DrawBitmap(bitmap, VelPoint(0, 0), SRCCOPY);
    EXPECT_EQ(Pixel(0, 0), kRed.ToColorRef());
    EXPECT_EQ(Pixel(1, 0), kBlue.ToColorRef()) << "key pixels leave what was there";

    Fill(kBlue);
    // The source starts at (2, 0) and is 2 x 1: red then white. So (10, 0) turns red, and (11, 0)
    // keeps the blue.
    canvas->DrawBitmapPart(bitmap, VelPoint(10, 0), SIZE{2, 1}, VelPoint(2, 0), SRCCOPY);
    EXPECT_EQ(Pixel(10, 0), kRed.ToColorRef());
    EXPECT_EQ(Pixel(11, 0), kBlue.ToColorRef());
}

// A drawn bitmap stays in a DC of its own, shared by every copy: a copy
// draws it on another canvas, and the last copy to go takes the DC with it.
TEST_F(CanvasTest, ADrawnBitmapKeepsOneDcForEveryCopyUntilTheLastGoes)
{
    HDC kept = nullptr;
    {
        VelBitmap bitmap(StripedBitmap(renderer.GetScreenDC()));
        // The source DC is a memory DC even before the first draw.
        EXPECT_EQ(::GetObjectType(bitmap.GetSourceDC()), DWORD(OBJ_MEMDC));
        kept = bitmap.GetSourceDC();
        Fill(kBlue);
        canvas->DrawBitmap(bitmap, VelPoint(0, 0), SRCCOPY);
        EXPECT_EQ(Pixel(0, 0), kRed.ToColorRef());
        std::unique_ptr<VelBitmap> copy(new VelBitmap(bitmap));
        EXPECT_EQ(copy->GetSourceDC(), kept);
        std::unique_ptr<VelCanvas> other(renderer.CreateCanvas(8, 8));
        other->SetBackColor(kBlue);
        other->FillRect(VelRect(0, 0, 8, 8));
        // The copy draws from the same DC. Source pixels 0 and 1, red and white, land at (2, 2)
        // and (3, 2) on the other canvas.
        other->DrawBitmapPart(*copy, VelPoint(2, 2), SIZE{2, 1}, VelPoint(0, 0), SRCCOPY);
        EXPECT_EQ(::GetPixel(other->GetDC(), 2, 2), kRed.ToColorRef());
        EXPECT_EQ(::GetPixel(other->GetDC(), 3, 2), kWhite.ToColorRef());
        bitmap.SetKeyColor(kWhite);
        Fill(kBlue);
        canvas->DrawBitmap(bitmap, VelPoint(0, 0), SRCCOPY);
        EXPECT_EQ(Pixel(0, 0), kRed.ToColorRef()) << "drawn keyed from its DC too";
        EXPECT_EQ(Pixel(1, 0), kBlue.ToColorRef());
        // The copy is gone, but the original still lives, so the DC must stay.
        copy.reset();
        EXPECT_EQ(::GetObjectType(kept), DWORD(OBJ_MEMDC)) << "kept while a copy lives";
    }
    // With the last copy destroyed, the DC is deleted.
    EXPECT_EQ(::GetObjectType(kept), 0u);
}

TEST_F(CanvasTest, BitmapsStretchAndEmptyOnesDrawNothing)
{
    VelBitmap bitmap(StripedBitmap(renderer.GetScreenDC()));
    Fill(kBlue);
    // 4 x 1 stretched to 8 x 2 covers each source pixel with 2 x 2. (0, 1) comes from red pixel 0,
    // and (3, 1) from white pixel 1.
    canvas->StretchBitmap(bitmap, VelPoint(0, 0), SIZE{8, 2}, VelPoint(0, 0), SIZE{4, 1}, SRCCOPY);
    EXPECT_EQ(Pixel(0, 1), kRed.ToColorRef());
    EXPECT_EQ(Pixel(3, 1), kWhite.ToColorRef());

    VelBitmap empty(static_cast<IImage*>(nullptr));
    Fill(kBlue);
    // An empty bitmap leaves the canvas blue.
    canvas->DrawBitmap(empty, VelPoint(0, 0), SRCCOPY);
    EXPECT_EQ(Pixel(0, 0), kBlue.ToColorRef());
}

TEST_F(CanvasTest, CopiesGoToAnotherCanvas)
{
    std::unique_ptr<VelCanvas> target(renderer.CreateCanvas(16, 16));
    target->SetBackColor(kWhite);
    target->FillRect(VelRect(0, 0, 16, 16));
    Fill(kRed);
    // A 2 x 2 block from (0, 0) goes to (4, 4) on the target, so (6, 6) lies outside it and stays
    // white.
    canvas->CopyToCanvas(target.get(), POINT{4, 4}, SIZE{2, 2}, POINT{0, 0}, SRCCOPY);
    EXPECT_EQ(::GetPixel(target->GetDC(), 4, 4), kRed.ToColorRef());
    EXPECT_EQ(::GetPixel(target->GetDC(), 6, 6), kWhite.ToColorRef());
    // The test only requires that a null target returns.
    canvas->CopyToCanvas(nullptr, POINT{0, 0}, SIZE{2, 2}, POINT{0, 0}, SRCCOPY);
}

TEST_F(CanvasTest, ScrollReportsTheUncoveredArea)
{
    Fill(kWhite);
    canvas->SetBackColor(kRed);
    // A red strip four columns wide. Scrolling it 10 to the right moves it to columns 10 to 13,
    // and columns 0 to 9 are reported as uncovered.
    canvas->FillRect(VelRect(0, 0, 4, 32));
    RECT uncovered = {};
    canvas->Scroll(10, 0, nullptr, &uncovered);
    EXPECT_EQ(Pixel(12, 5), kRed.ToColorRef());
    EXPECT_EQ(uncovered.left, 0);
    EXPECT_EQ(uncovered.right, 10);
}

TEST(TransparentImage, RefusesWhatIsNotADcOrABitmap)
{
    HDC screen = ::GetDC(nullptr);
    // A null source and then a stock brush are both refused. After the brush, the last error is
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(TransparentImage(screen, 0, 0, 1, 1, nullptr, 0, 0, 1, 1, 0));
    EXPECT_FALSE(TransparentImage(screen, 0, 0, 1, 1, ::GetStockObject(NULL_BRUSH), 0, 0, 1, 1, 0));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    ::ReleaseDC(nullptr, screen);
}

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(window, message, wParam, lParam);
}

TEST(CanvasPresent, TheWindowShowsTheCanvas)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"CanvasPresentTest";
    ::RegisterClassW(&windowClass);
    // A visible topmost popup has no frame and is not covered by other windows, so its 40 x 30
    // client area matches the canvas and reads back what was presented.
    HWND window = ::CreateWindowExW(WS_EX_TOPMOST, L"CanvasPresentTest", L"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30,
                                    nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_TRUE(window != nullptr);
    ::UpdateWindow(window);

    VelGDIRenderer renderer;
    // The client canvas takes the window's client size.
    std::unique_ptr<VelCanvas> canvas(renderer.CreateClientCanvas(window));
    ASSERT_EQ(canvas->GetWidth(), 40);
    ASSERT_EQ(canvas->GetHeight(), 30);
    canvas->SetBackColor(kGreen);
    canvas->FillRect(VelRect(0, 0, 40, 30));
    // A nonzero result means the present succeeded.
    EXPECT_NE(canvas->Present(0, 0), 0);

    HDC dc = ::GetDC(window);
    // Read through the window's own DC, not the canvas.
    EXPECT_EQ(::GetPixel(dc, 20, 15), kGreen.ToColorRef());
    ::ReleaseDC(window, dc);
    RECT update;
    EXPECT_FALSE(::GetUpdateRect(window, &update, FALSE)) << "the present validated the window";
    ::DestroyWindow(window);
}

}  // namespace
