/*
 * Exercises VelBitmap through each way it can be built: PNG bytes decoded into an IImage, an
 * existing IImage, a BMP file on disk, an HBITMAP it takes over, a size compatible with the
 * screen, eight pattern rows, and resources in a module. Surface is a white 32-bit DIB selected
 * into a memory DC, so a decoded image can be drawn onto it and read back one pixel at a time. The
 * testimages helpers build the PNG and BMP bytes. The tests check reference counts and handle
 * deletion across copies, and how each failure is reported: an empty bitmap, a VelWinException or
 * a null pointer. The last tests cover FitSize and the class names.
 */
#include "TestFiles.h"
#include "TestImages.h"

#include <VelBitmap.h>
#include <VelWinException.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using testimages::Rgba;

// A 32-bit top-down DIB selected into a memory DC, filled white.
class Surface {
public:
    Surface(int width, int height) : m_width(width)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows top-down, so row y starts at m_bits[y * width], which
        // is the layout Pixel relies on.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        m_dc = ::CreateCompatibleDC(nullptr);
        // With 32 bits per pixel each pixel is one DWORD. CreateDIBSection writes the address of
        // the pixel memory into m_bits.
        m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        // Selecting the bitmap into the DC makes GDI drawing on GetDC land in m_bits. The
        // displaced object is kept so the destructor can put it back.
        m_previous = ::SelectObject(m_dc, m_bitmap);
        for (int i = 0; i < width * height; ++i)
            m_bits[i] = 0xFFFFFF;
    }
    // The bitmap is selected out before it is deleted, because GDI does not delete a bitmap that
    // is still selected into a DC.
    ~Surface()
    {
        ::SelectObject(m_dc, m_previous);
        ::DeleteObject(m_bitmap);
        ::DeleteDC(m_dc);
    }
    HDC GetDC() const { return m_dc; }
    // 0x00RRGGBB
    DWORD Pixel(int x, int y) const
    {
        ::GdiFlush();
        // The mask clears the top byte, which drawing may leave set, so only the colour is
        // compared.
        return m_bits[y * m_width + x] & 0xFFFFFF;
    }

private:
    // The row stride in pixels that Pixel uses to index m_bits.
    int m_width;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_previous;
    DWORD* m_bits;
};

// Passes the bytes and their count to the memory constructor, which decodes them into an IImage.
VelBitmap PngBitmap(const std::vector<uint8_t>& png) { return VelBitmap(png.data(), static_cast<DWORD>(png.size())); }

