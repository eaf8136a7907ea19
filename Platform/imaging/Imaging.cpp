// The imaging factory and its images, decoded by the system's codecs.
#include "ImageHeader.h"
#include "ImagingServer.h"

#include <StandInCom.h>

#include <wincodec.h>

#include <vector>

namespace {

using imaging::kMaxSidePixels;
using standin::ComRef;

// What the decoder takes on: an encoded file larger than this is refused
// before any pixel is decoded, as a picture over kMaxSidePixels is.
const ULONG kMaxEncodedBytes = 32 * 1024 * 1024;
const ULONG kStreamChunkBytes = 64 * 1024;

// The decoders of the formats read here, by class: asked for by name, a
// decoder is had without trying every one the system knows.
const CLSID kPngDecoder = {0x389ea17b, 0x5078, 0x4cde, {0xb6, 0xef, 0x25, 0xc1, 0x51, 0x75, 0xc7, 0x51}};
const CLSID kJpegDecoder = {0x9456a480, 0xe88b, 0x43ea, {0x9e, 0x73, 0x0b, 0x2d, 0x9b, 0x71, 0xb1, 0xca}};
const CLSID kGifDecoder = {0x381dda3c, 0x9ce9, 0x4834, {0xa2, 0x3e, 0x1f, 0x98, 0xf8, 0xfc, 0x52, 0xbe}};
const CLSID kBmpDecoder = {0x6b462062, 0x7cbf, 0x400d, {0x9f, 0xdb, 0x81, 0x3d, 0xd1, 0x0f, 0x27, 0x78}};

// Only the formats whose size can be read here are decoded: anything else
// could not be held to the cap.
HRESULT ReadSize(const std::vector<BYTE>& bytes, UINT* width, UINT* height, const CLSID** decoder)
{
    imaging::ImageHeader header;
    const imaging::HeaderVerdict verdict = imaging::ReadImageHeader(bytes.data(), bytes.size(), &header);
    *width = header.width;
    *height = header.height;
    if (verdict == imaging::HeaderVerdict::UnknownFormat)
        return WINCODEC_ERR_COMPONENTNOTFOUND;
    static const CLSID* const kDecoders[] = {nullptr, &kPngDecoder, &kJpegDecoder, &kGifDecoder, &kBmpDecoder};
    *decoder = kDecoders[static_cast<int>(header.format)];
    if (verdict == imaging::HeaderVerdict::SizeOutOfRange)
        return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
    return S_OK;
}

// A decoder of the class, from its class object kept per thread: looking the
// class up costs more than decoding a small picture.
HRESULT MakeDecoder(const CLSID& decoder, IWICBitmapDecoder** made)
{
    *made = nullptr;
    struct Kept {
        const CLSID* decoder;
        IClassFactory* factory;
    };
    static thread_local Kept kept[4] = {};
    Kept* slot = nullptr;
    for (Kept& entry : kept) {
        if (entry.decoder == &decoder || !entry.decoder) {
            slot = &entry;
            break;
        }
    }
    if (!slot)
        return ::CoCreateInstance(decoder, nullptr, CLSCTX_INPROC_SERVER, IID_IWICBitmapDecoder,
                                  reinterpret_cast<void**>(made));
    if (!slot->factory) {
        const HRESULT hr = ::CoGetClassObject(decoder, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                              reinterpret_cast<void**>(&slot->factory));
        if (FAILED(hr))
            return hr;
        slot->decoder = &decoder;
    }
    return slot->factory->CreateInstance(nullptr, IID_IWICBitmapDecoder, reinterpret_cast<void**>(made));
}

// The source as 32-bit premultiplied pixels. The format converter is made
// directly; only a source it does not take is left to the system's search
// of every converter it knows.
HRESULT ConvertForDrawing(IWICImagingFactory* wic, IWICBitmapSource* source, IWICBitmapSource** converted)
{
    *converted = nullptr;
    WICPixelFormatGUID format = {};
    if (SUCCEEDED(source->GetPixelFormat(&format)) && IsEqualGUID(format, GUID_WICPixelFormat32bppPBGRA)) {
        source->AddRef();
        *converted = source;
        return S_OK;
    }
    ComRef<IWICFormatConverter> converter;
    if (SUCCEEDED(wic->CreateFormatConverter(converter.put())) &&
        SUCCEEDED(converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                        WICBitmapPaletteTypeCustom))) {
        *converted = converter.detach();
        return S_OK;
    }
    converter.reset();
    return ::WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, source, converted);
}

