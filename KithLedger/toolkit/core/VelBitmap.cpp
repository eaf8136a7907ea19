/*
 * Wraps a bitmap held as a GDI handle or as a decoded imaging-library image, made from files,
 * handles, encoded bytes, resources or 8 x 8 patterns. Each public constructor delegates to the
 * private one, which zeroes the size. AdoptHandle or AdoptImage then takes the source and reads
 * its width and height. The handle lives in a shared pointer whose BitmapDeleter also records the
 * DCs the bitmap may be selected into, so the last copy deselects and deletes it. GetSourceDC
 * fills that shared deleter with a memory DC on first use, and image decoding goes through one
 * imaging factory kept per thread.
 */
#include "VelBitmap.h"
#include "VelUniqueHandle.h"
#include "VelWinException.h"

#include <SHLoadDIBitmap.h>

#include <cstring>

namespace {

// Deletes a bitmap once no copy holds it, first selecting it out of the DC it
// was made for and of the one it is drawn from: GDI refuses to delete a
// selected bitmap. Every copy shares it, and so the DC drawn from.
struct BitmapDeleter {
    // This is the DC the bitmap was created selected into, with the object to restore there.
    HDC selectedInto;
    HGDIOBJ previous;
    // The memory DC made by GetSourceDC; it stays null until the first call.
    HDC source;
    HGDIOBJ previousInSource;
    void operator()(HBITMAP bitmap) const
    {
        // A failed creation adopts a null handle, and the deleter still runs for it.
        if (!bitmap)
            return;
        // Only this deleter made the source DC, so it is deleted outright once the bitmap is put
        // back out of it.
        if (source) {
            ::SelectObject(source, previousInSource);
            ::DeleteDC(source);
        }
        // The maker's DC is restored only while it still holds this bitmap, so a bitmap selected
        // there since is left in place.
        if (selectedInto && ::GetCurrentObject(selectedInto, OBJ_BITMAP) == bitmap)
            ::SelectObject(selectedInto, previous);
        ::DeleteObject(bitmap);
    }
};

// The imaging factory for this thread; the platform's decoders need COM. It
// is made once per thread and kept: the theme decodes dozens of pictures
// before the first frame, and making the server's object costs more than
// decoding one (half a millisecond under Wine). COM is never uninitialised
// here, so the server stays loaded under the kept reference, which is never
// released for that reason.
VelComRef<IImagingFactory> OpenImagingFactory()
{
    ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // The pointer stays null until a creation succeeds, so a failed call leaves the next one free
    // to try again.
    static thread_local IImagingFactory* kept = nullptr;
    if (!kept && FAILED(::CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                           reinterpret_cast<void**>(&kept))))
        kept = nullptr;
    // The caller gets a reference of its own, and the kept one is untouched.
    return VelComRef<IImagingFactory>::Retain(kept);
}

}  // namespace

VelBitmap::VelBitmap(VelObject* owner, const std::string& name)
    : VelGraphicObject(owner, name), m_width(0), m_height(0), m_bitsPerPixel(0)
{
}

VelBitmap::VelBitmap(const std::wstring& path, VelObject* owner, const std::string& name) : VelBitmap(owner, name)
{
    HBITMAP handle = SHLoadDIBitmap(path.c_str());
    // A file that does not load throws with the system's last error code.
    if (!handle)
        throw VelWinException(L"Error loading image at VelBitmap ctor", ::GetLastError());
    AdoptHandle(handle);
}

VelBitmap::VelBitmap(HBITMAP handle, VelObject* owner, const std::string& name) : VelBitmap(owner, name)
{
    AdoptHandle(handle);
}

VelBitmap::VelBitmap(int width, int height, VelObject* owner, const std::string& name) : VelBitmap(owner, name)
{
    const VelWindowDC screen(nullptr);
    // The screen DC is needed only to make the bitmap match the screen's format.
    AdoptHandle(::CreateCompatibleBitmap(screen.Get(), width, height));
}

