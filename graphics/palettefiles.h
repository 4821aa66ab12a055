#pragma once
// Palette files: Adobe colour tables (ACT), RIFF palettes, JASC-PAL texts, resource scripts of
// colour bytes and source-code arrays, read and written; and the swatch pictures of a palette.
// Colour lists hold colour values (red in byte 0) and may hold more than 256 colours.
// Reading a palette out of pictures and choosing a reader by the file's kind live with the
// picture classes (iconformats/palettesources.h).
#include "foundation/valuelists.h"
#include "platform/bitmap.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace glint {

// Palette files larger than this are refused ("Invalid File, %s"), so a damaged or foreign file
// cannot make a list of millions of colours.
inline constexpr int64_t MaxPaletteFileSize = int64_t(4) << 20;

// ---- readers (each raises the file's open error, or "Invalid File, %s") ----
// ACT rules over a block of bytes: n = size div 3; a 772-byte block ending FF FF takes the
// big-endian count at 768 (at most 256), one with another trailer 256 colours.
void ReadActBytes(const QByteArray& bytes, TListLongint& list);
void ReadActPalette(const QString& path, TListLongint& list);
void ReadRiffPalette(const QString& path, TListLongint& list);
// False (nothing read) when the file is not a JASC-PAL text. Appends to the list; values are
// taken modulo 256. A bad count raises EConvertError, missing colour lines EListError.
bool ReadJascPalette(const QString& path, TListLongint& list);
// The colour bytes between "{" and "}" of a resource script, read by the ACT rules.
void ReadRcPalette(const QString& path, TListLongint& list);

// ---- writers (through a temporary file beside the target) ----
// At most 256 colours; fewer are padded to 768 bytes and followed by 00 n FF FF.
void SaveActPalette(const QString& path, const TListLongint& list);
void SaveRiffPalette(const QString& path, const TListLongint& list);
void SaveRcPalette(const QString& path, const TListLongint& list);
void SaveSourceArrayPalette(const QString& path, const TListLongint& list);
// The texts the two text writers save (lines without their CR LF ends).
QStringList RcPaletteLines(const QString& path, const TListLongint& list);
QStringList SourceArrayPaletteLines(const QString& path, const TListLongint& list);
// The file name without folder and extension, upper case, only 0-9, A-Z and "_".
QString PaletteResourceName(const QString& path);

// ---- swatch pictures ----
// An 8-bit picture 192 wide, 12 x 12 swatches 16 a row (at most 16 rows); its 256-entry palette
// is the list's colours, the rest repeating the first. The list holds at least one colour.
void PaletteToSwatchBitmap(const TListLongint& list, TBitmap& bitmap);
// Framed swatches, 8 a row, for a preview of width x height; a 24-bit picture, white, with the
// empty cells of the last row hatched.
void PaletteSwatchPicture(const TListLongint& list, TBitmap& bitmap, int width, int height);

} // namespace glint