// An image keeps its encoded bytes and their decoder, and is converted for
// drawing when first drawn; its thumbnails are scaled from the decoder
// straight to their own size. Pixels are premultiplied 32-bit in a top-down
// DIB section, ready for AlphaBlend.
class Image : public standin::ComObject<IImage> {
public:
    // Takes the bytes over; fails when their size cannot be read or is over
    // the cap, or when they are not whole: a PNG by its chunks and their
    // checksums, any other picture by decoding it.
    static HRESULT FromBytes(const ComRef<IWICImagingFactory>& wic, std::vector<BYTE>& bytes, IImage** image);

    HRESULT STDMETHODCALLTYPE GetImageInfo(ImageInfo* info) override;
    HRESULT STDMETHODCALLTYPE Draw(HDC dc, const RECT* destination, const RECT* source) override;
    HRESULT STDMETHODCALLTYPE GetThumbnail(UINT width, UINT height, IImage** thumbnail) override;

private:
    explicit Image(const ComRef<IWICImagingFactory>& wic);
    ~Image() override;

    HRESULT OpenDecoder(const CLSID& decoder);
    // The decoder of a picture checked whole without it, opened when first needed.
    HRESULT Opened();
    void CloseDecoder();
    // A source of the image's pixels at width x height, converted for AlphaBlend.
    HRESULT OpenSource(UINT width, UINT height, IWICBitmapSource** source);
    HRESULT Decode(IWICBitmapSource* source, UINT width, UINT height);
    HRESULT Decoded();
    // The decoded pixels scaled to width x height.
    HRESULT ScaleDecoded(UINT width, UINT height, IWICBitmapSource** source);

    ComRef<IWICImagingFactory> m_wic;
    standin::Lock m_lock;
    // Until the pixels are decoded for drawing.
    std::vector<BYTE> m_bytes;
    ComRef<IWICStream> m_stream;
    ComRef<IWICBitmapDecoder> m_decoder;
    ComRef<IWICBitmapFrameDecode> m_frame;
    const CLSID* m_unopened;
    HBITMAP m_bitmap;
    void* m_bits;
    UINT m_width;
    UINT m_height;
};

Image::Image(const ComRef<IWICImagingFactory>& wic)
    : standin::ComObject<IImage>(IID_IImage), m_wic(wic), m_unopened(nullptr), m_bitmap(nullptr), m_bits(nullptr),
      m_width(0), m_height(0)
{
}

Image::~Image()
{
    CloseDecoder();
    if (m_bitmap)
        ::DeleteObject(m_bitmap);
}

HRESULT Image::FromBytes(const ComRef<IWICImagingFactory>& wic, std::vector<BYTE>& bytes, IImage** image)
{
    *image = nullptr;
    UINT width = 0;
    UINT height = 0;
    const CLSID* decoder = nullptr;
    const HRESULT hr = ReadSize(bytes, &width, &height, &decoder);
    if (FAILED(hr))
        return hr;
    ComRef<Image> made(new Image(wic));
    made->m_bytes.swap(bytes);
    made->m_width = width;
    made->m_height = height;
    // A PNG's chunks show it whole at no decoding cost: the theme makes dozens
    // of pictures before its first frame and draws few of them then.
    HRESULT opened = S_OK;
    if (decoder != &kPngDecoder)
        opened = made->OpenDecoder(*decoder);
    else if (imaging::PngIsWhole(made->m_bytes.data(), made->m_bytes.size()))
        made->m_unopened = decoder;
    else
        opened = WINCODEC_ERR_BADIMAGE;
    if (FAILED(opened))
        return opened;
    *image = made.detach();
    return S_OK;
}

HRESULT Image::OpenDecoder(const CLSID& decoder)
{
    UINT frameWidth = 0;
    UINT frameHeight = 0;
    ComRef<IWICBitmapSource> converted;
    HRESULT hr = m_wic->CreateStream(m_stream.put());
    if (SUCCEEDED(hr))
        hr = m_stream->InitializeFromMemory(m_bytes.data(), static_cast<DWORD>(m_bytes.size()));
    if (SUCCEEDED(hr) && SUCCEEDED(MakeDecoder(decoder, m_decoder.put()))) {
        if (FAILED(m_decoder->Initialize(m_stream.get(), WICDecodeMetadataCacheOnDemand))) {
            m_decoder.reset();
            const LARGE_INTEGER start = {};
            hr = m_stream->Seek(start, STREAM_SEEK_SET, nullptr);
        }
    }
    if (SUCCEEDED(hr) && !m_decoder)
        hr = m_wic->CreateDecoderFromStream(m_stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, m_decoder.put());
    if (SUCCEEDED(hr))
        hr = m_decoder->GetFrame(0, m_frame.put());
    if (SUCCEEDED(hr))
        hr = m_frame->GetSize(&frameWidth, &frameHeight);
    if (SUCCEEDED(hr) &&
        (frameWidth == 0 || frameHeight == 0 || frameWidth > kMaxSidePixels || frameHeight > kMaxSidePixels))
        hr = WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
    // A decoder may read the pixels only when asked: the last row's first
    // pixel shows that the bytes hold the whole picture.
    if (SUCCEEDED(hr))
        hr = ConvertForDrawing(m_wic.get(), m_frame.get(), converted.put());
    if (SUCCEEDED(hr)) {
        const WICRect last = {0, static_cast<INT>(frameHeight) - 1, 1, 1};
        BYTE pixel[4];
        hr = converted->CopyPixels(&last, sizeof(pixel), sizeof(pixel), pixel);
    }
    converted.reset();
    if (SUCCEEDED(hr)) {
        m_width = frameWidth;
        m_height = frameHeight;
    }
    return hr;
}

