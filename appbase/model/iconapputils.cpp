/*
 * Keeps window placements in an ini file, reads brush shapes from their container file and draws
 * them, and tells whether a path may be written as a cursor library. Shape bytes pass from
 * ReadShapeContainer, which splits the file into entries, through ReadShapeFile, which picks out
 * the square ones, to LoadBrushShapes, which accepts only brush files. A shape is a bare square of
 * coverage bytes, so its side is worked out from its length each time it is needed.
 */
#include "appbase/model/iconapputils.h"

#include "foundation/filesystem.h"
#include "foundation/binarystreams.h"
#include "graphics/bitmapops_composite.h"
#include "iconformats/filekinds.h"
#include "platform/inifile.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace glint {

// Starts from the current geometry and replaces only what the ini file holds in usable form, so a
// missing or too small value leaves that part as it was.
TWindowPlacement ReadWindowPlacement(const TCustomIniFile& ini, const QString& section,
                                     bool defaultSaveWinSize, const QRect& current,
                                     const QSize& screen)
{
    TWindowPlacement p;
    p.SaveWinSize = ini.ReadBool(section, QStringLiteral("SaveWinSize"), defaultSaveWinSize);
    p.Geometry = current;
    if (!p.SaveWinSize)
        return p;
    const int h = ini.ReadInteger(section, QStringLiteral("WinHeight"), 0);
    // A height of -1 is the mark WriteWindowPlacement leaves for a maximized window; the other
    // values are not read, as they may date from an earlier save.
    if (h == -1) {
        p.Maximized = true;
        return p;
    }
    const int w = ini.ReadInteger(section, QStringLiteral("WinWidth"), 0);
    const int l = ini.ReadInteger(section, QStringLiteral("WinLeft"), kPlacementMissing);
    const int t = ini.ReadInteger(section, QStringLiteral("WinTop"), kPlacementMissing);
    if (h > 99)
        p.Geometry.setHeight(std::min(h, screen.height()));
    if (w > 99)
        p.Geometry.setWidth(std::min(w, screen.width()));
    // Taken after the size is settled, because the position limits below depend on the final size.
    const int width = p.Geometry.width();
    const int height = p.Geometry.height();
    if (l != kPlacementMissing) {
        // Keeps at least a quarter of the width on screen: a window 800 wide on a 1920 screen may
        // have its left edge from -600 to 1720.
        const int left = std::max(std::min(l, screen.width() - width / 4), (-3 * width) / 4);
        p.Geometry.moveLeft(left);
        p.Positioned = true;
    }
    if (t != kPlacementMissing) {
        // The top may go no higher than -5, which keeps the upper edge of the window within reach;
        // downwards a quarter of the height stays visible.
        const int top = std::max(std::min(t, screen.height() - height / 4), -5);
        p.Geometry.moveTop(top);
        p.Positioned = true;
    }
    return p;
}

void WriteWindowPlacement(TCustomIniFile& ini, const QString& section, bool saveWinSize,
                          bool maximized, const QRect& geometry)
{
    ini.WriteBool(section, QStringLiteral("SaveWinSize"), saveWinSize);
    if (!saveWinSize)
        return;
    if (maximized) {
        ini.WriteInteger(section, QStringLiteral("WinHeight"), -1);
        return;
    }
    ini.WriteInteger(section, QStringLiteral("WinHeight"), geometry.height());
    ini.WriteInteger(section, QStringLiteral("WinWidth"), geometry.width());
    ini.WriteInteger(section, QStringLiteral("WinLeft"), geometry.left());
    ini.WriteInteger(section, QStringLiteral("WinTop"), geometry.top());
}

