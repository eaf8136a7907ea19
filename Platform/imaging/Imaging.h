#pragma once
// The phone's imaging library as the program uses it: a factory that decodes
// images from a stream or a buffer, and images that report their size, draw
// themselves with their alpha into a rectangle and make thumbnails. An image
// keeps a copy of its encoded bytes, so neither the stream nor the buffer has
// to outlive it; it is decoded when first drawn, and a thumbnail is decoded
// straight to its own size. PNG, JPEG, GIF and BMP are read; a picture over
// 4096 pixels on a side, a file over 32 MiB or one cut short is refused when
// the image is made; pixels that do not decode fail the first drawing. The
// factory is an in-process COM server (imaging.dll), created with
// CoCreateInstance on a thread that has initialised COM (any apartment).
#include <windows.h>
#include <objidl.h>

struct ImageInfo {
    UINT Width;   // pixels
    UINT Height;  // pixels
};

// What the factory may do with a buffer once the image is made.
enum BufferDisposalFlag {
    BufferDisposalFlagNone = 0,  // the caller keeps and frees it
};

// {9D2F4A61-3C7E-4B85-A0D3-6E1B7F2C5A94}
inline constexpr CLSID CLSID_ImagingFactory = {
    0x9d2f4a61, 0x3c7e, 0x4b85, {0xa0, 0xd3, 0x6e, 0x1b, 0x7f, 0x2c, 0x5a, 0x94}};
// {5C3E1F7A-2B4D-4E8A-9F61-0D7A3B9C4E21}
inline constexpr IID IID_IImage = {0x5c3e1f7a, 0x2b4d, 0x4e8a, {0x9f, 0x61, 0x0d, 0x7a, 0x3b, 0x9c, 0x4e, 0x21}};
// {8A1D6C3B-7E52-4F09-B3A4-61C2D8E0F715}
inline constexpr IID IID_IImagingFactory = {
    0x8a1d6c3b, 0x7e52, 0x4f09, {0xb3, 0xa4, 0x61, 0xc2, 0xd8, 0xe0, 0xf7, 0x15}};

struct IImage : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetImageInfo(ImageInfo* info) = 0;
    // Draws the source rectangle (null: the whole image) scaled into the
    // destination, blending by the image's alpha. The source rectangle is in
    // pixels.
    virtual HRESULT STDMETHODCALLTYPE Draw(HDC dc, const RECT* destination, const RECT* source) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetThumbnail(UINT width, UINT height, IImage** thumbnail) = 0;
};

struct IImagingFactory : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateImageFromStream(IStream* stream, IImage** image) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateImageFromBuffer(const void* buffer, UINT size, BufferDisposalFlag disposal,
                                                            IImage** image) = 0;
};