HRESULT Image::Opened()
{
    const CLSID* decoder = m_unopened;
    m_unopened = nullptr;
    if (!decoder)
        return m_frame ? S_OK : WINCODEC_ERR_BADIMAGE;
    const HRESULT hr = OpenDecoder(*decoder);
    if (FAILED(hr))
        CloseDecoder();
    return hr;
}

void Image::CloseDecoder()
{
    m_frame.reset();
    m_decoder.reset();
    m_stream.reset();
    std::vector<BYTE>().swap(m_bytes);
}

HRESULT Image::OpenSource(UINT width, UINT height, IWICBitmapSource** source)
{
    *source = nullptr;
    ComRef<IWICBitmapSource> converted;
    // Converted before it is scaled: the scaler does not take every format.
    HRESULT hr = ConvertForDrawing(m_wic.get(), m_frame.get(), converted.put());
    if (SUCCEEDED(hr) && (width != m_width || height != m_height)) {
        ComRef<IWICBitmapScaler> scaler;
        hr = m_wic->CreateBitmapScaler(scaler.put());
        if (SUCCEEDED(hr))
            hr = scaler->Initialize(converted.get(), width, height, WICBitmapInterpolationModeFant);
        if (SUCCEEDED(hr))
            converted = ComRef<IWICBitmapSource>(scaler.detach());
    }
    if (SUCCEEDED(hr))
        *source = converted.detach();
    return hr;
}

HRESULT Image::Decode(IWICBitmapSource* source, UINT width, UINT height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return E_OUTOFMEMORY;
    // Row by row: asked for the whole rectangle at once, a scaler takes the
    // whole of its source at once too.
    HRESULT hr = S_OK;
    for (UINT row = 0; row < height && SUCCEEDED(hr); ++row) {
        const WICRect line = {0, static_cast<INT>(row), static_cast<INT>(width), 1};
        hr = source->CopyPixels(&line, width * 4, width * 4, static_cast<BYTE*>(bits) + size_t(row) * width * 4);
    }
    if (FAILED(hr)) {
        ::DeleteObject(bitmap);
        return hr;
    }
    ::GdiFlush();
    m_bitmap = bitmap;
    m_bits = bits;
    m_width = width;
    m_height = height;
    return S_OK;
}

HRESULT Image::Decoded()
{
    standin::Guard guard(m_lock);
    if (m_bitmap)
        return S_OK;
    ComRef<IWICBitmapSource> source;
    HRESULT hr = Opened();
    if (SUCCEEDED(hr))
        hr = OpenSource(m_width, m_height, source.put());
    if (SUCCEEDED(hr))
        hr = Decode(source.get(), m_width, m_height);
    source.reset();
    // Drawn from the pixels from now on; bytes that do not decode are not
    // tried again at every paint.
    CloseDecoder();
    return hr;
}

HRESULT Image::GetImageInfo(ImageInfo* info)
{
    if (!info)
        return E_POINTER;
    info->Width = m_width;
    info->Height = m_height;
    return S_OK;
}

HRESULT Image::Draw(HDC dc, const RECT* destination, const RECT* source)
{
    if (!dc || !destination)
        return E_INVALIDARG;
    const HRESULT decoded = Decoded();
    if (FAILED(decoded))
        return decoded;
    const RECT whole = {0, 0, static_cast<LONG>(m_width), static_cast<LONG>(m_height)};
    const RECT& from = source ? *source : whole;
    HDC memory = ::CreateCompatibleDC(dc);
    if (!memory)
        return E_FAIL;
    HGDIOBJ previous = ::SelectObject(memory, m_bitmap);
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const BOOL drawn = ::AlphaBlend(dc, destination->left, destination->top, destination->right - destination->left,
                                    destination->bottom - destination->top, memory, from.left, from.top,
                                    from.right - from.left, from.bottom - from.top, blend);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    return drawn ? S_OK : E_FAIL;
}

