#pragma once
// An encoded picture's format and size read from its bytes alone, before any
// decoder sees them: a picture over the cap is refused at no decoding cost.
#include <cstddef>
#include <cstdint>

namespace imaging {

// The largest side a picture may have, in pixels: the decoder unpacks a
// picture whole, so a small file could otherwise ask for gigabytes.
const unsigned kMaxSidePixels = 4096;

enum class ImageFormat { Unknown, Png, Jpeg, Gif, Bmp };

enum class HeaderVerdict {
    Readable,        // a known format, each side 1 to kMaxSidePixels
    UnknownFormat,   // none of the formats read here, or a header cut short or unsound
    SizeOutOfRange,  // a known format whose picture is empty or over the cap
};

struct ImageHeader {
    ImageFormat format = ImageFormat::Unknown;
    unsigned width = 0;   // pixels
    unsigned height = 0;  // pixels
};

// The format and the size of the (first) picture. A GIF holding any picture
// over the cap is not taken at all: its decoder unpacks every one at once.
HeaderVerdict ReadImageHeader(const uint8_t* bytes, size_t count, ImageHeader* header);

// A PNG whose header is sound and whose chunks are all there with their
// checksums up to the end chunk, with pixel data among them.
bool PngIsWhole(const uint8_t* bytes, size_t count);

}  // namespace imaging
