/*
 * Builds image files in memory for the tests. PNG files are put together chunk by chunk, each with
 * a CRC-32, around a zlib stream. That stream is either stored blocks of raw RGBA rows (MakePng)
 * or fixed-code Huffman bits written through BitWriter (MakeBlankPng). Both go through PngFile,
 * which adds the signature and the IHDR, IDAT and IEND chunks, and the overloads outside the
 * namespace return the bytes as a std::string. MakeBmp lays out a 24-bit BMP file by hand,
 * SolidBitmap fills a screen-compatible GDI bitmap, and TempPath names temporary files per
 * process.
 */
#include "TestImages.h"

#include <algorithm>
#include <cstring>

namespace testimages {

// Bitwise CRC-32 as PNG chunks need it. The value is inverted on entry and on exit, so passing an
// earlier result as crc continues that checksum over more data. The mask 0u - (crc & 1u) is all
// ones when the bit shifted out is 1 and zero otherwise, so the polynomial is folded in only then,
// with no lookup table.
uint32_t Crc32(const uint8_t* data, size_t length, uint32_t crc)
{
    crc = ~crc;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Most significant byte first, as PNG lengths, header fields and the Adler-32 trailer are stored:
// 0x0102 is written as 00 00 01 02.
void PutBig32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    PutBig32(out, static_cast<uint32_t>(data.size()));
    // The CRC is taken from here on, after the length, so it covers the four type bytes and the
    // data only.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

namespace {

// The signature, the header and one block of pixel data: depth 8, no
// interlace; colour 6 is RGBA, 0 grey.
std::vector<uint8_t> PngFile(uint32_t width, uint32_t height, uint8_t colour, const std::vector<uint8_t>& zlib)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, width);
    PutBig32(header, height);
    header.insert(header.end(), {8, colour, 0, 0, 0});
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace

std::vector<uint8_t> MakePng(int width, int height, const std::vector<Rgba>& pixels)
{
    std::vector<uint8_t> raw;
    // Each row is one filter byte followed by four bytes per pixel, so a 2 x 2 image gives 2 * (1
    // + 8) = 18 raw bytes. pixels must hold at least width * height entries.
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            const Rgba& p = pixels[y * width + x];
            raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
        }
    }
    std::vector<uint8_t> zlib = {0x78, 0x01};
    // A stored block holds at most 65535 bytes, so 70000 raw bytes become a block of 65535 and a
    // final block of 4465. The offset == 0 test makes an image with no bytes still get one empty
    // final block.
    for (size_t offset = 0; offset < raw.size() || offset == 0; offset += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - offset);
        const bool final = offset + n >= raw.size();
        // This header byte has bit 0 set on the last block and leaves the two type bits zero,
        // which marks a stored block. LEN and its ones' complement NLEN follow, low byte first.
        zlib.push_back(final ? 1 : 0);
        zlib.push_back(n & 0xFF);
        zlib.push_back(n >> 8);
        zlib.push_back(~n & 0xFF);
        zlib.push_back((~n >> 8) & 0xFF);
        zlib.insert(zlib.end(), raw.begin() + offset, raw.begin() + offset + n);
        if (final)
            break;
    }
    // Adler-32 of the uncompressed rows, which is the zlib trailer. a sums the bytes starting from
    // 1 and b sums the running a, both modulo 65521; b goes in the high half.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(zlib, (b << 16) | a);
    return PngFile(width, height, 6, zlib);
}

std::vector<uint8_t> MakeSolidPng(int width, int height, Rgba color)
{
    return MakePng(width, height, std::vector<Rgba>(width * height, color));
}

std::vector<uint8_t> MakeBmp(int width, int height, COLORREF color)
{
    // Rows are padded to a multiple of four bytes. Width 5 needs 15 bytes and gets a stride of 16,
    // and the extra byte is zeroed after each row.
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + stride * height;
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    std::vector<uint8_t> bmp(sizeof(file) + sizeof(info));
    memcpy(bmp.data(), &file, sizeof(file));
    memcpy(bmp.data() + sizeof(file), &info, sizeof(info));
    // Pixels are written blue, green, red. A positive height makes the rows bottom-up, which
    // changes nothing here because every row is the same.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bmp.insert(bmp.end(), {GetBValue(color), GetGValue(color), GetRValue(color)});
        bmp.resize(bmp.size() + stride - width * 3, 0);
    }
    return bmp;
}