TEST(BitmapFromMemory, DecodesAPngWithItsSizeAndAlpha)
{
    // Left half opaque red, right half fully transparent.
    std::vector<Rgba> pixels;
    // A 4 x 3 image. Columns 0 and 1 are opaque red, and columns 2 and 3 are blue with alpha 0.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            pixels.push_back(x < 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 0});
    const VelBitmap bitmap = PngBitmap(testimages::MakePng(4, 3, pixels));
    EXPECT_FALSE(bitmap.IsEmpty());
    EXPECT_EQ(bitmap.GetWidth(), 4);
    EXPECT_EQ(bitmap.GetHeight(), 3);
    // A bitmap decoded from memory holds an IImage and no HBITMAP.
    EXPECT_EQ(bitmap.GetHandle(), nullptr);
    ASSERT_NE(bitmap.GetImage(), nullptr);
    EXPECT_EQ(bitmap.GetKeyColor().GetFlag(), 1);  // no key colour until one is set

    // The 8 x 6 destination stretches each image pixel over 2 x 2 surface pixels. Surface pixel
    // (1, 1) comes from image pixel (0, 0), which is red, and (6, 4) comes from (3, 2), which is
    // transparent.
    Surface surface(8, 6);
    const RECT destination = {0, 0, 8, 6};
    ASSERT_EQ(bitmap.GetImage()->Draw(surface.GetDC(), &destination, nullptr), S_OK);
    EXPECT_EQ(surface.Pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(surface.Pixel(6, 4), 0xFFFFFFu);  // the transparent half leaves the background

    // The source rectangle is in image coordinates. It covers only the transparent columns 2 and
    // 3, so stretching it over the whole surface leaves the red from the first draw in place.
    const RECT rightHalf = {2, 0, 4, 3};
    ASSERT_EQ(bitmap.GetImage()->Draw(surface.GetDC(), &destination, &rightHalf), S_OK);
    EXPECT_EQ(surface.Pixel(1, 1), 0xFF0000u);
}

TEST(BitmapFromMemory, BadBytesGiveAnEmptyBitmapNeverACrash)
{
    const std::vector<uint8_t> png = testimages::MakeSolidPng(16, 16, Rgba{0, 255, 0, 255});
    std::vector<std::vector<uint8_t>> inputs;
    // Each input is a prefix of a valid PNG: 1 byte, the 8 signature bytes, 20 and 40 bytes, half
    // the file, and all but its last 13 bytes.
    for (size_t length : {size_t(1), size_t(8), size_t(20), size_t(40), png.size() / 2, png.size() - 13})
        inputs.push_back(std::vector<uint8_t>(png.begin(), png.begin() + length));
    std::vector<uint8_t> corrupt = png;
    corrupt[20] ^= 0x5A;  // breaks the header's checksum and size
    inputs.push_back(corrupt);
    std::vector<uint8_t> flipped = png;
    flipped[png.size() - 20] ^= 1;  // in the pixel data: only its checksum shows it
    inputs.push_back(flipped);
    // Bytes that do not begin with a PNG signature at all.
    inputs.push_back(std::vector<uint8_t>(300, 0xAB));
    for (const std::vector<uint8_t>& input : inputs) {
        const VelBitmap bitmap = PngBitmap(input);
        // The length is streamed into the message so a failure shows which input caused it.
        EXPECT_TRUE(bitmap.IsEmpty()) << input.size() << " bytes";
        EXPECT_EQ(bitmap.GetWidth(), 0);
        EXPECT_EQ(bitmap.GetHeight(), 0);
    }
    // A null pointer with a length of zero also gives an empty bitmap.
    EXPECT_TRUE(VelBitmap(static_cast<const void*>(nullptr), 0).IsEmpty());
}

TEST(BitmapFromMemory, PixelsThatDoNotInflateDrawNothing)
{
    // Whole chunks with sound checksums around pixel data that is no zlib stream.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // IHDR holds width 4 and height 3 as big-endian values, then bit depth 8, colour type 6
    // (RGBA), and zero compression, filter and interlace. Because this header is sound, the size
    // is known even though the pixels cannot be inflated.
    std::vector<uint8_t> header;
    testimages::PutBig32(header, 4);
    testimages::PutBig32(header, 3);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    testimages::PutChunk(png, "IHDR", header);
    testimages::PutChunk(png, "IDAT", std::vector<uint8_t>(40, 0xEE));
    testimages::PutChunk(png, "IEND", {});
    const VelBitmap bitmap = PngBitmap(png);
    ASSERT_NE(bitmap.GetImage(), nullptr);
    EXPECT_EQ(bitmap.GetWidth(), 4);
    EXPECT_EQ(bitmap.GetHeight(), 3);
    Surface surface(8, 6);
    const RECT destination = {0, 0, 8, 6};
    // A second draw must fail as well, rather than succeed on some state left behind by the first.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_TRUE(FAILED(bitmap.GetImage()->Draw(surface.GetDC(), &destination, nullptr))) << attempt;
    // The surface is still white after both failed draws.
    EXPECT_EQ(surface.Pixel(1, 1), 0xFFFFFFu);
    IImage* thumbnail = nullptr;
    EXPECT_TRUE(FAILED(bitmap.GetImage()->GetThumbnail(2, 2, &thumbnail)));
    EXPECT_EQ(thumbnail, nullptr);
}

TEST(BitmapFromMemory, CopiesShareTheImageAndReleaseItOnce)
{
    VelBitmap* original = new VelBitmap(PngBitmap(testimages::MakeSolidPng(2, 2, Rgba{1, 2, 3, 255})));
    IImage* image = original->GetImage();
    // An extra reference is taken before the copy is made. The final Release returning 0 then
    // shows that the original and the copy together gave back exactly the references they took.
    image->AddRef();
    VelBitmap* copy = new VelBitmap(*original);
    EXPECT_EQ(copy->GetImage(), image);
    // After the original is deleted, the copy still reads its size from the image they share.
    delete original;
    EXPECT_EQ(copy->GetWidth(), 2);
    delete copy;
    EXPECT_EQ(image->Release(), 0u);  // ours was the last reference
}

TEST(BitmapFromImage, TakesAReferenceAndThumbnailsKeepTheAskedSize)
{
    VelBitmap source = PngBitmap(testimages::MakeSolidPng(100, 50, Rgba{0, 0, 255, 255}));
    IImage* thumbnail = nullptr;
    // 70 x 35 keeps the 2:1 ratio of the 100 x 50 source.
    ASSERT_EQ(source.GetImage()->GetThumbnail(70, 35, &thumbnail), S_OK);
    {
        // The inner scope destroys the bitmap before the thumbnail is used again.
        VelBitmap bitmap(thumbnail);
        EXPECT_EQ(bitmap.GetWidth(), 70);
        EXPECT_EQ(bitmap.GetHeight(), 35);
    }
    ImageInfo info = {};
    EXPECT_EQ(thumbnail->GetImageInfo(&info), S_OK);  // still alive: the bitmap had its own reference
    EXPECT_EQ(thumbnail->Release(), 0u);
    // A null image gives an empty bitmap.
    EXPECT_TRUE(VelBitmap(static_cast<IImage*>(nullptr)).IsEmpty());
}

class BitmapFile : public ::testing::Test {
protected:
    // Deletes the temporary file after each test, whether or not the test wrote it.
    void TearDown() override { ::DeleteFileW(path.c_str()); }
    std::wstring path = testimages::TempPath(L"vel-bitmap-test.bmp");
};

TEST_F(BitmapFile, LoadsItsSizeAndDepth)
{
    const std::vector<uint8_t> bmp = testimages::MakeBmp(7, 5, RGB(10, 20, 30));
    ASSERT_TRUE(WriteFileBytes(path, std::string(bmp.begin(), bmp.end())));
    VelBitmap bitmap(path);
    ASSERT_NE(bitmap.GetHandle(), nullptr);
    EXPECT_EQ(bitmap.GetWidth(), 7);
    EXPECT_EQ(bitmap.GetHeight(), 5);
    // MakeBmp writes a 24-bit BMP.
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 24);
    // A bitmap loaded from a file holds an HBITMAP and no IImage.
    EXPECT_EQ(bitmap.GetImage(), nullptr);
}