HRESULT Image::ScaleDecoded(UINT width, UINT height, IWICBitmapSource** source)
{
    ComRef<IWICBitmap> pixels;
    ComRef<IWICBitmapScaler> scaler;
    HRESULT hr = m_wic->CreateBitmapFromMemory(m_width, m_height, GUID_WICPixelFormat32bppPBGRA, m_width * 4,
                                               m_width * m_height * 4, static_cast<BYTE*>(m_bits), pixels.put());
    if (SUCCEEDED(hr))
        hr = m_wic->CreateBitmapScaler(scaler.put());
    if (SUCCEEDED(hr))
        hr = scaler->Initialize(pixels.get(), width, height, WICBitmapInterpolationModeFant);
    if (SUCCEEDED(hr))
        *source = scaler.detach();
    return hr;
}

HRESULT Image::GetThumbnail(UINT width, UINT height, IImage** thumbnail)
{
    if (!thumbnail)
        return E_POINTER;
    *thumbnail = nullptr;
    if (width == 0 || height == 0 || width > kMaxSidePixels || height > kMaxSidePixels)
        return E_INVALIDARG;
    standin::Guard guard(m_lock);
    ComRef<IWICBitmapSource> source;
    HRESULT hr = S_OK;
    if (m_bitmap) {
        hr = ScaleDecoded(width, height, source.put());
    } else {
        hr = Opened();
        if (SUCCEEDED(hr))
            hr = OpenSource(width, height, source.put());
    }
    if (FAILED(hr))
        return hr;
    ComRef<Image> made(new Image(m_wic));
    hr = made->Decode(source.get(), width, height);
    if (FAILED(hr))
        return hr;
    *thumbnail = made.detach();
    return S_OK;
}

class ImagingFactory : public standin::ComObject<IImagingFactory> {
public:
    explicit ImagingFactory(const ComRef<IWICImagingFactory>& wic)
        : standin::ComObject<IImagingFactory>(IID_IImagingFactory), m_wic(wic)
    {
    }

    HRESULT STDMETHODCALLTYPE CreateImageFromStream(IStream* stream, IImage** image) override;
    HRESULT STDMETHODCALLTYPE CreateImageFromBuffer(const void* buffer, UINT size, BufferDisposalFlag disposal,
                                                    IImage** image) override;

private:
    ComRef<IWICImagingFactory> m_wic;
};

// Read once, and no further than the cap.
HRESULT ImagingFactory::CreateImageFromStream(IStream* stream, IImage** image)
{
    if (!image)
        return E_POINTER;
    *image = nullptr;
    if (!stream)
        return E_INVALIDARG;
    STATSTG stat = {};
    if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart > kMaxEncodedBytes)
        return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
    std::vector<BYTE> bytes;
    for (;;) {
        const size_t have = bytes.size();
        if (have > kMaxEncodedBytes)
            return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
        bytes.resize(have + kStreamChunkBytes);
        ULONG read = 0;
        const HRESULT hr = stream->Read(bytes.data() + have, kStreamChunkBytes, &read);
        bytes.resize(have + (SUCCEEDED(hr) ? read : 0));
        if (FAILED(hr))
            return hr;
        if (read == 0)
            break;
    }
    return Image::FromBytes(m_wic, bytes, image);
}

HRESULT ImagingFactory::CreateImageFromBuffer(const void* buffer, UINT size, BufferDisposalFlag, IImage** image)
{
    if (!image)
        return E_POINTER;
    *image = nullptr;
    if (!buffer || size == 0)
        return E_INVALIDARG;
    if (size > kMaxEncodedBytes)
        return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
    std::vector<BYTE> bytes(static_cast<const BYTE*>(buffer), static_cast<const BYTE*>(buffer) + size);
    return Image::FromBytes(m_wic, bytes, image);
}

}  // namespace

HRESULT MakeImagingFactory(IImagingFactory** factory)
{
    if (!factory)
        return E_POINTER;
    *factory = nullptr;
    // The system's factory is made once per thread and kept: making it costs
    // more than the small picture it is asked for. A thread without COM gets
    // the failure it always got.
    static thread_local IWICImagingFactory* kept = nullptr;
    APTTYPE apartment;
    APTTYPEQUALIFIER qualifier;
    if (kept && FAILED(::CoGetApartmentType(&apartment, &qualifier)))
        return CO_E_NOTINITIALIZED;
    if (!kept) {
        IWICImagingFactory* wic = nullptr;
        const HRESULT hr = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IWICImagingFactory, reinterpret_cast<void**>(&wic));
        if (FAILED(hr))
            return hr;
        kept = wic;
    }
    kept->AddRef();
    *factory = new ImagingFactory(ComRef<IWICImagingFactory>(kept));
    return S_OK;
}
