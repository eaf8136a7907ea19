// Reading the size of a PNG, JPEG, GIF or BMP picture from its first bytes.
#include "ImageHeader.h"

#include <cstring>

namespace imaging {

namespace {

unsigned BigEndian32(const uint8_t* bytes)
{
    // Joins four bytes most significant first, the order PNG and JPEG use for numbers. For
    // example, bytes 00 00 01 00 give 256.
    return (unsigned(bytes[0]) << 24) | (unsigned(bytes[1]) << 16) | (unsigned(bytes[2]) << 8) | unsigned(bytes[3]);
}

unsigned BigEndian16(const uint8_t* bytes) { return (unsigned(bytes[0]) << 8) | unsigned(bytes[1]); }

// Joins bytes least significant first, the order GIF and BMP use for sizes. For example, bytes 2C
// 01 give 300.
unsigned LittleEndian16(const uint8_t* bytes) { return unsigned(bytes[0]) | (unsigned(bytes[1]) << 8); }

int32_t LittleEndian32(const uint8_t* bytes)
{
    // The bytes are joined as unsigned and only then cast, so a top byte of 0xFF gives a negative
    // value, such as a BMP's top-down height.
    return static_cast<int32_t>(unsigned(bytes[0]) | (unsigned(bytes[1]) << 8) | (unsigned(bytes[2]) << 16) |
                                (unsigned(bytes[3]) << 24));
}

unsigned Crc32(const uint8_t* bytes, size_t count)
{
    struct Table {
        unsigned entries[256];
        Table()
        {
            for (unsigned n = 0; n < 256; ++n) {
                unsigned c = n;
                for (int k = 0; k < 8; ++k)
                    c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                entries[n] = c;
            }
        }
    };
    // Built on the first call only. C++ makes that first construction of a function-local static
    // thread-safe.
    static const Table table;
    // Starts from all ones and inverts at the end, as the checksum stored with each PNG chunk
    // expects.
    unsigned crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i)
        crc = table.entries[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// A header whose depth and colour type go together.
bool PngHeaderIsSound(const uint8_t* bytes)
{
    // The chunk data starts at 16, so bytes 24 to 28 are IHDR's bit depth, colour type,
    // compression, filter and interlace. The caller has already checked that 33 bytes are there.
    const uint8_t depth = bytes[24];
    const uint8_t colour = bytes[25];
    // Each colour type allows only some depths. For example, colour type 3 with depth 16 fails,
    // and an unlisted type such as 5 always fails.
    const bool soundDepth = colour == 0   ? depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16
                            : colour == 3 ? depth == 1 || depth == 2 || depth == 4 || depth == 8
                            : colour == 2 || colour == 4 || colour == 6 ? depth == 8 || depth == 16
                                                                        : false;
    return soundDepth && bytes[26] == 0 && bytes[27] == 0 && bytes[28] <= 1;
}

bool PngSize(const uint8_t* bytes, size_t count, unsigned* width, unsigned* height)
{
    static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes reach the end of the height field, and IHDR must be the first chunk. The cap is not
    // applied here; ReadImageHeader applies it.
    if (count < 24 || memcmp(bytes, kSignature, sizeof(kSignature)) != 0 || memcmp(bytes + 12, "IHDR", 4) != 0)
        return false;
    *width = BigEndian32(bytes + 16);
    *height = BigEndian32(bytes + 20);
    return true;
}

// The size of the first frame marker; the markers before it carry lengths.
bool JpegSize(const uint8_t* bytes, size_t count, unsigned* width, unsigned* height)
{
    if (count < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    size_t at = 2;
    // The marker and its two length bytes must all be in view.
    while (at + 4 <= count) {
        if (bytes[at] != 0xFF)
            return false;
        const uint8_t marker = bytes[at + 1];
        // A run of FF fill bytes is stepped over one byte at a time.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // These markers have no length field, so only their two bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // The length counts itself but not the marker. For example, at 2 with length 16, the next
        // marker is at 20.
        const size_t length = BigEndian16(bytes + at + 2);
        if (length < 2)
            return false;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // A frame segment holds its length, then precision, then height, then width, so at + 9
            // covers the width. Height comes before width.
            if (at + 9 > count || length < 7)
                return false;
            *height = BigEndian16(bytes + at + 5);
            *width = BigEndian16(bytes + at + 7);
            return true;
        }
        at += 2 + length;
    }
    return false;
}

// Past a run of data sub-blocks and the empty block that ends it.
size_t SkipGifBlocks(const uint8_t* bytes, size_t count, size_t at)
{
    // Each sub-block is a length byte followed by that many bytes. For example, 03 x x x 00
    // starting at 20 stops at 24 and returns 25. A result past count ends the caller's loop.
    while (at < count && bytes[at] != 0)
        at += 1 + bytes[at];
    return at + 1;
}

// The first picture's size; every picture of the file must keep to the cap,
// since the decoder unpacks them all at once.
bool GifSize(const uint8_t* bytes, size_t count, unsigned* width, unsigned* height)
{
    if (count < 13 || (memcmp(bytes, "GIF87a", 6) != 0 && memcmp(bytes, "GIF89a", 6) != 0))
        return false;
    // The screen size is not reported, but it is held to the cap as well.
    if (LittleEndian16(bytes + 6) > kMaxSidePixels || LittleEndian16(bytes + 8) > kMaxSidePixels)
        return false;
    size_t at = 13;
    // The colour table is 3 << (n + 1) bytes. For example, n = 7 gives 768 bytes.
    if (bytes[10] & 0x80)
        at += 3u << ((bytes[10] & 7) + 1);
    bool first = true;
    while (at < count) {
        const uint8_t kind = bytes[at];
        if (kind == 0x3B)
            break;
        if (kind == 0x21) {
            // Skips the introducer and label bytes, then the sub-blocks.
            at = SkipGifBlocks(bytes, count, at + 2);
        } else if (kind == 0x2C) {
            // The 10-byte descriptor holds the separator, left, top, width, height and flags.
            if (at + 10 > count)
                return false;
            const unsigned frameWidth = LittleEndian16(bytes + at + 5);
            const unsigned frameHeight = LittleEndian16(bytes + at + 7);
            if (frameWidth > kMaxSidePixels || frameHeight > kMaxSidePixels)
                return false;
            if (first) {
                *width = frameWidth;
                *height = frameHeight;
                first = false;
            }
            const uint8_t flags = bytes[at + 9];
            at += 10;
            if (flags & 0x80)
                at += 3u << ((flags & 7) + 1);
            at = SkipGifBlocks(bytes, count, at + 1);  // past the code size
        } else {
            // Any other byte means the walk cannot tell where it is, so the file is refused.
            return false;
        }
    }
    // A file with no picture before its end is refused.
    return !first;
}

bool BmpSize(const uint8_t* bytes, size_t count, unsigned* width, unsigned* height)
{
    // The 12-byte core header keeps 16-bit sizes at 18 and 20. The larger headers keep 32-bit
    // sizes, which end at byte 26.
    if (count < 26 || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    const int32_t header = LittleEndian32(bytes + 14);
    if (header == 12) {
        *width = LittleEndian16(bytes + 18);
        *height = LittleEndian16(bytes + 20);
        return true;
    }
    // Header sizes from 13 to 39, and negative ones, are refused.
    if (header < 40)
        return false;
    const int32_t signedWidth = LittleEndian32(bytes + 18);
    const int32_t signedHeight = LittleEndian32(bytes + 22);
    // A negative height marks top-down rows. INT32_MIN is refused because its negation overflows.
    if (signedWidth <= 0 || signedHeight == 0 || signedHeight == INT32_MIN)
        return false;
    *width = static_cast<unsigned>(signedWidth);
    *height = static_cast<unsigned>(signedHeight < 0 ? -signedHeight : signedHeight);
    return true;
}

}  // namespace

HeaderVerdict ReadImageHeader(const uint8_t* bytes, size_t count, ImageHeader* header)
{
    *header = ImageHeader();
    unsigned width = 0;
    unsigned height = 0;
    // A GIF reader that fails may already have written the locals, so they are copied into the
    // header only after a reader succeeds.
    if (PngSize(bytes, count, &width, &height))
        header->format = ImageFormat::Png;
    else if (JpegSize(bytes, count, &width, &height))
        header->format = ImageFormat::Jpeg;
    else if (GifSize(bytes, count, &width, &height))
        header->format = ImageFormat::Gif;
    else if (BmpSize(bytes, count, &width, &height))
        header->format = ImageFormat::Bmp;
    else
        return HeaderVerdict::UnknownFormat;
    header->width = width;
    header->height = height;
    // The size is set even when it is out of range, so callers can report it.
    if (width == 0 || height == 0 || width > kMaxSidePixels || height > kMaxSidePixels)
        return HeaderVerdict::SizeOutOfRange;
    return HeaderVerdict::Readable;
}

// Every chunk there whole with its checksum, up to the end chunk: a picture
// cut short or damaged is refused without decoding a pixel.
bool PngIsWhole(const uint8_t* bytes, size_t count)
{
    // 33 bytes is the signature plus a 13-byte IHDR with its length, type and checksum.
    if (count < 33 || BigEndian32(bytes + 8) != 13 || !PngHeaderIsSound(bytes))
        return false;
    bool pixels = false;
    size_t at = 8;
    // Each chunk needs 12 bytes besides its data: the length, type and checksum. The check at 208
    // keeps at within count, so the subtraction cannot wrap.
    while (count - at >= 12) {
        const size_t length = BigEndian32(bytes + at);
        // Written as a subtraction so that a huge length cannot overflow a sum.
        if (length > count - at - 12)
            return false;
        const uint8_t* type = bytes + at + 4;
        // The checksum covers the type and the data, not the length.
        if (Crc32(type, length + 4) != BigEndian32(type + 4 + length))
            return false;
        if (memcmp(type, "IEND", 4) == 0)
            return pixels;
        pixels = pixels || memcmp(type, "IDAT", 4) == 0;
        at += length + 12;
    }
    return false;
}

}  // namespace imaging
