#pragma once
// The byte layout of icon and cursor streams, apart from the icon model: the 6-byte directory,
// its 16-byte entries, the writer, the resource-script text form and the search for icon
// streams inside animated-cursor files. TIcon's file operations are built on these.
#include "iconformats/iconimage.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace glint {

// A directory is valid when reserved is 0 and the type 1 (icon) or 2 (cursor).
inline bool IsValidIconDir(const TIconDirHeader& h) {
    return h.idReserved == 0 && (h.idType == 1 || h.idType == 2);
}

// One 16-byte directory entry: the 12 entry bytes and the data offset, which counts from the
// directory's start.
struct TIconDirItem {
    std::array<uint8_t, 12> entry{};
    uint32_t offset = 0;
    uint32_t ByteCount() const;
};

// Reads the 6-byte header at the stream's position. False when it cannot be read; the caller
// checks IsValidIconDir.
bool ReadIconDirHeader(TStream& stream, TIconDirHeader& header);

// Reads the count entries of a directory whose header starts at dirPos; data offsets count from
// base (for streams that hold only the icon both are 0). Reading stops at an entry that cannot be
// read or whose data would start inside the directory (before the end of that entry) or at or
// past the end of the stream; entries whose data is 40 bytes or less, or runs past the end, are
// left out.
std::vector<TIconDirItem> ReadIconDirItems(TStream& stream, int64_t dirPos, int64_t base,
                                           uint16_t count);
inline std::vector<TIconDirItem> ReadIconDirItems(TStream& stream, int64_t base, uint16_t count) {
    return ReadIconDirItems(stream, base, base, count);
}

// True when the stream holds the old single-image layout: 1 at offset 0 and a 40-byte bitmap
// header at offset 18 (offsets from base).
bool IsOldIconLayout(TStream& stream, int64_t base);

// Writes a directory of the given type and the images' data at the stream's position; offsets
// are counted from that position, so the result may sit inside a larger stream.
struct TIconStreamImage {
    std::array<uint8_t, 12> entry{};
    QByteArray data;
};
void WriteIconStream(TStream& stream, uint16_t type, const std::vector<TIconStreamImage>& images);

// The resource-script form: name line, braces, 16 bytes of the stream per quoted hex line.
QString ResourceScriptName(const QString& name, const QString& fallback);
QByteArray ResourceScriptText(const QString& name, const char* keyword, const QString& fallback,
                              const QByteArray& stream);

// Searches the bytes of an animated-cursor file for icon streams of its frames, as the frame
// reader of animated cursors does. For each stream found, load(position) reads it (offsets
// counted from position) and returns false to stop the search. False when the bytes are no
// animated cursor (no RIFF header, size beyond the file, no "ACON" form).
bool ScanAniIconStreams(const QByteArray& file, const std::function<bool(int64_t)>& load);

constexpr int64_t kMaxAniScanSize = 2000000;

// An animated-cursor file of 12 to kMaxAniScanSize bytes read whole and scanned as above:
// load(stream) reads the frame's icon stream at the stream's position. False only when the file
// cannot be read so.
bool ScanAniFile(const QString& path, const std::function<bool(TStream&)>& load);

} // namespace glint
