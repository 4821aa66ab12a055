#pragma once
// The byte layout of icon and cursor streams, apart from the icon model: the 6-byte directory,
// its 16-byte entries, the writer, the resource-script text form and the search for icon
// streams inside animated-cursor files. TAdvancedIcon's file operations are built on these.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace glint {

class TStream;

struct TIconDirHeader {
    uint16_t reserved = 0;
    uint16_t type = 0; // 1 icon, 2 cursor
    uint16_t count = 0;
    bool IsValid() const { return reserved == 0 && (type == 1 || type == 2); }
};

// One 16-byte directory entry: the 12 entry bytes and the data offset, which counts from the
// directory's start.
struct TIconDirItem {
    std::array<uint8_t, 12> entry{};
    uint32_t offset = 0;
    uint32_t ByteCount() const;
};

// Reads the 6-byte header at the stream's position. False when it cannot be read; the caller
// checks IsValid().
bool ReadIconDirHeader(TStream& stream, TIconDirHeader& header);

// Reads the count entries that follow a directory header found at base (the stream stands just
// behind the header). Reading stops at an entry that cannot be read or whose offset points back
// into the directory (before the end of that entry) or at or past the end of the data; entries
// whose data is 40 bytes or less, or runs past the end, are left out.
std::vector<TIconDirItem> ReadIconDirItems(TStream& stream, int64_t base, uint16_t count);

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

// Writes bytes to a file through a temporary file that replaces the target only when complete.
void SaveBytesToFile(const QString& path, const QByteArray& bytes);

} // namespace glint