VelBitmap::VelBitmap(HDC model, int width, int height, HDC target, VelObject* owner, const std::string& name)
    : VelBitmap(owner, name)
{
    HBITMAP handle = ::CreateCompatibleBitmap(model, width, height);
    // The new bitmap is selected into the target at once. The displaced object is kept so that the
    // deleter can put it back, and nothing is selected when creation fails.
    HGDIOBJ previous = handle ? ::SelectObject(target, handle) : nullptr;
    AdoptHandle(handle, target, previous);
}

VelBitmap::VelBitmap(const void* bytes, DWORD length, VelObject* owner, const std::string& name)
    : VelBitmap(owner, name)
{
    const VelComRef<IImagingFactory> factory = OpenImagingFactory();
    // Each step runs only when the one before succeeded. No factory, null bytes or a zero length
    // leave the bitmap empty.
    HGLOBAL block = factory && bytes && length ? ::GlobalAlloc(GMEM_MOVEABLE, length) : nullptr;
    if (void* copy = block ? ::GlobalLock(block) : nullptr) {
        // The stream reads this copy, so the caller's buffer need not outlive the call.
        std::memcpy(copy, bytes, length);
        ::GlobalUnlock(block);
    }
    VelComRef<IStream> stream;
    // With TRUE the stream frees the block when it is released, so the block is freed here only
    // when no stream took it.
    if (block && FAILED(::CreateStreamOnHGlobal(block, TRUE, stream.Receive())))
        ::GlobalFree(block);
    VelComRef<IImage> image;
    // A decode failure leaves a 0 x 0 empty bitmap and is only reported to the debugger.
    if (stream && SUCCEEDED(factory->CreateImageFromStream(stream.Get(), image.Receive())))
        AdoptImage(image.Get());
    else
        ::OutputDebugStringW(L"VelBitmap: the image bytes could not be decoded\n");
}

VelBitmap::VelBitmap(IImage* image, VelObject* owner, const std::string& name) : VelBitmap(owner, name)
{
    if (image)
        AdoptImage(image);
}

VelBitmap::VelBitmap(const BYTE (&rows)[8], VelObject* owner, const std::string& name) : VelBitmap(owner, name)
{
    // Monochrome rows are word-aligned.
    WORD words[8];
    // Each byte is widened to a WORD. On the little-endian platform the row's byte comes first in
    // memory and the high byte pads the row to word size.
    for (int i = 0; i < 8; ++i)
        words[i] = rows[i];
    AdoptHandle(::CreateBitmap(8, 8, 1, 1, words));
}

VelBitmap::VelBitmap(HINSTANCE module, UINT resourceId, VelObject* owner, const std::string& name)
    : VelBitmap(owner, name)
{
    // A missing resource adopts a null handle and leaves the bitmap empty.
    AdoptHandle(static_cast<HBITMAP>(::LoadImageW(module, MAKEINTRESOURCEW(resourceId), IMAGE_BITMAP, 0, 0, 0)));
}

// The copy shares the handle, and with it the deleter and its DCs, and adds a reference to the
// image.
VelBitmap::VelBitmap(const VelBitmap& other)
    : VelGraphicObject(other), m_width(other.m_width), m_height(other.m_height), m_bitsPerPixel(other.m_bitsPerPixel),
      m_handle(other.m_handle), m_keyColor(other.m_keyColor), m_image(VelComRef<IImage>::Retain(other.m_image.Get()))
{
}

VelBitmap::~VelBitmap()
{
    // The handle goes before the image, as the members were made.
    m_handle.reset();
}

void VelBitmap::AdoptHandle(HBITMAP handle, HDC selectedInto, HGDIOBJ previous)
{
    // Replacing the handle drops this copy's share of any earlier one; that handle is freed only
    // if no other copy holds it.
    m_handle.reset(handle, BitmapDeleter{selectedInto, previous, nullptr, nullptr});
    BITMAP info = {};
    // When GetObjectW fails, the size keeps its earlier value, which is zero for a fresh bitmap.
    if (handle && ::GetObjectW(handle, sizeof(info), &info)) {
        m_width = info.bmWidth;
        m_height = info.bmHeight;
        m_bitsPerPixel = info.bmBitsPixel;
    }
}

