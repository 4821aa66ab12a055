/*
 * Reads and writes colour lists in several palette file formats and paints them as swatch
 * pictures. The readers load the whole file through ReadPaletteBytes, which applies the size
 * limit, and the resource script reader hands its collected bytes to the same ACT rules as the
 * binary reader. The writers build the complete content in memory and pass it to SaveBytesToFile.
 * List entries carry red in the lowest byte; a fourth byte can come in from RIFF files and is
 * masked off before drawing.
 */
#include "graphics/palettefiles.h"
#include "foundation/strings.h"
#include "graphics/bitmapops.h"
#include "platform/codepage.h"
#include "platform/colormatch.h"
#include "platform/endian.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace glint {

namespace {

[[noreturn]] void InvalidFile(const QString& path) { throw Exception(QStringLiteral("Invalid File, %1").arg(path)); }

QByteArray ReadPaletteBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    // Checked before reading, so an oversized file is never loaded into memory.
    if (file.size() > MaxPaletteFileSize) InvalidFile(path);
    return file.readAll();
}

// Splitting at LF and then dropping one CR accepts both LF and CR LF line ends.
QStringList ReadPaletteLines(const QString& path) {
    QStringList lines = FromCp1252(ReadPaletteBytes(path)).split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r')) line.chop(1);
    // A last line end does not start another line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

TColor ListColor(const TListLongint& list, int i) { return TColor(list.GetItem(i)); }

// Channel 0 is red, 1 green, 2 blue: for 0x112233 they are 0x33, 0x22 and 0x11.
int Channel(TColor c, int i) { return int(c >> (8 * i) & 0xFF); }

void SaveLines(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) bytes += ToCp1252(line) + "\r\n";
    SaveBytesToFile(path, bytes);
}

void SunkenFrame(TBitmap& bitmap, const TRect& r) {
    // Right and Bottom are exclusive. An empty rectangle, as a zero swatch size gives, draws
    // nothing.
    if (r.Right - r.Left < 1 || r.Bottom - r.Top < 1) return;
    const TColor shadow = ColorToRGB(clBtnShadow), light = ColorToRGB(clBtnHighlight);
    const int right = r.Right - 1, bottom = r.Bottom - 1;
    // Top and left edges in the shadow colour, bottom and right in the highlight colour; the
    // top-right corner belongs to the right edge, the bottom-left one to the left edge.
    FillBitmapRect(bitmap, shadow, TRect{r.Left, r.Top, std::max(r.Left + 1, right), r.Top + 1});
    FillBitmapRect(bitmap, shadow, TRect{r.Left, r.Top, r.Left + 1, r.Bottom});
    FillBitmapRect(bitmap, light, TRect{right, r.Top, right + 1, r.Bottom});
    FillBitmapRect(bitmap, light, TRect{r.Left + 1, bottom, r.Right, r.Bottom});
}

} // namespace

// ---- readers ----

void ReadActBytes(const QByteArray& bytes, TListLongint& list) {
    // A 772-byte block would divide to 257 colours, counting its trailer as one, which is why that
    // size is handled apart. A trailer of 00 10 FF FF gives 16 colours. An empty block empties the
    // list.
    int n = int(bytes.size() / 3);
    if (bytes.size() == 772) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
        n = p[770] == 0xFF && p[771] == 0xFF ? std::min(256, p[768] << 8 | p[769]) : 256;
    }
    list.SetCount(n);
    for (int i = 0; i < n; ++i) {
        const auto* c = reinterpret_cast<const uint8_t*>(bytes.constData()) + 3 * i;
        list.SetItem(i, int32_t(c[0] | c[1] << 8 | c[2] << 16));
    }
}

void ReadActPalette(const QString& path, TListLongint& list) { ReadActBytes(ReadPaletteBytes(path), list); }

void ReadRiffPalette(const QString& path, TListLongint& list) {
    const QByteArray bytes = ReadPaletteBytes(path);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    const int64_t size = bytes.size();
    // The size test comes first because GetU32LE reads bytes 4 to 7. The stored size leaves out
    // the 8-byte header, so in a complete file it is below the file size.
    if (size < 8 || !bytes.startsWith("RIFF") || int64_t(GetU32LE(p + 4)) >= size) InvalidFile(path);
    int64_t at = -1;
    // Searches byte by byte for the form type and chunk name together, ignoring case; at then
    // points just past them, at the chunk size. The bound leaves at least one byte after the name.
    for (int64_t o = 8; o + 9 <= size; ++o)
        if (bytes.mid(o, 8).toLower() == "pal data") {
            at = o + 8;
            break;
        }
    if (at < 0) InvalidFile(path);
    // Chunk size, then version (low word) and count (high word); missing bytes read as 0.
    auto byteAt = [&](int64_t i) { return i < size ? uint32_t(p[i]) : 0u; };
    // Counted from at: chunk size at 0, version at 4, count at 6, entries from 8. The 16-bit count
    // limits the list to 65535 entries even if the file is damaged.
    const int n = int(byteAt(at + 6) | byteAt(at + 7) << 8);
    list.SetCount(n);
    const int64_t first = at + 8;
    for (int i = 0; i < n; ++i) {
        const int64_t o = first + 4 * int64_t(i);
        list.SetItem(i, int32_t(byteAt(o) | byteAt(o + 1) << 8 | byteAt(o + 2) << 16 | byteAt(o + 3) << 24));
    }
}

