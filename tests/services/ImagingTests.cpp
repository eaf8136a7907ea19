/*
 * Tests the imaging factory that COM creates from imaging.dll. SetUp initialises COM for the
 * thread and creates the factory, and TearDown releases it before uninitialising. FromStream feeds
 * bytes through an HGLOBAL stream, while other tests pass a buffer directly. The tests check where
 * the server is loaded from and what its class object will make, and that oversized pictures are
 * refused before decoding. Growth in the peak working set is the measure of how much a decode
 * allocates. They also check that thumbnails come out at the requested size and that broken or
 * foreign bytes yield no image.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>
#include <wincodec.h>

#include <Imaging.h>

#include <string>

#include "TestImages.h"

namespace {

const size_t kMiB = 1024 * 1024;

// The peak working set is a high-water mark that never drops, so the difference taken across a
// test bounds the largest amount of memory in use at once during it.
size_t PeakBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

class ImagingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitializeEx(NULL, COINIT_MULTITHREADED);
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ImagingFactory, NULL, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                               reinterpret_cast<void**>(&m_factory))));
    }
    // The factory is released before CoUninitialize, so it goes while COM is still initialised on
    // this thread.
    void TearDown() override
    {
        if (m_factory)
            m_factory->Release();
        CoUninitialize();
    }

    HRESULT FromStream(const std::string& bytes, IImage** image)
    {
        IStream* stream = NULL;
        // Passing TRUE to CreateStreamOnHGlobal gives the block to the stream, which frees it on
        // its last release.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        EXPECT_TRUE(SUCCEEDED(CreateStreamOnHGlobal(block, TRUE, &stream)));
        const HRESULT result = m_factory->CreateImageFromStream(stream, image);
        stream->Release();
        return result;
    }

    IImagingFactory* m_factory = NULL;
};

}  // namespace

// The program links nothing of the imaging library: the factory comes from
// the registered server, which makes nothing it was not asked for.
TEST_F(ImagingTest, TheFactoryIsTheRegisteredInProcessServer)
{
    HMODULE server = GetModuleHandleW(L"imaging.dll");
    ASSERT_NE(server, nullptr) << "the factory came from elsewhere";
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(server, path, MAX_PATH);
    wchar_t own[MAX_PATH] = L"";
    GetModuleFileNameW(NULL, own, MAX_PATH);
    std::wstring folder(own);
    // The folder keeps everything up to and including the last backslash, so the module's name can
    // be appended directly.
    folder.resize(folder.find_last_of(L'\\') + 1);
    EXPECT_EQ(_wcsicmp(path, (folder + L"imaging.dll").c_str()), 0) << "registered elsewhere than this build";

    IClassFactory* factoryClass = NULL;
    ASSERT_TRUE(SUCCEEDED(CoGetClassObject(CLSID_ImagingFactory, CLSCTX_INPROC_SERVER, NULL, IID_IClassFactory,
                                           reinterpret_cast<void**>(&factoryClass))));
    // The class object must make the factory or IUnknown, must refuse to give out an image, and
    // must refuse any outer object with CLASS_E_NOAGGREGATION. Only the successful cases leave an
    // object behind.
    struct Case {
        IUnknown* outer;
        const IID* iid;
        HRESULT expected;
    } cases[] = {
        {NULL, &IID_IImagingFactory, S_OK},
        {NULL, &IID_IUnknown, S_OK},
        {NULL, &IID_IImage, E_NOINTERFACE},
        {reinterpret_cast<IUnknown*>(m_factory), &IID_IUnknown, CLASS_E_NOAGGREGATION},
    };
    for (const Case& c : cases) {
        void* made = NULL;
        EXPECT_EQ(factoryClass->CreateInstance(c.outer, *c.iid, &made), c.expected);
        EXPECT_EQ(made != NULL, SUCCEEDED(c.expected));
        if (made)
            static_cast<IUnknown*>(made)->Release();
    }
    factoryClass->Release();

    // A CLSID no server registers has to fail with REGDB_E_CLASSNOTREG and leave the out pointer
    // null.
    const CLSID unknown = {0x9d2f4a61, 0x3c7e, 0x4b85, {0xa0, 0xd3, 0x6e, 0x1b, 0x7f, 0x2c, 0x5a, 0x95}};
    void* none = NULL;
    EXPECT_EQ(CoCreateInstance(unknown, NULL, CLSCTX_INPROC_SERVER, IID_IImagingFactory, &none), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(none, nullptr);
}

TEST_F(ImagingTest, APictureOverTheCapIsRefusedBeforeItIsDecoded)
{
    // 16384 x 16384 grey pixels: 256 MiB decoded, about 1.7 MB as a file.
    const std::string huge = MakeBlankPng(16384, 16384);
    ASSERT_LT(huge.size(), 4 * kMiB);
    const size_t before = PeakBytes();
    IImage* image = NULL;
    EXPECT_EQ(
        WINCODEC_ERR_IMAGESIZEOUTOFRANGE,
        m_factory->CreateImageFromBuffer(huge.data(), static_cast<UINT>(huge.size()), BufferDisposalFlagNone, &image));
    EXPECT_EQ(nullptr, image);
    EXPECT_EQ(WINCODEC_ERR_IMAGESIZEOUTOFRANGE, FromStream(huge, &image));
    EXPECT_EQ(nullptr, image);
    // A single side of 4097 is refused, whichever dimension it is in. The next test decodes 4096 x
    // 4096, so the cap falls between those two sizes.
    for (const auto& size : {std::make_pair(4097u, 1u), std::make_pair(1u, 4097u)}) {
        const std::string wide = MakeBlankPng(size.first, size.second);
        EXPECT_EQ(WINCODEC_ERR_IMAGESIZEOUTOFRANGE,
                  m_factory->CreateImageFromBuffer(wide.data(), static_cast<UINT>(wide.size()), BufferDisposalFlagNone,
                                                   &image));
    }
    // Under 32 MiB of growth shows that neither the huge picture nor the wide ones were decoded.
    EXPECT_LT(PeakBytes() - before, 32 * kMiB);
}

TEST_F(ImagingTest, AThumbnailIsDecodedAtItsOwnSize)
{
    const std::string largest = MakeBlankPng(4096, 4096);
    const size_t before = PeakBytes();
    IImage* image = NULL;
    ASSERT_EQ(S_OK, FromStream(largest, &image));
    ImageInfo info = {};
    ASSERT_EQ(S_OK, image->GetImageInfo(&info));
    EXPECT_EQ(4096u, info.Width);
    EXPECT_EQ(4096u, info.Height);
    IImage* thumbnail = NULL;
    // The thumbnail takes exactly the size it is asked for, 64 x 48, even though the source is
    // square.
    ASSERT_EQ(S_OK, image->GetThumbnail(64, 48, &thumbnail));
    ASSERT_EQ(S_OK, thumbnail->GetImageInfo(&info));
    EXPECT_EQ(64u, info.Width);
    EXPECT_EQ(48u, info.Height);
    image->Release();
    // The 16 MiB of grey the decoder unpacks, never the 64 MiB of the whole
    // picture ready to draw.
    EXPECT_LT(PeakBytes() - before, 32 * kMiB);

    // Drawn, the thumbnail is the picture's black.
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 64, 48);
    HGDIOBJ previous = SelectObject(dc, target);
    RECT whole = {0, 0, 64, 48};
    // The bitmap is painted white first, so a black centre pixel can only come from Draw.
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(S_OK, thumbnail->Draw(dc, &whole, NULL));
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 32, 24));
    SelectObject(dc, previous);
    DeleteObject(target);
    DeleteDC(dc);
    ReleaseDC(NULL, screen);
    thumbnail->Release();
}

TEST_F(ImagingTest, BytesThatAreNoPictureOrAreCutShortMakeNoImage)
{
    // The whole picture decodes, so the failures below come from how each input is cut short or
    // replaced, not from MakeBlankPng itself.
    const std::string whole = MakeBlankPng(40, 30);
    IImage* image = NULL;
    ASSERT_EQ(S_OK, m_factory->CreateImageFromBuffer(whole.data(), static_cast<UINT>(whole.size()),
                                                     BufferDisposalFlagNone, &image));
    image->Release();
    // Cut after 24 bytes, cut 20 bytes short of the end, two short byte strings, and 300 copies of
    // one byte.
    const std::string inputs[] = {
        whole.substr(0, 24),
        whole.substr(0, whole.size() - 20),
        std::string("GIF89a\x10\x00\x10\x00\x00\x00\x00", 13),
        std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x40\x00\x40\x00", 11),
        std::string(300, '\xAB'),
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.size());
        // The pointer is reset on each pass, so the null check tests this call and not an earlier
        // one.
        image = NULL;
        EXPECT_TRUE(FAILED(m_factory->CreateImageFromBuffer(input.data(), static_cast<UINT>(input.size()),
                                                            BufferDisposalFlagNone, &image)));
        EXPECT_EQ(nullptr, image);
    }
}