TEST_F(BitmapFile, MissingOrDamagedFileThrowsTheLoadError)
{
    const std::vector<uint8_t> bmp = testimages::MakeBmp(7, 5, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;  // empty: no file at all
        DWORD error;                 // 0: any error
    } cases[] = {
        {"missing", {}, ERROR_FILE_NOT_FOUND},
        {"garbage", std::vector<uint8_t>(64, 0x11), 0},
        {"truncated", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 10), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::DeleteFileW(path.c_str());
        if (!c.bytes.empty()) {
            ASSERT_TRUE(WriteFileBytes(path, std::string(c.bytes.begin(), c.bytes.end())));
        }
        // The constructor must throw. Reaching ADD_FAILURE means the file loaded.
        try {
            VelBitmap bitmap(path);
            ADD_FAILURE() << "loaded";
        } catch (const VelWinException& e) {
            const std::wstring prefix = L"[Error loading image at VelBitmap ctor]: Failed with error ";
            // rfind with a start position of 0 returns 0 only when the message begins with the
            // prefix.
            EXPECT_EQ(e.GetMessageText().rfind(prefix, 0), 0u);
            EXPECT_NE(e.GetErrorCode(), 0u);
            // Only the missing file has an exact expected code. Garbage and truncated files may
            // fail with any nonzero code.
            if (c.error) {
                EXPECT_EQ(e.GetErrorCode(), c.error);
            }
        }
    }
}

