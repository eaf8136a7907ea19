#pragma once
// Pictures the tests make themselves: PNG files written here byte by byte, a
// 24-bit BMP file, and a bitmap of one colour.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "VelBitmap.h"

namespace testimages {

struct Rgba {
    uint8_t r, g, b, a;
};

uint32_t Crc32(const uint8_t* data, size_t length, uint32_t crc = 0);
void PutBig32(std::vector<uint8_t>& out, uint32_t value);
// The length, the type, the data and the checksum of one PNG chunk.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data);
// 8-bit RGBA in stored deflate blocks; pixels: width * height, rows top first.
std::vector<uint8_t> MakePng(int width, int height, const std::vector<Rgba>& pixels);
std::vector<uint8_t> MakeSolidPng(int width, int height, Rgba color);
// A bottom-up 24-bit BMP file of one colour.
std::vector<uint8_t> MakeBmp(int width, int height, COLORREF color);
// A temporary file's path, per process: ctest runs the cases of one binary side by side.
std::wstring TempPath(const wchar_t* name);

}  // namespace testimages

// A PNG of the given size in one colour (blue, green, red, alpha from the low
// byte up).
std::string MakePng(UINT width, UINT height, DWORD bgra = 0x80808080);
// A PNG of 8-bit grey pixels, all black, in fixed-code deflate: a very large
// picture compresses to a small file.
std::string MakeBlankPng(UINT width, UINT height);
// A bitmap of one colour, compatible with the screen.
VelBitmap SolidBitmap(int width, int height, COLORREF colour);
