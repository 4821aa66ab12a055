#pragma once
// Bitmap and colour routines: the pixel model (format tables, row sizes, raw pixel access, new
// bitmaps and the mono template), fills and background patterns, colour values, and pixel
// blending. Free functions over TBitmap; routines that make a bitmap return it to the caller.
//
// Colour value: red in byte 0, green 1, blue 2 (TColor). Pixel value: a 32-bit pixel, blue in
// byte 0, green 1, red 2, alpha 3 (straight).
#include "foundation/geometrytypes.h"
#include "platform/colors.h"
#include "platform/dib.h"
#include "platform/bitmap.h"
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

namespace glint {

// ---- Special colour codes ----
inline constexpr TColor ColorNone = 0x1FFFFFFF;        // no colour: nothing is filled
inline constexpr TColor ColorDefault = 0x20000000;
inline constexpr TColor ColorTransparent = 0x20000001; // mask white, image black
inline constexpr TColor ColorInverted = 0x20000002;    // mask white, image white
inline constexpr uint32_t InvertedPixel32 = 0x00FFFFFF;

// ---- Pixel formats ----
inline constexpr std::array<int, 9> PixelFormatBitsTable = {0, 1, 4, 8, 16, 16, 24, 32, 0};
inline constexpr std::array<int, 9> PixelFormatColorsTable = {0, 2, 16, 256, 32768, 65536, 16777216, 16777216, 0};
// The nine names followed by the nine short names.
inline constexpr std::array<const char*, 18> PixelFormatNames = {
    "Device", "2 colors", "16 colors", "256 colors", "High Color (15 bpp)", "High Color (16 bpp)",
    "True Color (24 bpp)", "True Color (32 bpp)", "Custom",
    "Dev", "2", "16", "256", "15b", "65k", "16M", "32b", "Custom"};

int PixelFormatBits(TPixelFormat format);
int PixelFormatColors(TPixelFormat format);
QString PixelFormatName(TPixelFormat format);
QString PixelFormatShortName(TPixelFormat format);
// 1, 4, 8, 15, 16, 24, 32 to their formats; anything else pfDevice.
TPixelFormat BitsToPixelFormat(int bits);

// ---- Row and header sizes ----
// Bytes of a row of w pixels of b bits padded to a bits (a power of two).
int CalcRowBytes(int width, int bits, int alignBits);
int CalcDibRowBytes(int width, int bits);
// The stored row size of the bitmap (device bitmaps count their 32 stored bits).
int GetBitmapRowBytes(const TBitmap& bitmap);
// Header plus colour table (or the three bit masks) of an information header.
int GetDibHeaderSize(const TBitmapInfoHeader& header);

// ---- Raw pixel access (y from the top) ----
uint32_t GetPixel32(const TBitmap& bitmap, int x, int y);          // 0 outside
uint32_t GetPixel32AsColor(const TBitmap& bitmap, int x, int y);   // red in byte 0, alpha kept; 0 outside
void SetPixel32(TBitmap& bitmap, int x, int y, uint32_t value);    // a point outside is ignored
int GetNibble(const uint8_t* row, int index);
void SetNibble(uint8_t* row, int index, int value);
// topRow is ScanLine(0) of a 24-bit image of the given width; rows lie below it in memory order.
TColor GetPixel24At(const uint8_t* topRow, int width, int x, int y);
void SetPixel24At(uint8_t* topRow, int width, int x, int y, TColor color);

// ---- New bitmaps ----
// A 1 x 1 1-bit bitmap file, palette black and white, its pixel white.
extern const std::array<uint8_t, 66> MonoBitmapTemplate;
void MakeMonoBitmap(TBitmap* bitmap);
std::unique_ptr<TBitmap> NewMonoBitmap();
void SetupBitmap(TBitmap& bitmap, int width, int height, TPixelFormat format);
// fill is a colour value, for pf32bit a raw pixel value; ColorNone fills nothing.
std::unique_ptr<TBitmap> NewBitmap(TPixelFormat format, int width, int height, TColor fill);
std::unique_ptr<TBitmap> NewBitmap32(int width, int height);
std::unique_ptr<TBitmap> CloneBitmap(const TBitmap& bitmap);

// ---- Fills and background patterns ----
enum TBgPattern : int {
    bgSolid = 0,
    bgChess = 1,
    bgSmallChess = 2,
    bgHatchUp = 3,
    bgHatchDown = 4,
    bgThickHatchUp = 5,
    bgThickHatchDown = 6,
    bgChessSwapped = 10
};
// The names of codes 0 to 6 as the pattern list shows them.
inline constexpr std::array<const char*, 7> BgPatternNames = {
    "Solid", "Chess", "Small chess", "Hatch Up", "Hatch Down", "Thick Hatch Up", "Thick Hatch Down"};

void FillBitmapRect(TBitmap& bitmap, TColor color, const TRect& rect);
void FillBitmap(TBitmap& bitmap, TColor color);
void ResizeBitmapFilled(TBitmap& bitmap, int width, int height, TColor color);
void SetupBitmapFilled(TBitmap& bitmap, int width, int height, TPixelFormat format, TColor color);
void FillRect32(TBitmap& bitmap, uint32_t value, const TRect& rect);
void FillBitmap32(TBitmap& bitmap, uint32_t value);
void SetupBitmap32Filled(TBitmap& bitmap, int width, int height, uint32_t value);
void MakeDotPattern(TBitmap& bitmap, int width, int height, TColor color, TColor background);
// Checkerboard; cell (x, y) is floor((x - x0) / cell), floor((y - y0) / cell). 24- and 32-bit only
// (others raise "not ready bmpFillChessEx").
void bmpFillChessEx(TBitmap& bitmap, int cell, TColor c1, TColor c2, const TRect& rect, int x0, int y0);
void FillHatchRect(TBitmap& bitmap, bool falling, int stripe, TColor even, TColor odd, const TRect& rect);
void FillPatternRect(TBitmap& bitmap, const TRect& rect, int pattern, TColor c1, TColor c2, int x0, int y0);

// ---- Colour values ----
int ClampByte(int value);
uint32_t SwapRedBlue(uint32_t value);
uint32_t SwapRedBlueKeepAlpha(uint32_t value);
void SwapRedBlueArray(uint32_t* values, int count);
void SwapRedBlue3(uint8_t* bytes);
uint32_t StripAlpha(uint32_t value);
uint32_t CombineAlphaRGB(uint32_t alphaFrom, uint32_t rgbFrom);
void ColorToBytes(uint32_t value, uint8_t* bytes);
void ColorToBytesReversed(uint32_t value, uint8_t* bytes);
uint32_t ColorToPixel(TColor color);
uint32_t ColorToOpaquePixel(TColor color);

// Colour texts: "#RRGGBB", "$BBGGRR", decimal, "0x...", colour names with or without "cl",
// "default". Raises EConvertError for anything else.
TColor StrToColorEx(const QString& text);

// CMYK value: cyan byte 0, magenta 1, yellow 2, black 3.
void CMYKToRGBBytes(uint32_t cmyk, uint8_t* rgb);
uint32_t RGBToCMYK(TColor color);
uint32_t ColorToCMYK(TColor color);
void RGBToHSL(double& hue, double& saturation, double& lightness, TColor color);
void ColorToHSL(TColor color, double& hue, double& saturation, double& lightness);
void HSLToRGB(uint8_t* rgb, double hue, double saturation, double lightness);
double HueToRGB(double t, double q, double p);
void MaxMin3(int a, int b, int c, int& maximum, int& minimum);
void ColorToHSV99(int& hue, int& saturation, int& value, TColor color);

// PNG header peek over bytes in memory; every read stays inside [data, data + length).
uint32_t ReadBigEndian32(const uint8_t* p);
// Offset of the header chunk (its length field), or -1.
int64_t FindPngHeaderChunk(const uint8_t* data, int64_t length);
uint32_t GetPngWidth(const uint8_t* data, int64_t length);
uint32_t GetPngHeight(const uint8_t* data, int64_t length);
int GetPngBitsPerPixel(const uint8_t* data, int64_t length);

// ---- Pixel blending ----
uint32_t BlendPixelOver(uint32_t source, uint32_t target);
uint32_t BlendPixelOverKeepAlpha(uint32_t source, uint32_t target);
uint32_t BlendColorOverRGB(uint32_t colorWithAlpha, uint32_t value);
uint32_t BlendRGBOver(uint32_t valueWithAlpha, uint32_t value);
uint32_t BlendPixelOnColor(uint32_t pixel, TColor color);
// n pixels at a time: out[i] = BlendRGBOver(source[i], under[i]) | 0xFF000000; out may be under.
void BlendRowRGBOver(const uint32_t* source, const uint32_t* under, uint32_t* out, int n);
TColor GetContrastColor(TColor color);
TColor AverageColors(TColor c1, TColor c2);

} // namespace glint