void VelBitmap::AdoptImage(IImage* image)
{
    m_image = VelComRef<IImage>::Retain(image);
    ImageInfo info = {};
    // A decoded image reports no bit depth, so m_bitsPerPixel stays 0.
    if (SUCCEEDED(m_image->GetImageInfo(&info))) {
        m_width = static_cast<int>(info.Width);
        m_height = static_cast<int>(info.Height);
    }
}

VelBitmap* VelBitmap::LoadResource(UINT resourceId, HINSTANCE module, const wchar_t* type, VelObject* owner,
                                   const std::string& name)
{
    if (HANDLE handle = ::LoadImageW(module, MAKEINTRESOURCEW(resourceId), IMAGE_BITMAP, 0, 0, 0))
        return new VelBitmap(static_cast<HBITMAP>(handle), owner, name);

    // A plain bitmap resource is tried first; otherwise an image resource is decoded.
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(resourceId), type ? type : L"PNG");
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    const DWORD size = data ? ::SizeofResource(module, resource) : 0;
    // A failure anywhere in the resource chain ends with size 0 and so returns null.
    if (!size)
        return nullptr;
    const VelComRef<IImagingFactory> factory = OpenImagingFactory();
    if (!factory)
        return nullptr;
    VelComRef<IImage> image;
    // BufferDisposalFlagNone leaves the resource memory, which belongs to the module, unfreed by
    // the decoder.
    if (FAILED(factory->CreateImageFromBuffer(data, size, BufferDisposalFlagNone, image.Receive())))
        return nullptr;
    return new VelBitmap(image.Get(), owner, name);
}

const wchar_t* VelBitmap::GetClassName() const { return L"VelBitmap"; }

IImage* VelBitmap::GetImage() const { return m_image.Get(); }

void VelBitmap::SetKeyColor(const VelColor& color) { m_keyColor = color; }

VelColor VelBitmap::GetKeyColor() const { return m_keyColor; }

SIZE VelBitmap::FitSize(const SIZE& bound) const
{
    // A 200 x 100 bitmap in an 80 x 60 bound has ratio 2 and would need width 120 at height 60.
    // That is too wide, so the result is 80 x 40.
    if (m_width != 0 && m_height != 0) {
        const float ratio = static_cast<float>(m_width) / static_cast<float>(m_height);
        const int width = static_cast<int>(static_cast<float>(bound.cy) * ratio);
        if (width <= bound.cx)
            return SIZE{width, bound.cy};
        return SIZE{bound.cx, static_cast<int>(static_cast<float>(bound.cx) / ratio)};
    }
    // A zero dimension has no ratio, so each side is just clamped to the bound.
    return SIZE{m_width < bound.cx ? m_width : bound.cx, m_height < bound.cy ? m_height : bound.cy};
}

HDC VelBitmap::GetSourceDC() const
{
    BitmapDeleter* shared = boost::get_deleter<BitmapDeleter>(m_handle);
    // A bitmap can be selected into only one DC at a time. One still selected into its maker's DC
    // therefore gets none.
    if (!shared || !m_handle || shared->selectedInto)
        return nullptr;
    if (!shared->source) {
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ previous = dc ? ::SelectObject(dc, m_handle.get()) : nullptr;
        // When selection fails the new DC is deleted, and nothing is stored, so a later call tries
        // again.
        if (!previous) {
            if (dc)
                ::DeleteDC(dc);
            return nullptr;
        }
        // The DC is stored in the shared deleter, so every copy draws from it and it is freed with
        // the handle.
        shared->source = dc;
        shared->previousInSource = previous;
    }
    return shared->source;
}

bool VelBitmap::IsEmpty() const { return !m_handle && !m_image; }