namespace {

// A brush file larger than this is no brush file: nobody draws with megapixel brushes.
constexpr qint64 kMaxShapeFile = 16 * 1024 * 1024;

// Assembles the value from its bytes, lowest first, so the result does not depend on the machine's
// byte order.
uint32_t ReadU32(TStream& stream)
{
    uint8_t b[4];
    stream.ReadBuffer(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

} // namespace

int BrushShapeSide(const TBrushShape& shape)
{
    const qsizetype size = shape.size();
    if (size <= 0)
        return 0;
    // Rounds the root to the nearest whole number, then checks it by squaring: 256 bytes give 16,
    // while 250 also round to 16 but fail the check and give 0.
    qsizetype side = qsizetype(std::sqrt(double(size)) + 0.5);
    return side * side == size ? int(side) : 0;
}

// The layout is "SHPS", the kind as a compact string, a 32-bit count, then for each entry a 32-bit
// size and its bytes. On Damaged, entries holds those read whole before the break.
TShapeRead ReadShapeContainer(const QByteArray& file, QString& kind, int32_t& count,
                              std::vector<QByteArray>& entries)
{
    kind.clear();
    count = 0;
    entries.clear();
    if (file.size() <= 9)
        return TShapeRead::NoShapeFile;
    TSpanStream stream(file);
    char magic[4];
    try {
        stream.ReadBuffer(magic, 4);
        if (std::memcmp(magic, "SHPS", 4) != 0)
            return TShapeRead::NoShapeFile;
        kind = ReadCompactString(stream);
    } catch (const Exception&) {
        return TShapeRead::NoShapeFile;
    }
    auto left = [&] { return stream.Size() - stream.Position(); };
    if (left() < 4)
        return TShapeRead::Damaged;
    count = int32_t(ReadU32(stream));
    if (count < 0)
        return TShapeRead::Damaged;
    // Nothing is reserved from count, so a huge count in a short file ends at the first missing
    // size instead of claiming memory.
    for (int32_t i = 0; i < count; ++i) {
        if (left() < 4)
            return TShapeRead::Damaged;
        const int32_t size = int32_t(ReadU32(stream));
        // Checked before the array is made, so an entry never takes more memory than the file has
        // bytes left.
        if (size < 0 || size > left())
            return TShapeRead::Damaged;
        QByteArray entry(qsizetype(size), Qt::Uninitialized);
        if (size > 0)
            stream.ReadBuffer(entry.data(), size);
        entries.push_back(std::move(entry));
    }
    return TShapeRead::Complete;
}

bool ReadShapeFile(const QByteArray& file, TShapeFileInfo& info, std::vector<TBrushShape>* shapes)
{
    info = TShapeFileInfo();
    int32_t count = 0;
    std::vector<QByteArray> entries;
    const TShapeRead read = ReadShapeContainer(file, info.Kind, count, entries);
    if (read == TShapeRead::NoShapeFile)
        return false;
    // The cast restores the 32 bits as stored, even where the count was refused as negative.
    info.DeclaredCount = uint32_t(count);
    info.Truncated = read == TShapeRead::Damaged; // a cut or lying file: keep the shapes read whole
    for (QByteArray& entry : entries) {
        // Side and size are taken before the entry is moved out below. An entry that is not square
        // is listed with side 0 but adds no shape, so indexes into Entries and shapes can differ.
        const int side = BrushShapeSide(entry);
        info.Entries.push_back({uint32_t(entry.size()), side});
        if (side > 0 && shapes)
            shapes->push_back(std::move(entry));
    }
    return true;
}

void LoadBrushShapes(const QByteArray& file, std::vector<TBrushShape>& list)
{
    TShapeFileInfo info;
    std::vector<TBrushShape> shapes;
    // The caller's list is replaced only by a file of the right kind; a damaged one still replaces
    // it with the shapes read whole, which may be none.
    if (!ReadShapeFile(file, info, &shapes) || info.Kind != QLatin1String("BRUSH"))
        return;
    list = std::move(shapes);
}

void LoadBrushShapes(const QString& path, std::vector<TBrushShape>& list)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxShapeFile)
        return;
    LoadBrushShapes(f.readAll(), list);
}

// The colour has red in its low byte and alpha in its top byte, while the rows are written blue
// first. Each shape byte scales the alpha: 128 under alpha 128 gives 128 * 128 / 255 = 64. A shape
// that is not square leaves an empty bitmap.
void RenderBrushShape(const TBrushShape& shape, TBitmap& bitmap, uint32_t color)
{
    const int side = BrushShapeSide(shape);
    bitmap.SetSize(0, 0);
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(side, side);
    const uint8_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    const unsigned alpha = color >> 24;
    const auto* src = reinterpret_cast<const uint8_t*>(shape.constData());
    for (int y = 0; y < side; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < side; ++x) {
            row[4 * x] = b;
            row[4 * x + 1] = g;
            row[4 * x + 2] = r;
            row[4 * x + 3] = uint8_t(src[y * side + x] * alpha / 255);
        }
    }
}

void DrawBrushShape(TBitmap& bitmap, const TBrushShape& shape)
{
    const int s = BrushShapeSide(shape);
    if (s == 0)
        return;
    TBitmap temp;
    RenderBrushShape(shape, temp, 0xFF000000u);
    const int w = bitmap.Width(), h = bitmap.Height();
    if (h >= s) {
        DrawBitmap32RectOver(temp, bitmap, TRect{0, 0, s, s}, (w - s) / 2, (h - s) / 2);
    } else {
        // The shape is taller than the bitmap, so its middle part is drawn: side 20 on a 16 x 16
        // bitmap starts at 2, 2 in the shape.
        const int x0 = (s - w) / 2, y0 = (s - h) / 2;
        DrawBitmap32RectOver(temp, bitmap, TRect{x0, y0, x0 + w, y0 + h}, 0, 0);
    }
}

bool IsWritableCursorLibrary(const QString& path)
{
    // Less than 5 bytes is accepted without looking at the contents.
    if (GetFileLength(path) < 5)
        return true;
    TFileKind kind;
    int sub = 0;
    DetectFileKind(path, kind, sub);
    if (kind == fkModule && sub == 2)
        return false;
    bool is64 = false;
    // A file with icon groups is refused; a count of zero or below lets the path be written.
    return CountModuleIconGroups(path, is64) <= 0;
}

} // namespace glint