bool ReadJascPalette(const QString& path, TListLongint& list) {
    const QStringList lines = ReadPaletteLines(path);
    // Signature, version and count take three lines, so a usable file has at least four. The
    // version line is not checked.
    if (lines.size() <= 3 || lines[0].trimmed().toLower() != QLatin1String("jasc-pal")) return false;
    int n = 0;
    if (!ValInt(lines[2].trimmed(), n))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(lines[2].trimmed()));
    for (int i = 0; i < n; ++i) {
        const int line = i + 3;
        if (line >= lines.size()) ListIndexError(line);
        // The added 0 supplies the fourth number of a rectangle; the first three carry red, green
        // and blue.
        const QRect v = TextToRect(lines[line].trimmed() + QStringLiteral(" 0"));
        // The second remainder brings negative values into range: -1 becomes 255, 300 becomes 44.
        auto mod = [](int x) { return ((x % 256) + 256) % 256; };
        list.Add(int32_t(mod(v.left()) | mod(v.top()) << 8 | mod(v.right()) << 16));
    }
    return list.Count() > 0;
}

// Bytes are gathered over all the quoted lines before being cut into colours, because a colour may
// straddle two lines: with 16 bytes a line, the sixth colour takes one byte from the first line
// and two from the next.
void ReadRcPalette(const QString& path, TListLongint& list) {
    QByteArray bytes;
    bool data = false;
    for (const QString& raw : ReadPaletteLines(path)) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        if (line == QLatin1String("}")) break;
        if (line.startsWith(u'{')) {
            data = true;
            continue;
        }
        // Text before the opening brace, such as the resource name, and lines not starting with a
        // quote are skipped.
        if (!data || !line.startsWith(u'\'')) continue;
        QString hex;
        for (QChar c : line.toUpper())
            if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) hex += c;
        uint8_t buffer[256];
        // At most 255 bytes are taken from one line, which keeps the result inside the buffer.
        const int got = HexToBytes(hex.left(512), buffer, 255);
        bytes.append(reinterpret_cast<const char*>(buffer), got);
    }
    ReadActBytes(bytes, list);
}

// ---- writers ----

void SaveActPalette(const QString& path, const TListLongint& list) {
    const int n = std::min(list.Count(), 256);
    QByteArray bytes(768, '\0');
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) bytes[3 * i + k] = char(Channel(ListColor(list, i), k));
    // A full table is saved as 768 bytes without a trailer. Otherwise the count follows, high byte
    // first, then FF FF, giving the 772 bytes from which ReadActBytes recovers the count.
    if (n != 256) {
        const char trailer[4] = {char(n >> 8), char(n & 0xFF), char(0xFF), char(0xFF)};
        bytes.append(trailer, 4);
    }
    SaveBytesToFile(path, bytes);
}

void SaveRiffPalette(const QString& path, const TListLongint& list) {
    // The count field has 16 bits; further colours are dropped.
    const int n = std::min(list.Count(), 65535);
    TMemoryStream s;
    s.WriteBytes("RIFF");
    // Placeholder for the RIFF size, filled in once the end is known.
    s.WriteU32LE(0);
    s.WriteBytes("PAL data");
    // The chunk holds two 16-bit words and n entries of 4 bytes: for 2 colours 12 bytes, in a file
    // of 32 whose RIFF size is 24.
    s.WriteU32LE(uint32_t(4 * n + 4));
    s.WriteU16LE(0x0300);
    s.WriteU16LE(uint16_t(n));
    for (int i = 0; i < n; ++i) s.WriteU32LE(uint32_t(list.GetItem(i)));
    const int64_t end = s.Position();
    s.SetPosition(4);
    s.WriteU32LE(uint32_t(end - 8));
    SaveBytesToFile(path, s.Bytes());
}

QString PaletteResourceName(const QString& path) {
    // Only the last extension goes: "my.pal.act" leaves "MY.PAL", and the filter then makes it
    // "MYPAL". The result can be empty, so callers supply a name of their own.
    const QString base = QFileInfo(path).completeBaseName().toUpper();
    QString name;
    for (QChar c : base)
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || c == u'_') name += c;
    return name;
}