TEST(BitmapFromHandle, OwnsTheHandleAndCopiesDeleteItOnce)
{
    HBITMAP handle = ::CreateBitmap(9, 4, 1, 32, nullptr);
    VelBitmap* original = new VelBitmap(handle);
    EXPECT_EQ(original->GetSize().cx, 9);
    EXPECT_EQ(original->GetBitsPerPixel(), 32);
    // The copy shares the handle. Deleting the original leaves the handle alive, and deleting the
    // last copy deletes it, after which GetObjectType returns 0.
    VelBitmap* copy = new VelBitmap(*original);
    delete original;
    EXPECT_EQ(::GetObjectType(handle), static_cast<DWORD>(OBJ_BITMAP));
    delete copy;
    EXPECT_EQ(::GetObjectType(handle), 0u);
}

TEST(BitmapFromHandle, BitmapMadeForADeviceContextIsSelectedOutBeforeDeletion)
{
    HDC screen = ::GetDC(nullptr);
    HDC target = ::CreateCompatibleDC(screen);
    // The default bitmap of a fresh memory DC, which destroying the VelBitmap must put back.
    HGDIOBJ original = ::GetCurrentObject(target, OBJ_BITMAP);
    HBITMAP handle;
    {
        // This constructor creates a 16 x 8 bitmap compatible with screen and selects it into
        // target.
        VelBitmap bitmap(screen, 16, 8, target);
        handle = bitmap.GetHandle();
        EXPECT_EQ(::GetCurrentObject(target, OBJ_BITMAP), handle);
        EXPECT_EQ(bitmap.GetWidth(), 16);
    }
    EXPECT_EQ(::GetCurrentObject(target, OBJ_BITMAP), original);
    EXPECT_EQ(::GetObjectType(handle), 0u);
    ::DeleteDC(target);
    ::ReleaseDC(nullptr, screen);
}

TEST(BitmapFromHandle, ScreenCompatibleAndMonochromePattern)
{
    // Width and height only: a bitmap compatible with the screen.
    VelBitmap screen(20, 10);
    EXPECT_EQ(screen.GetWidth(), 20);
    EXPECT_EQ(screen.GetHeight(), 10);

    // Neighbouring rows hold opposite bit patterns, so adjacent pixels differ and diagonal pixels
    // match, giving a checkerboard.
    const BYTE rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    VelBitmap pattern(rows);
    EXPECT_EQ(pattern.GetWidth(), 8);
    EXPECT_EQ(pattern.GetBitsPerPixel(), 1);
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The pattern is selected into a DC so its pixels can be read with GetPixel.
    HGDIOBJ previous = ::SelectObject(dc, pattern.GetHandle());
    EXPECT_NE(::GetPixel(dc, 0, 0), ::GetPixel(dc, 1, 0));
    EXPECT_EQ(::GetPixel(dc, 0, 0), ::GetPixel(dc, 1, 1));
    ::SelectObject(dc, previous);
    ::DeleteDC(dc);
}

TEST(BitmapFit, FitsTheBoundKeepingProportions)
{
    // Traced cases: 200 x 100 into 100 x 100 scales by 0.5 to 100 x 50. Into 300 x 50 the height
    // limits the scale, again 0.5, giving 100 x 50. 50 x 100 into 70 x 70 scales by 0.7 to 35 x
    // 70.
    struct Case {
        int width, height;
        SIZE bound;
        SIZE fitted;
    } cases[] = {
        {200, 100, {100, 100}, {100, 50}},
        {200, 100, {300, 50}, {100, 50}},
        {50, 100, {70, 70}, {35, 70}},
    };
    for (const Case& c : cases) {
        VelBitmap bitmap(c.width, c.height);
        const SIZE fitted = bitmap.FitSize(c.bound);
        EXPECT_EQ(fitted.cx, c.fitted.cx) << c.width << "x" << c.height;
        EXPECT_EQ(fitted.cy, c.fitted.cy);
    }
    VelBitmap empty(static_cast<IImage*>(nullptr));
    // Here the width is 500 and the height is 0. The width clamps to 40 and the height stays 0,
    // since no ratio can be kept.
    empty.SetWidth(500);  // a side of 0: each side clamped on its own
    const SIZE clamped = empty.FitSize(SIZE{40, 30});
    EXPECT_EQ(clamped.cx, 40);
    EXPECT_EQ(clamped.cy, 0);
}

