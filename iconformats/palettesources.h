#pragma once
// Palettes out of files of every kind: palette files by extension and content, and the palettes
// of icons, cursors, animated cursors, GIF and PNG pictures; palettes by name with the standard
// 256 colours as the fall-back; the open-palette dialog's preview; swatch pictures saved as BMP,
// PNG and GIF. The palette file formats themselves are in graphics/palettefiles.h.
#include "graphics/palettefiles.h"
#include "iconformats/filekinds.h"

namespace glint {

// By the file's extension, size and kind: "rc" scripts, "act" tables (a size that is a multiple
// of 3 or 772), BMP pictures, RIFF palettes, "pal" as JASC-PAL, and unknown kinds starting with
// "RIFF". False when no reader takes the file; readers' errors pass on.
bool LoadPaletteFile(const QString& path, TListLongint& list);
// Icons, cursors, animated cursors, GIF and PNG pictures by ReadImagePalette, other files by
// LoadPaletteFile. True when the list holds colours.
bool LoadPaletteFromFile(const QString& path, TListLongint& list);
// The palette of a picture: the global colour map of a GIF (else its first frame's map), the held
// palette of a PNG, else of the best 8-bit image of an icon
// or animated cursor, else the colours the image uses (up to 256). An icon without images
// leaves the list empty.
void ReadImagePalette(const QString& path, TFileKind kind, TListLongint& list);
// A built-in palette by name, else a palette file (a relative name counts from the program's
// folder), else the standard 256 colours. Reading errors fall back too.
void LoadPalette(const QString& name, TListLongint& list);
void SetBitmapPaletteByName(TBitmap& bitmap, const QString& name);
// 0 when the file is no palette file or cannot be read.
int GetPaletteFileColorCount(const QString& path);
bool LoadBitmapPaletteFile(TBitmap& bitmap, const QString& path);
// A new bitmap; an 8-bit one takes the palette of the file when it exists.
std::unique_ptr<TBitmap> NewBitmapWithPaletteFile(TPixelFormat format, const QString& path, int width, int height,
                                                  TColor fill);
// Swatches of the file's palette at 152 x 194; an unreadable file empties the picture and gives
// the count 0.
void PreviewPaletteFile(const QString& path, TFileKind kind, TBitmap& picture, int& count);
void SavePaletteAsBmp(const QString& path, const TListLongint& list);
void SavePaletteAsPng(const QString& path, const TListLongint& list);
// The swatch picture as a GIF whose global map holds the swatch palette's 256 entries.
void SavePaletteAsGif(const QString& path, const TListLongint& list);

} // namespace glint