QStringList RcPaletteLines(const QString& path, const TListLongint& list) {
    QString name = PaletteResourceName(path);
    // The name must start with a letter: an empty one becomes ACT1, and "16COLORS" becomes
    // "ACT16COLORS".
    if (name.isEmpty()) name = QStringLiteral("ACT1");
    else if (name[0].isDigit() || name[0] == u'_') name.prepend(QStringLiteral("ACT"));
    QStringList lines = {name + QStringLiteral(" RCDATA"), QStringLiteral("{")};
    QStringList pairs;
    for (int i = 0; i < list.Count(); ++i)
        for (int k = 0; k < 3; ++k) {
            pairs += QStringLiteral("%1").arg(Channel(ListColor(list, i), k), 2, 16, QLatin1Char('0')).toUpper();
            // 16 bytes a line, regardless of colour boundaries. The total is a multiple of 3 and
            // so never 772, which keeps ReadRcPalette from taking the data for a block with a
            // trailer.
            if (pairs.size() == 16) {
                lines += u'\'' + pairs.join(u' ') + u'\'';
                pairs.clear();
            }
        }
    if (!pairs.isEmpty()) lines += u'\'' + pairs.join(u' ') + u'\'';
    lines += QStringLiteral("}");
    return lines;
}

QStringList SourceArrayPaletteLines(const QString& path, const TListLongint& list) {
    QString name = PaletteResourceName(path);
    // A leading digit is fine here, since the name is put after "PalRGB_".
    if (name.isEmpty()) name = QStringLiteral("1");
    const int n = list.Count();
    QStringList lines = {QStringLiteral(" PalRGB_%1:array [0..%2] of TRGB=(").arg(name).arg(n - 1)};
    auto hex = [](int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); };
    for (int i = 0; i < n; ++i) {
        const TColor c = ListColor(list, i);
        QString line = QStringLiteral("  (R:$%1;G:$%2;B:$%3)").arg(hex(Channel(c, 0)), hex(Channel(c, 1)), hex(Channel(c, 2)));
        // The comma goes before the optional colour name, which stands in braces as a comment.
        if (i < n - 1) line += u',';
        QString ident;
        if (ColorToIdent(c, ident)) line += QStringLiteral(" {%1}").arg(ident);
        lines += line;
    }
    lines += QStringLiteral("  );");
    return lines;
}

void SaveRcPalette(const QString& path, const TListLongint& list) { SaveLines(path, RcPaletteLines(path, list)); }

void SaveSourceArrayPalette(const QString& path, const TListLongint& list) {
    SaveLines(path, SourceArrayPaletteLines(path, list));
}

// ---- swatch pictures ----

void PaletteToSwatchBitmap(const TListLongint& list, TBitmap& bitmap) {
    const int n = std::min(list.Count(), 256);
    // Rounds up to whole rows: 17 colours take 2 rows, a picture 24 high.
    const int rows = (n + 15) / 16;
    SetupBitmap(bitmap, 192, 12 * rows, pf8bit);
    std::vector<TColor> palette(256, n > 0 ? ListColor(list, 0) & 0xFFFFFF : 0);
    for (int i = 0; i < n; ++i) palette[size_t(i)] = ListColor(list, i) & 0xFFFFFF;
    bitmap.SetPaletteColors(palette);
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < 192; ++x) {
            // The pixel at x = 30, y = 15 lies in row 1, column 2 and gets index 18. Cells beyond
            // the last colour get index 0.
            const int i = (y / 12) * 16 + x / 12;
            row[x] = uint8_t(i < n ? i : 0);
        }
    }
}

void PaletteSwatchPicture(const TListLongint& list, TBitmap& bitmap, int width, int height) {
    const int n = list.Count();
    // Up to 48 colours the cells have a size taken from the width alone, with special sizes when
    // an eighth of it is 10; beyond that, width and height are shared out among the cells.
    const int c = width / 8;
    int sw, sh, inset = 1;
    if (n <= 32) {
        sw = c == 10 ? (n <= 2 ? 40 : 20) : c;
        sh = c == 10 ? 20 : c;
    } else if (n <= 48) {
        sw = c == 10 ? 20 : c;
        sh = c == 10 ? 18 : c;
    } else {
        sw = (width - 2) / 8;
        // With 49 or more colours the divisor is at least 6, so it cannot be 0.
        sh = (height - 2) / ((n + 1) / 8);
        inset = 0;
    }
    sw = std::max(sw, 0);
    sh = std::max(sh, 0);
    const int rows = (n + 7) / 8;
    // A single row is only as wide as its colours and has no empty cells; 10 colours make two rows
    // of 8, the last 6 cells hatched.
    const int perRow = rows == 1 ? n : 8;
    SetupBitmapFilled(bitmap, sw * perRow + 2, sh * rows + 2, pf24bit, 0xFFFFFF);
    for (int i = 0; i < rows * perRow; ++i) {
        // With inset 1 and sw = 20 the frames cover columns 1 to 19 and 21 to 39, leaving a white
        // line between them; with inset 0 they touch.
        const int x = 1 - inset + (i % perRow) * sw, y = 1 + (i / perRow) * sh;
        const TRect frame{x + inset, y + inset, x + sw, y + sh};
        SunkenFrame(bitmap, frame);
        const TRect inside{frame.Left + 1, frame.Top + 1, frame.Right - 1, frame.Bottom - 1};
        if (i < n) FillBitmapRect(bitmap, ListColor(list, i) & 0xFFFFFF, inside);
        else FillHatchRect(bitmap, false, 3, 0x808080, 0xFFFFFF, inside);
    }
}

} // namespace glint