// A copy of this test program with a bitmap resource (id 7) and a PNG (id 8).
class BitmapResource : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The running executable is copied so resources can be added to the copy without touching
        // the file in use.
        wchar_t self[MAX_PATH];
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        ASSERT_TRUE(::CopyFileW(self, path.c_str(), FALSE));
        const std::vector<uint8_t> bmp = testimages::MakeBmp(6, 3, RGB(1, 2, 3));
        // A bitmap resource (type 2, RT_BITMAP) stores the DIB without its BITMAPFILEHEADER, so
        // those bytes are skipped.
        const std::vector<uint8_t> dib(bmp.begin() + sizeof(BITMAPFILEHEADER), bmp.end());
        const std::vector<uint8_t> png = testimages::MakeSolidPng(5, 4, Rgba{9, 9, 9, 255});
        // FALSE keeps the resources the copy already has.
        HANDLE update = ::BeginUpdateResourceW(path.c_str(), FALSE);
        ASSERT_NE(update, nullptr);
        const WORD language = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
        ::UpdateResourceW(update, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(7), language, const_cast<uint8_t*>(dib.data()),
                          static_cast<DWORD>(dib.size()));
        ::UpdateResourceW(update, L"PNG", MAKEINTRESOURCEW(8), language, const_cast<uint8_t*>(png.data()),
                          static_cast<DWORD>(png.size()));
        ASSERT_TRUE(::EndUpdateResourceW(update, FALSE));
        // Loading the copy as a data file lets its resources be read without running its code.
        // TearDown frees it before deleting the file.
        module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override
    {
        if (module)
            ::FreeLibrary(module);
        ::DeleteFileW(path.c_str());
    }
    std::wstring path = testimages::TempPath(L"vel-bitmap-resources.exe");
    HMODULE module = nullptr;
};

TEST_F(BitmapResource, LoadsABitmapResourceOrElseDecodesAnImageResource)
{
    // Id 7 is a bitmap resource, so the result holds an HBITMAP.
    VelBitmap* bitmap = VelBitmap::LoadResource(7, module);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_NE(bitmap->GetHandle(), nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 6);
    delete bitmap;

    // Id 8 has no bitmap resource, so LoadResource decodes the PNG resource under its default
    // type. Asking for type "JPEG" instead finds nothing.
    VelBitmap* image = VelBitmap::LoadResource(8, module);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->GetImage(), nullptr);
    EXPECT_EQ(image->GetWidth(), 5);
    EXPECT_EQ(image->GetHeight(), 4);
    delete image;

    EXPECT_EQ(VelBitmap::LoadResource(8, module, L"JPEG"), nullptr);
    // The module-and-id constructor loads the bitmap resource directly. Its height of 3 matches
    // the 6 x 3 BMP.
    VelBitmap direct(module, 7);
    EXPECT_EQ(direct.GetHeight(), 3);
}

TEST(BitmapResourceMissing, MissingResourceGivesNull)
{
    // No resource with this id exists in the test program, either as a bitmap or as type "PNG".
    EXPECT_EQ(VelBitmap::LoadResource(4711, ::GetModuleHandleW(nullptr)), nullptr);
    EXPECT_EQ(VelBitmap::LoadResource(4711, ::GetModuleHandleW(nullptr), L"PNG"), nullptr);
}

TEST(BitmapNames, ClassNames)
{
    VelBitmap bitmap(static_cast<IImage*>(nullptr));
    EXPECT_STREQ(bitmap.GetClassName(), L"VelBitmap");
    VelGraphicObject object;
    EXPECT_STREQ(object.GetClassName(), L"VelGraphicObject");
}

}  // namespace
