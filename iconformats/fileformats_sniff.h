#pragma once
// How each built-in format is told by its first bytes; the entries of fileformats.cpp hold them.
#include "iconformats/filekinds.h"

#include <cstdint>

namespace glint {

class TStream;

namespace sniff {

// Icon and cursor files, and what shares their zero-word head: 32-bit resource files and Mac
// resource forks.
bool IconHead(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub);
bool Module(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub);
// RIFF files: animated cursors and palettes.
bool Riff(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub);
// JPEG files; CMYK ones are a kind of their own.
bool Jpeg(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub);
bool Gif(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub);
bool Bmp(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub);
bool Png(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub);
bool Psd(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub);
bool IconCollection(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub);
bool Project(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub);
bool MacIcon(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub);
bool Pcx(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub);
bool Zip(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub);
bool Rar(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub);
bool Tiff(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub);
bool Res16(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub);
// No signature: a header whose fields all hold values TGA allows.
bool Tga(TStream& f, const uint8_t* head, int64_t size, TFileKind& kind, int& sub);

} // namespace sniff

} // namespace glint
