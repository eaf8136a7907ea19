// Reading a picture's format and size from its bytes: what is taken, what is
// refused as unknown, and what is refused as too large or empty.
#include <ImageHeader.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using imaging::HeaderVerdict;
using imaging::ImageFormat;
using Bytes = std::vector<uint8_t>;

// Writes the value's four bytes most significant first, so 4096 (0x1000) goes out as 00 00 10 00;
// PNG chunk lengths, sizes and checksums use this order.
void Put32Big(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// Keeps only the low sixteen bits, high byte first; the JPEG frame stores its sizes this way, so
// 60000 still fits as EA 60.
void Put16Big(Bytes& out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Low byte first, as GIF and BMP store their small fields.
void Put16Little(Bytes& out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Least significant byte first, the reverse of Put32Big.
void Put32Little(Bytes& out, uint32_t v)
{
    for (int shift = 0; shift <= 24; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// Copies the characters up to the first zero and leaves out the terminator, so "IHDR" adds exactly
// four bytes.
void PutText(Bytes& out, const char* text) { out.insert(out.end(), text, text + std::string(text).size()); }

// Bit by bit, as the format's own description gives it.
uint32_t Crc(const uint8_t* bytes, size_t count)
{
    // The register starts as all ones and is inverted at the end.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Appends one chunk: a length counting only the data, the four-letter type, the data, then a
// checksum over type and data.
void PutChunk(Bytes& out, const char* type, const Bytes& data)
{
    Put32Big(out, static_cast<uint32_t>(data.size()));
    // The checksum starts at the type, not at the length, so its position is noted before the type
    // is written.
    const size_t typeAt = out.size();
    PutText(out, type);
    out.insert(out.end(), data.begin(), data.end());
    Put32Big(out, Crc(out.data() + typeAt, out.size() - typeAt));
}

// Defaults give a 16 by 9 picture with both the pixel chunk and the end chunk present; each test
// changes one field to break or vary it.
struct PngShape {
    uint32_t width = 16, height = 9;
    uint8_t depth = 8, colour = 6, interlace = 0;
    bool pixels = true, end = true;
};

Bytes Png(const PngShape& shape)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    Put32Big(header, shape.width);
    Put32Big(header, shape.height);
    // After the two sizes come the depth, the colour type, two zero method bytes and the interlace
    // byte, thirteen bytes in all.
    header.insert(header.end(), {shape.depth, shape.colour, 0, 0, shape.interlace});
    PutChunk(out, "IHDR", header);
    // A text chunk sits between the header and the pixels, so a reader must step over chunks it
    // does not use. The finished default file is 8 + 25 + 15 + 17 + 12 = 77 bytes.
    PutChunk(out, "tEXt", Bytes{'a', 0, 'b'});
    if (shape.pixels)
        PutChunk(out, "IDAT", Bytes{0x78, 0x9C, 0x63, 0x00, 0x00});
    if (shape.end)
        PutChunk(out, "IEND", Bytes());
    return out;
}

Bytes PngSized(uint32_t width, uint32_t height)
{
    PngShape shape;
    shape.width = width;
    shape.height = height;
    return Png(shape);
}

// An application segment and a table segment (whose marker lies in the frame
// markers' range) before the frame, with fill bytes between markers.
Bytes Jpeg(unsigned width, unsigned height, unsigned frameMarker = 0xC0)
{
    // Start-of-image, then an application segment whose length of 16 counts its own two length
    // bytes, the four letters and ten more bytes.
    Bytes out = {0xFF, 0xD8, 0xFF, 0xE0};
    Put16Big(out, 16);
    PutText(out, "JFIF");
    out.insert(out.end(), {0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    // The first FF is a fill byte; FF C4 then opens a five-byte table segment. With these, the
    // frame marker lands at offset 28, its length at 30, and its height at 33.
    out.insert(out.end(), {0xFF, 0xFF, 0xC4});
    Put16Big(out, 5);
    out.insert(out.end(), {0x00, 0x01, 0x02});
    out.insert(out.end(), {0xFF, static_cast<uint8_t>(frameMarker)});
    // 11 covers the length itself, one precision byte, height, width and the four component bytes.
    // The height comes before the width.
    Put16Big(out, 11);
    out.push_back(8);
    Put16Big(out, height);
    Put16Big(out, width);
    out.insert(out.end(), {1, 1, 0x11, 0});
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

struct GifFrame {
    unsigned width, height;
};

// The screen size comes first, then each picture's own size in its descriptor; the tests expect
// the first picture's size as the result.
Bytes Gif(const char* version, unsigned width, unsigned height, std::vector<GifFrame> frames)
{
    Bytes out;
    // With the six-byte version, the screen fields, the colour table and the extension, the first
    // picture starts at offset 27; cutting at 30 leaves only its marker and left edge.
    PutText(out, version);
    Put16Little(out, width);
    Put16Little(out, height);
    out.insert(out.end(), {0x80, 0, 0});                    // a global table of two colours
    out.insert(out.end(), {0, 0, 0, 255, 255, 255});        // the table
    out.insert(out.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0});  // a control extension
    for (const GifFrame& frame : frames) {
        out.push_back(0x2C);
        Put16Little(out, 0);
        Put16Little(out, 0);
        Put16Little(out, frame.width);
        Put16Little(out, frame.height);
        out.push_back(0);
        out.insert(out.end(), {2, 2, 0x4C, 0x01, 0});  // code size, one block, the end block
    }
    out.push_back(0x3B);
    return out;
}

// Any header size other than 12 gets the same 40-byte layout, so the 124 case holds fewer bytes
// than it declares and is still expected to read.
Bytes Bmp(uint32_t headerSize, int32_t width, int32_t height)
{
    Bytes out = {'B', 'M'};
    // The file size and pixel offset stay the same whatever header size is asked for.
    Put32Little(out, 14 + 40 + 4);
    Put32Little(out, 0);
    Put32Little(out, 14 + 40);
    Put32Little(out, headerSize);
    if (headerSize == 12) {
        // The small header has sixteen-bit sizes, so a negative value cannot be expressed there.
        Put16Little(out, static_cast<unsigned>(width));
        Put16Little(out, static_cast<unsigned>(height));
        Put16Little(out, 1);
        Put16Little(out, 24);
    } else {
        Put32Little(out, static_cast<uint32_t>(width));
        Put32Little(out, static_cast<uint32_t>(height));
        Put16Little(out, 1);
        Put16Little(out, 24);
        for (int i = 0; i < 6; ++i)
            Put32Little(out, 0);
    }
    // Four bytes of pixel data.
    Put32Little(out, 0x00FFFFFF);
    return out;
}

Bytes Cut(Bytes bytes, size_t keep)
{
    bytes.resize(keep);
    return bytes;
}

// Width and height are the values expected after the call, including the zeros a refusal must
// leave.
struct HeaderCase {
    const char* name;
    Bytes bytes;
    HeaderVerdict verdict;
    ImageFormat format;
    unsigned width, height;
};

// Cases fall into three groups: readable; unknown, where format and sizes must be cleared; and out
// of range, where format and sizes are still reported. 4096 is read and 4097 refused, which fixes
// the cap between them.
TEST(ImageHeader, ReadsEachFormatAndRefusesCutAndLyingHeaders)
{
    const Bytes jpeg = Jpeg(640, 480);
    const Bytes gif = Gif("GIF89a", 40, 30, {{32, 24}});
    const Bytes bmp = Bmp(40, 7, 4);
    const HeaderCase cases[] = {
        {"png", PngSized(16, 9), HeaderVerdict::Readable, ImageFormat::Png, 16, 9},
        {"png at the cap", PngSized(4096, 1), HeaderVerdict::Readable, ImageFormat::Png, 4096, 1},
        {"jpeg past a table segment", jpeg, HeaderVerdict::Readable, ImageFormat::Jpeg, 640, 480},
        {"progressive jpeg", Jpeg(33, 17, 0xC2), HeaderVerdict::Readable, ImageFormat::Jpeg, 33, 17},
        {"gif89a, its first picture", gif, HeaderVerdict::Readable, ImageFormat::Gif, 32, 24},
        {"gif87a", Gif("GIF87a", 5, 3, {{5, 3}, {2, 2}}), HeaderVerdict::Readable, ImageFormat::Gif, 5, 3},
        {"bmp", bmp, HeaderVerdict::Readable, ImageFormat::Bmp, 7, 4},
        {"top-down bmp", Bmp(40, 7, -4), HeaderVerdict::Readable, ImageFormat::Bmp, 7, 4},
        {"bmp with the small header", Bmp(12, 3, 2), HeaderVerdict::Readable, ImageFormat::Bmp, 3, 2},
        {"bmp with the larger header", Bmp(124, 9, 8), HeaderVerdict::Readable, ImageFormat::Bmp, 9, 8},

        {"nothing", Bytes(), HeaderVerdict::UnknownFormat, ImageFormat::Unknown, 0, 0},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, HeaderVerdict::UnknownFormat, ImageFormat::Unknown, 0, 0},
        {"png cut in its header", Cut(PngSized(16, 9), 20), HeaderVerdict::UnknownFormat, ImageFormat::Unknown, 0, 0},
        {"jpeg cut before its frame", Cut(jpeg, 30), HeaderVerdict::UnknownFormat, ImageFormat::Unknown, 0, 0},
        {"jpeg cut in its frame", Cut(jpeg, 33), HeaderVerdict::UnknownFormat, ImageFormat::Unknown, 0, 0},
        {"gif cut in its picture", Cut(gif, 30), HeaderVerdict::UnknownFormat, ImageFormat::Unknown, 0, 0},
        {"gif with no picture", Gif("GIF89a", 4, 4, {}), HeaderVerdict::UnknownFormat, ImageFormat::Unknown, 0, 0},
        {"bmp cut in its header", Cut(bmp, 25), HeaderVerdict::UnknownFormat, ImageFormat::Unknown, 0, 0},

        {"png of no width", PngSized(0, 9), HeaderVerdict::SizeOutOfRange, ImageFormat::Png, 0, 9},
        {"png over the cap", PngSized(4097, 9), HeaderVerdict::SizeOutOfRange, ImageFormat::Png, 4097, 9},
        {"png of four billion rows", PngSized(1, 0xFFFFFFFF), HeaderVerdict::SizeOutOfRange, ImageFormat::Png, 1,
         0xFFFFFFFF},
        {"jpeg of no height", Jpeg(10, 0), HeaderVerdict::SizeOutOfRange, ImageFormat::Jpeg, 10, 0},
        {"jpeg over the cap", Jpeg(60000, 10), HeaderVerdict::SizeOutOfRange, ImageFormat::Jpeg, 60000, 10},
        {"bmp over the cap", Bmp(40, 5000, 1), HeaderVerdict::SizeOutOfRange, ImageFormat::Bmp, 5000, 1},
        {"small-header bmp of no width", Bmp(12, 0, 2), HeaderVerdict::SizeOutOfRange, ImageFormat::Bmp, 0, 2},
        // The decoder unpacks every picture of a GIF: one over the cap anywhere refuses the file.
        {"gif screen over the cap", Gif("GIF89a", 5000, 10, {{4, 4}}), HeaderVerdict::UnknownFormat,
         ImageFormat::Unknown, 0, 0},
        {"gif second picture over the cap", Gif("GIF89a", 40, 30, {{4, 4}, {4, 9000}}), HeaderVerdict::UnknownFormat,
         ImageFormat::Unknown, 0, 0},
        {"bmp of negative width", Bmp(40, -7, 4), HeaderVerdict::UnknownFormat, ImageFormat::Unknown, 0, 0},
        {"bmp of no height", Bmp(40, 7, 0), HeaderVerdict::UnknownFormat, ImageFormat::Unknown, 0, 0},
        {"bmp whose height cannot be negated", Bmp(40, 7, INT32_MIN), HeaderVerdict::UnknownFormat,
         ImageFormat::Unknown, 0, 0},
        {"bmp of an unknown header", Bmp(16, 7, 4), HeaderVerdict::UnknownFormat, ImageFormat::Unknown, 0, 0},
    };
    for (const HeaderCase& c : cases) {
        imaging::ImageHeader header;
        // Any case expecting zeros thus proves the reader overwrote the fields rather than leaving
        // them.
        header.width = header.height = 77;  // left from an earlier reading
        EXPECT_EQ(c.verdict, imaging::ReadImageHeader(c.bytes.data(), c.bytes.size(), &header)) << c.name;
        EXPECT_EQ(c.format, header.format) << c.name;
        EXPECT_EQ(c.width, header.width) << c.name;
        EXPECT_EQ(c.height, header.height) << c.name;
    }
}

// A segment length that points past the end, or one too short to hold
// itself, must stop the walk instead of reading on.
TEST(ImageHeader, JpegSegmentLengthsThatLieAreRefused)
{
    // The application segment claims 0xFFF0 bytes with only five left.
    Bytes pastTheEnd = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0, 1, 2, 3};
    // A length of 1 cannot even cover its own two bytes.
    Bytes tooShort = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 0xFF, 0xC0, 0, 11, 8, 0, 4, 0, 4};
    // FF D0 and FF 01 carry no length; had either been read as having one, the next bytes would
    // give a length far past the end and the file would be refused.
    Bytes restartsBeforeTheFrame = {0xFF, 0xD8, 0xFF, 0xD0, 0xFF, 0x01, 0xFF, 0xC1, 0, 11, 8, 0, 5, 0, 6, 1, 1, 0x11};
    imaging::ImageHeader header;
    EXPECT_EQ(HeaderVerdict::UnknownFormat, imaging::ReadImageHeader(pastTheEnd.data(), pastTheEnd.size(), &header));
    EXPECT_EQ(HeaderVerdict::UnknownFormat, imaging::ReadImageHeader(tooShort.data(), tooShort.size(), &header));
    ASSERT_EQ(HeaderVerdict::Readable,
              imaging::ReadImageHeader(restartsBeforeTheFrame.data(), restartsBeforeTheFrame.size(), &header));
    EXPECT_EQ(6u, header.width);
    EXPECT_EQ(5u, header.height);
}

struct WholeCase {
    const char* name;
    Bytes bytes;
    bool whole;
};

// XOR with 0x40 changes exactly one bit, enough for a correct checksum to differ.
Bytes WithByteFlipped(Bytes bytes, size_t at)
{
    bytes[at] ^= 0x40;
    return bytes;
}

// Wholeness needs pixel and end chunks, a depth allowed for the colour type, interlace 0 or 1,
// every checksum correct, and every length inside the file.
TEST(ImageHeader, PngIsWholeOnlyWithEveryChunkAndItsChecksumToTheEnd)
{
    const Bytes good = Png(PngShape());
    PngShape noPixels, noEnd, paletteOfSixteenBits, greyOfThreeBits, interlaceUnknown, adam7;
    noPixels.pixels = false;
    noEnd.end = false;
    paletteOfSixteenBits.colour = 3;
    paletteOfSixteenBits.depth = 16;
    greyOfThreeBits.colour = 0;
    greyOfThreeBits.depth = 3;
    interlaceUnknown.interlace = 2;
    adam7.interlace = 1;
    PngShape grey2, palette1;
    grey2.colour = 0;
    grey2.depth = 2;
    palette1.colour = 3;
    palette1.depth = 1;
    Bytes lyingLength = good;
    // Byte 36 is the low byte of the text chunk's length: the 8-byte signature and the 25-byte
    // header chunk come before it.
    lyingLength[8 + 25 + 3] = 0x7F;  // the text chunk's length, past the end of the file
    const WholeCase cases[] = {
        {"whole", good, true},
        {"interlaced", Png(adam7), true},
        {"grey of two bits", Png(grey2), true},
        {"palette of one bit", Png(palette1), true},
        {"cut before the end chunk", Cut(good, good.size() - 12), false},
        {"cut inside a chunk", Cut(good, good.size() - 20), false},
        {"a pixel byte damaged", WithByteFlipped(good, good.size() - 12 - 4 - 2), false},
        {"a checksum damaged", WithByteFlipped(good, good.size() - 1), false},
        {"no pixel data", Png(noPixels), false},
        {"no end chunk", Png(noEnd), false},
        {"a palette of sixteen bits", Png(paletteOfSixteenBits), false},
        {"grey of three bits", Png(greyOfThreeBits), false},
        {"an unknown interlace", Png(interlaceUnknown), false},
        {"a chunk longer than the file", lyingLength, false},
        {"too short for a header", Cut(good, 32), false},
    };
    for (const WholeCase& c : cases)
        EXPECT_EQ(c.whole, imaging::PngIsWhole(c.bytes.data(), c.bytes.size())) << c.name;
}

}  // namespace