std::wstring TempPath(const wchar_t* name)
{
    wchar_t dir[MAX_PATH];
    ::GetTempPathW(MAX_PATH, dir);
    // The process id keeps side-by-side test processes from sharing a file. GetTempPathW's
    // directory ends in a backslash, so the name follows it directly.
    return std::wstring(dir) + std::to_wstring(::GetCurrentProcessId()) + L"-" + name;
}

}  // namespace testimages

namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Deflate bits go least significant first; Huffman codes most significant first.
class BitWriter {
public:
    // Packs bits into bytes appended to out, filling each byte from bit 0 upward. Flush must
    // follow the last bit, or a partial byte is never written.
    explicit BitWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void Bits(DWORD value, int count)
    {
        for (int i = 0; i < count; ++i)
            Bit((value >> i) & 1);
    }
    // Huffman codes enter from their top bit, so the fixed literal code 0x30 of length 8 goes in
    // as 0, 0, 1, 1, 0, 0, 0, 0.
    void Code(DWORD code, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            Bit((code >> i) & 1);
    }
    // Pads a partial byte with zero bits and appends it. With no bits pending it appends nothing.
    void Flush()
    {
        if (m_used)
            m_out.push_back(static_cast<uint8_t>(m_byte));
        m_byte = 0;
        m_used = 0;
    }

private:
    void Bit(DWORD bit)
    {
        m_byte |= bit << m_used;
        if (++m_used == 8)
            Flush();
    }
    std::vector<uint8_t>& m_out;
    DWORD m_byte = 0;
    int m_used = 0;
};

}  // namespace

std::string MakePng(UINT width, UINT height, DWORD bgra)
{
    // bgra holds blue in the low byte, then green, red and alpha, so the default 0x80808080 gives
    // 128 in every channel.
    const testimages::Rgba colour = {static_cast<uint8_t>(bgra >> 16), static_cast<uint8_t>(bgra >> 8),
                                     static_cast<uint8_t>(bgra), static_cast<uint8_t>(bgra >> 24)};
    return Text(testimages::MakeSolidPng(static_cast<int>(width), static_cast<int>(height), colour));
}

std::string MakeBlankPng(UINT width, UINT height)
{
    // Every row is its filter byte and width grey pixels, all zero: one
    // literal zero, then copies of 258 bytes at distance 1, in one block of
    // the fixed codes.
    const unsigned long long total = static_cast<unsigned long long>(height) * (width + 1ull);
    std::vector<uint8_t> zlib = {0x78, 0x01};
    BitWriter bits(zlib);
    bits.Bits(1, 1);  // the last block
    // Bits(1, 2) writes the bits 1 and then 0. Read back least significant first, that is type 1,
    // the fixed codes.
    bits.Bits(1, 2);  // fixed codes
    const DWORD kLiteralZero = 0x30, kLength258 = 0xC5, kEndOfBlock = 0;
    unsigned long long left = total;
    // The first zero has to be a literal, so that each copy at distance 1 has a byte before it to
    // repeat. Width 999 and height 1 give 1000 bytes: one literal, three copies of 258 bytes and
    // 225 literals left over.
    bits.Code(kLiteralZero, 8);
    --left;
    for (; left >= 258; left -= 258) {
        bits.Code(kLength258, 8);
        bits.Code(0, 5);  // distance 1
    }
    for (; left > 0; --left)
        bits.Code(kLiteralZero, 8);
    // End of block is symbol 256, whose fixed code is seven zero bits.
    bits.Code(kEndOfBlock, 7);
    bits.Flush();
    // Every byte is zero, so Adler-32's a stays 1 and b grows by 1 per byte, ending at total
    // modulo 65521.
    testimages::PutBig32(zlib, (static_cast<uint32_t>(total % 65521u) << 16) | 1u);
    return Text(testimages::PngFile(width, height, 0, zlib));
}

VelBitmap SolidBitmap(int width, int height, COLORREF colour)
{
    // The screen DC only sets the bitmap's format. The brush, the memory DC and the screen DC are
    // released here, and only the filled bitmap is handed on to VelBitmap.
    HDC screen = ::GetDC(nullptr);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    HDC dc = ::CreateCompatibleDC(screen);
    // The old object is selected back before DeleteDC, so the bitmap is not left selected into a
    // deleted DC.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    HBRUSH brush = ::CreateSolidBrush(colour);
    const RECT all = {0, 0, width, height};
    ::FillRect(dc, &all, brush);
    ::DeleteObject(brush);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return VelBitmap(bitmap);
}
