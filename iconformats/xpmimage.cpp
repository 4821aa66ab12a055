// The X Window text pictures. Sizes are capped before anything is allocated, keys are looked up
// in a hash (the first definition of a key wins), and comments are removed in one pass.
#include "iconformats/xpmimage.h"
#include "iconformats/fileformats.h"
#include "iconformats/pictureclasses.h"
#include "foundation/strings.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_palette.h"
#include "platform/colormatch.h"
#include "iconformats/pngimage.h"
#include "platform/arith.h"
#include "platform/streams.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <unordered_map>

namespace glint {

namespace {

// The number tells which check failed: 1 no brace or no values string, 2 unusable XPM values, 3 a
// bad thumbnail header, 4 an XBM size out of range, 5 more XBM bytes than the picture holds.
[[noreturn]] void XpmError(int n) { throw EXPMError(QStringLiteral("Invalid XPM image data, err. %1").arg(n)); }

// Names in lookup order, each followed by its red, green and blue in six hex digits.
const char* const kColorNames =
    "black000000whiteFFFFFFaliceblueF0F8FFantiquewhiteFAEBD7aqua00FFFFaquamarine7FFFD4azureF0FFFF"
    "beigeF5F5DCbisqueFFE4C4blanchedalmondFFEBCDblue0000FFblueviolet8A2BE2brown8B2323burlywoodDEB887"
    "cadetblue5F9EA0chartreuse7FFF00chocolateD2691EcoralFF7F50cornflowerblue6495EDcornsilkFFF8DC"
    "crimsonDC143Ccyan00FFFFdarkblue00008Bdarkcyan008B8BdarkgoldenrodB8860BdarkgrayA9A9A9darkgreyA9A9A9"
    "darkgreen006400darkkhakiBDB76Bdarkmagenta8B008Bdarkolivegreen556B2FdarkorangeFF8C00darkorchid9932CC"
    "darkred8B0000darksalmonE9967Adarkseagreen8FBC8Fdarkslateblue483D8Bdarkslategray2F4F4F"
    "darkslategrey2F4F4Fdarkturquoise00CED1darkviolet9400D3deeppinkFF1493deepskyblue00BFFFdimgray696969"
    "dimgrey696969dodgerblue1E90FFfirebrickB22222florawhiteFFFAF0forestgreen228B22ghostwhiteF8F8FF"
    "gainsboroDCDCDCgoldFFD700goldenrodDAA520grayBEBEBEgreyBEBEBEgreen00FF00greenyellowADFF2F"
    "honeydewF0FFF0hotpinkFF69B4indianredCD5C5CivoryFFFFF0khakiF0E68ClavenderE6E6FAlavenderblushFFF0F5"
    "lawngreen7CFC00lemonchiffonFFFACDlightblueADD8E6lightcoralF08080lightcyanE0FFFFlightgreen90EE90"
    "lightgreyD3D3D3lightgrayD3D3D3lightpinkFFB6C1lightsalmonFFA07Alightseagreen20B2AAlightskyblue87CEFA"
    "lightslategray778899lightslategrey778899lightsteelblueB0C4DElightyellowFFFFE0limegreen32CD32"
    "linenFAF0E6magentaFF00FFmaroonB03060mediumblue0000CDmediumorchidBA55D3mediumpurple9370DB"
    "mediumseagreen3CB371midnightblue191970mintcreamF5FFFAmistyroseFFE4E1moccasinFFE4B5navajowhiteFFDEAD"
    "navy000080oldlaceFDF5E6olivedrab6B8E23orangeFFA500orangeredFF4500orchidDA70D6palegoldenrodEEE8AA"
    "paleturquoiseAFEEEEpalevioletredDB7093papayawhipFFEFD5peachpuffFFDAB9peruCD853FpinkFFC0CBplumDDA0DD"
    "powderblueB0E0E6purpleA020F0redFF0000rosybrownBC8F8Froyalblue4169E1saddlebrown8B4513salmonFA8072"
    "sandybrownF4A460seagreen2E8B57seashellFFF5EEsiennaA0522Dskyblue87CEEBslateblue6A5ACDslategray708090"
    "slategrey708090snowFFFAFAspringgreen00FF7Fsteelblue4682B4tanD2B48CthistleD8BFD8tomatoFF6347"
    "turquoise40E0D0violetEE82EEwheatF5DEB3whitesmokeF5F5F5yellowFFFF00yellowgreen9ACD32fuchsiaFF00FF"
    "indigo4B0082lightgoldenrodyellowFAFAD2lime00FF00mediumaquamarine66CDAAmediumslateblue7B68EE"
    "mediumspringgreen00FA9AmediumvioletredC71585olive808000palegreen98FB98silverC0C0C0teal008080";

struct NamedColor {
    QString name;
    TColor color;  // red in byte 0
};

// The table is split once, on first use. A name is a run of lower-case letters and its hex digits
// are upper-case or decimal, so the first character that is not lower-case ends the name; an entry
// typed with lower-case hex would break the split. "tanD2B48C" gives the name "tan" and, with red
// moved to the low byte, the colour 0x8CB4D2.
const std::vector<NamedColor>& ColorNames() {
    static const std::vector<NamedColor> names = [] {
        std::vector<NamedColor> out;
        const QString text = QString::fromLatin1(kColorNames);
        qsizetype i = 0;
        while (i < text.size()) {
            qsizetype j = i;
            while (j < text.size() && text[j].isLower()) ++j;
            const uint32_t rgb = text.mid(j, 6).toUInt(nullptr, 16);
            out.push_back({text.mid(i, j - i), TColor((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | TColor(rgb & 0xFF) << 16});
            i = j + 6;
        }
        return out;
    }();
    return names;
}

// Black for a name not in the table.
TColor LookUpName(const QString& name) {
    for (const NamedColor& c : ColorNames())
        if (c.name == name) return c.color;
    return 0;
}

// Alpha is forced to 255, so even black differs from the value 0 that stands for a transparent
// pixel.
uint32_t Opaque(TColor color) { return ColorToPixel(color) | 0xFF000000u; }

// The pixel value of an XPM colour text (already trimmed and lower-cased).
uint32_t ParseColor(const QString& value) {
    if (value.isEmpty() || value == QLatin1String("none")) return 0;
    if (value.startsWith(QLatin1Char('#'))) {
        if (value.size() > 9) {
            // Two digits are taken from the start of each four-digit channel, dropping its low
            // byte: "#ffff80000000" gives red ff, green 80 and blue 00.
            const auto hex = [&](qsizetype at) { return TColor(value.mid(at, 2).toUInt(nullptr, 16)); };
            return Opaque(hex(1) | hex(5) << 8 | hex(9) << 16);
        }
        // Shorter hex forms are left to StrToColorEx; text it cannot convert becomes opaque black
        // instead of failing the whole picture.
        try {
            return Opaque(StrToColorEx(value));
        } catch (const EConvertError&) {
            return Opaque(0);
        }
    }
    if (!value.back().isDigit()) return Opaque(LookUpName(value));
    // A name ending in digits is split into base and number, "red3" into "red" and 3. More than
    // nine digits count as INT32_MAX, which the clamp for greys and the limit of 4 for other
    // colours then deal with.
    qsizetype d = value.size();
    while (d > 0 && value[d - 1].isDigit()) --d;
    const int64_t n = value.mid(d).size() > 9 ? INT32_MAX : value.mid(d).toLongLong();
    const QString base = value.left(d);
    if (base == QLatin1String("grey") || base == QLatin1String("gray")) {
        // n x 255 / 100 rounded half to even: grey50 is 128.
        const int level = int(std::clamp<int64_t>(Round(double(n) * 255 / 100.0), 0, 255));
        return Opaque(TColor(level) * 0x010101);
    }
    const TColor color = LookUpName(base);
    // Numbers 0 and 1 keep the base colour, 2 to 4 darken it: "red3" has red 255 x 205 / 255 =
    // 205. Anything from 5 up is black, and that test has to come before shade is indexed.
    static constexpr int shade[] = {255, 255, 238, 205, 139};
    if (n >= 5) return Opaque(0);
    TColor out = 0;
    for (int c = 0; c < 3; ++c)
        out |= TColor(Round(((color >> (8 * c)) & 0xFF) * shade[n] / 255.0)) << (8 * c);
    return Opaque(out);
}

// Comments are deleted while the first "/*" has a "*/" after it and lies after the first "{"
// (or the text has none); the result is built in one pass.
QString RemoveComments(const QString& text) {
    // This index is compared with positions in the output. That works because no comment starting
    // before the brace is ever deleted, so the brace has the same index in both texts. A comment
    // ahead of it ends the loop and the remaining text is copied unchanged.
    const qsizetype brace = text.indexOf(QLatin1Char('{'));
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    for (;;) {
        // A "/" left at the end of the output and a "*" next form a new opener.
        const bool joined = !out.isEmpty() && out.back() == QLatin1Char('/') && i < text.size() &&
                            text[i] == QLatin1Char('*');
        const qsizetype p = joined ? i - 1 : text.indexOf(QLatin1String("/*"), i);
        if (p < 0) break;
        const qsizetype q = text.indexOf(QLatin1String("*/"), joined ? i + 1 : p + 2);
        if (q < 0) break;
        const qsizetype position = joined ? out.size() - 1 : out.size() + (p - i);
        if (brace >= 0 && brace >= position) break;
        if (joined)
            out.chop(1);
        else
            out += QStringView(text).mid(i, p - i);
        i = q + 2;
    }
    out += QStringView(text).mid(i);
    return out;
}

// Every character above 31 kept, tabs as blanks, other control characters dropped.
QString Flatten(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() > 31)
            out += c;
        else if (c == QLatin1Char('\t'))
            out += QLatin1Char(' ');
    }
    return out;
}

// The next quoted string from pos (moved past it); false when there is none.
bool NextQuoted(const QString& text, qsizetype& pos, QStringView& value) {
    // Backslash escapes are not recognised: the next quote ends the string. The value is a view
    // into text, which must outlive it, and pos stays where it was when false is returned.
    const qsizetype a = text.indexOf(QLatin1Char('"'), pos);
    if (a < 0) return false;
    const qsizetype b = text.indexOf(QLatin1Char('"'), a + 1);
    if (b < 0) return false;
    value = QStringView(text).mid(a + 1, b - a - 1);
    pos = b + 1;
    return true;
}

// Keys of up to four Latin-1 characters packed into one number.
uint32_t PackKey(QStringView key) {
    // "ab" packs to 0x6162. A fifth character would push the first one out of the 32 bits, so
    // callers must keep keys to four.
    uint32_t v = 0;
    for (QChar c : key) v = (v << 8) | (c.unicode() & 0xFF);
    return v;
}

constexpr TColor Standard16[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                   0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                   0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Reads a binary thumbnail: text lines up to the end marker, whose own line holds width, height
// and maximum, then one byte a pixel. The picture is built aside and swapped in at the end, so an
// error leaves bitmap as it was.
void ReadThumbnail(const QByteArray& bytes, TBitmap& bitmap) {
    const qsizetype marker = bytes.indexOf("#END_OF_COMMENTS:");
    if (marker < 0) throw EXPMError(QStringLiteral("#END_OF_COMMENTS: not found"));
    // The marker has 17 characters; 18 also skips the blank after the colon.
    qsizetype lineEnd = bytes.indexOf('\n', marker + 18);
    if (lineEnd < 0) lineEnd = bytes.size();
    QRect values;
    try {
        // The line holds three numbers while a rectangle needs four, so a 0 is added as the last
        // one.
        values = TextToRect(QString::fromLatin1(bytes.mid(marker + 18, lineEnd - marker - 18)) + " 0");
    } catch (const EConvertError&) {
        XpmError(3);
    }
    const int w = values.left(), h = values.top(), maximum = values.right();
    // Products are taken in 64 bits, since two sides just under 65536 overflow an int. The last
    // test refuses a size of more than 16 pixels for each byte of the file before the bitmap is
    // allocated.
    if (w <= 0 || w >= 65536 || h <= 0 || h >= 65536 || maximum <= 0 || maximum >= 16777215 ||
        int64_t(w) * h > MaxPngPixels || int64_t(w) * h > 16 * int64_t(bytes.size()))
        XpmError(3);
    TBitmap image(w, h, pf32bit);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    qsizetype at = lineEnd + 1;
    // Byte 224 is tested before the table and has a pixel value of its own; the others pick an
    // entry by their upper four bits, so 0x95 takes entry 9. Bytes that run out early end the
    // filling without an error.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w && at < bytes.size(); ++x, ++at)
            SetPixel32(image, x, y, p[at] == 224 ? 0xFFFF0000u : Opaque(Standard16[p[at] >> 4]));
    bitmap.Swap(image);
}

} // namespace

// Makes a name usable as a C identifier: "My Icon-2" becomes "my_icon_2" and "16x16" becomes
// "s16x16". The replacement runs first, so the check of the first character has only a leading
// digit left to deal with.
QString XpmIdentifier(const QString& name) {
    QString out = name.toLower();
    for (QChar& c : out)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            c = QLatin1Char('_');
    if (out.isEmpty()) return QStringLiteral("noname");
    if (out[0] != QLatin1Char('_') && !(out[0] >= QLatin1Char('a') && out[0] <= QLatin1Char('z')))
        out.prepend(QLatin1Char('s'));
    return out;
}

// ---- XPM ----

TXPMImage::TXPMImage() { bitmap_->SetPixelFormat(pf32bit); }

void TXPMImage::Assign(const TGraphic& source) {
    TBitmapGraphic::Assign(source);
    // The name is taken only from another XPM picture; after any other source the old one stays.
    if (auto* other = dynamic_cast<const TXPMImage*>(&source)) ImageName = other->ImageName;
}

// Takes everything left in the stream, as a thumbnail or as XPM text. The text is read in a fixed
// order with one moving position: values string, colour lines, pixel rows. Pixels are built aside
// and swapped in last, so an error does not replace them, but ImageName may already have changed
// by then.
void TXPMImage::LoadFromStream(TStream& stream) {
    bitmap_->SetPixelFormat(pf32bit);
    const QByteArray bytes = stream.ReadBytes(stream.Remaining());
    if (bytes.startsWith("P7 332")) {
        ReadThumbnail(bytes, *bitmap_);
        return;
    }
    // Latin-1 maps each byte to one character, so keys with bytes above 127 keep their length and
    // value.
    const QString text = Flatten(RemoveComments(QString::fromLatin1(bytes)));

    // The "*" of the declaration is the last one before the "[]" (the first one is usually the
    // "/* XPM */" header's).
    const qsizetype brackets = text.indexOf(QLatin1String("[]"));
    const qsizetype star = brackets > 0 ? text.lastIndexOf(QLatin1Char('*'), brackets - 1) : -1;
    if (star >= 0 && brackets > star + 2) {
        // The picture's name is what stands before "_xpm": "static char * open_xpm[]" gives
        // "open".
        const QString name = text.mid(star + 2, brackets - star - 2).trimmed();
        const qsizetype xpm = name.indexOf(QLatin1String("_xpm"));
        ImageName = xpm >= 0 ? name.left(xpm) : name;
    }

    qsizetype pos = text.indexOf(QLatin1Char('{'));
    QStringView values;
    if (pos < 0 || !NextQuoted(text, pos, values)) XpmError(1);
    QRect v;
    try {
        // The rectangle only serves as a holder for four numbers: left is the width, top the
        // height, right the number of colours and bottom the characters per pixel.
        v = TextToRect(values.toString());
    } catch (const EConvertError&) {
        XpmError(2);
    }
    const int w = v.left(), h = v.top(), colors = v.right(), cpp = v.bottom();
    // Up to four characters per pixel fit PackKey. Zero is let through: all keys are then empty
    // and pack to 0, so the first colour read fills the picture.
    if (w <= 0 || w >= 65536 || h <= 0 || h >= 65536 || colors <= 0 || colors >= 16777215 || cpp < 0 ||
        cpp > 4 || int64_t(w) * h > MaxPngPixels)
        XpmError(2);
    // Rows may be short, but a picture the text holds almost nothing of is no picture: its size
    // would cost memory and time the file never paid for.
    if (int64_t(w) * h * std::max(cpp, 1) > 16 * int64_t(text.size())) XpmError(2);

    // The first definition of a key wins.
    std::unordered_map<uint32_t, uint32_t> keys;
    for (int i = 0; i < colors; ++i) {
        QStringView line;
        // Running out of strings ends the table early without an error. A line with no "c " entry
        // is skipped but still counts as one of the colours, which keeps the pixel rows starting
        // at the right string.
        if (!NextQuoted(text, pos, line)) break;
        // The search starts behind the key, because the key itself may contain "c ".
        const QStringView rest = line.mid(std::min<qsizetype>(cpp, line.size()));
        const qsizetype c = rest.indexOf(QLatin1String("c "));
        if (c < 0) continue;
        QStringView value = rest.mid(c + 2).trimmed();
        // The colour ends at the first blank, so entries for other display types later in the line
        // are not taken into it.
        const qsizetype blank = value.indexOf(QLatin1Char(' '));
        if (blank >= 0) value = value.left(blank);
        keys.emplace(PackKey(line.left(cpp)), ParseColor(value.toString().toLower()));
    }

    TBitmap image(w, h, pf32bit);
    for (int y = 0; y < h; ++y) {
        QStringView row;
        if (!NextQuoted(text, pos, row)) break;
        auto* dst = reinterpret_cast<uint32_t*>(image.ScanLine(y));
        // A short row leaves its missing pixels transparent.
        for (int x = 0; x < w && qsizetype(x + 1) * cpp <= row.size(); ++x) {
            // A key that no colour line defined gives a transparent pixel.
            const auto it = keys.find(PackKey(row.mid(qsizetype(x) * cpp, cpp)));
            dst[x] = it == keys.end() ? 0 : it->second;
        }
    }
    bitmap_->Swap(image);
}

void TXPMImage::GetBitmapAndMask(TBitmap& image, TBitmap& mask) {
    // The split reads 32-bit pixels, so the format is set again in case the bitmap was changed
    // since loading.
    bitmap_->SetPixelFormat(pf32bit);
    SplitBitmap32ToImageMask(*bitmap_, image, &mask, false, 1);
}

void TXPMImage::SetBitmapAndMask(const TBitmap& image, const TBitmap* mask, int threshold) {
    TBitmap target;
    ImageMaskToBitmap32(image, mask, target);
    for (int y = 0; y < target.Height(); ++y) {
        auto* p = reinterpret_cast<uint32_t*>(target.ScanLine(y));
        // A pixel ends up either fully opaque or 0, nothing between. With threshold 128,
        // 0x7F112233 becomes 0 and 0x80112233 becomes 0xFF112233; threshold 0 makes every pixel
        // opaque.
        for (int x = 0; x < target.Width(); ++x) p[x] = int(p[x] >> 24) < threshold ? 0 : p[x] | 0xFF000000u;
    }
    bitmap_->Swap(target);
}

// Writes the picture as XPM text with one key per colour. ImageName is replaced by its identifier
// form on the way, so saving changes the object.
void TXPMImage::SaveToStream(TStream& stream) {
    TBitmap image, mask;
    GetBitmapAndMask(image, mask);
    // The 95 printable characters less three leave 92. A quote would end the string, a backslash
    // would start an escape and a slash could form a comment mark.
    static const QByteArray keyChars = [] {
        QByteArray k;
        for (char c = ' '; c <= '~'; ++c)
            if (c != '"' && c != '/' && c != '\\') k += c;
        return k;
    }();
    const int base = int(keyChars.size());
    ImageName = XpmIdentifier(ImageName);

    TListLongint colors;
    CollectBitmapColors(image, colors);
    const int count = colors.Count() + 1;  // the transparent entry first
    // The shortest key that can tell all entries apart: one character up to 92 entries, two up to
    // 8464, three up to 778688, and four beyond that.
    const int cpp = count <= base ? 1 : count <= base * base ? 2 : count <= base * base * base ? 3 : 4;
    // Writes n in base 92 with the lowest digit first, always cpp digits long: with two
    // characters, entry 92 is a blank followed by "!". Entry 0, the transparent one, is all
    // blanks, and colour i has entry i + 1.
    const auto key = [&](int n) {
        QByteArray k;
        for (int d = 0; d < cpp; ++d, n /= base) k += keyChars[n % base];
        return k;
    };
    QHash<uint32_t, QByteArray> keyOf;
    QByteArray text = "/* XPM */ \n" + CharType.toLatin1() + " char * " + ImageName.toLatin1() + "_xpm[] = {\n";
    text += QStringLiteral("\"%1 %2 %3 %4\",\n").arg(image.Width()).arg(image.Height()).arg(count).arg(cpp).toLatin1();
    const QByteArray transparent = key(0);
    text += '"' + transparent + "\tc None\",\n";
    for (int i = 0; i < colors.Count(); ++i) {
        // Only the 24 colour bits are kept, and the pixel loop below masks the same way; otherwise
        // the lookup would miss and write an empty key.
        const TColor c = TColor(colors.GetItem(i)) & 0xFFFFFF;
        const QByteArray k = key(i + 1);
        keyOf.insert(c, k);
        // TColor has red in the low byte while the text wants it first, so red and blue trade
        // places: 0xFF0000 is written as "#0000ff". The padding keeps six digits.
        QByteArray name;
        if (c == 0)
            name = "black";
        else if (c == 0xFFFFFF)
            name = "white";
        else
            name = "#" + QByteArray::number((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16), 16).rightJustified(6, '0');
        text += '"' + k + "\tc " + name + "\",\n";
    }
    // A non-zero mask pixel is transparent whatever colour lies under it. The last row closes the
    // array as well as its string.
    for (int y = 0; y < image.Height(); ++y) {
        text += '"';
        for (int x = 0; x < image.Width(); ++x)
            text += ReadColor(mask, x, y) != 0 ? transparent : keyOf.value(ReadColor(image, x, y) & 0xFFFFFF);
        text += y + 1 < image.Height() ? "\",\n" : "\"};";
    }
    // Without rows the loop above has written no closing brace.
    if (image.Height() == 0) text += "};";
    stream.WriteBytes(text);
}

// ---- XBM ----

namespace {

// Swaps the halves, then pairs, then neighbouring bits: 0x01 goes through 0x10 and 0x40 to 0x80.
uint8_t ReverseBits(uint8_t b) {
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// The first run of digits after key; 0 when the text lacks the key or the digits.
int64_t NumberAfter(const QString& text, const QString& key) {
    const qsizetype k = text.indexOf(key);
    if (k < 0) return 0;
    qsizetype i = k + key.size();
    while (i < text.size() && !text[i].isDigit()) ++i;
    // The value is held at INT32_MAX at each digit, so a long run of digits cannot overflow and
    // callers may narrow the result to int.
    int64_t v = 0;
    for (; i < text.size() && text[i].isDigit(); ++i) v = std::min<int64_t>(v * 10 + text[i].digitValue(), INT32_MAX);
    return v;
}

struct XbmFile {
    std::unique_ptr<TBitmap> bitmap;
    int hotX = 0, hotY = 0;
};

XbmFile ReadXbm(const QByteArray& bytes) {
    if (bytes.isEmpty()) throw EXPMError(QStringLiteral("Zero file"));
    // Tabs must become blanks before the numbers are looked up, because the keys end in a blank
    // and would miss "_width" followed by a tab.
    const QString text = RemoveComments(Flatten(QString::fromLatin1(bytes)));
    const int64_t w = NumberAfter(text, QStringLiteral("_width ")), h = NumberAfter(text, QStringLiteral("_height "));
    if (h < 1 || h > 65535 || w < 1 || w > 65534 || w * h > MaxPngPixels) XpmError(4);
    XbmFile out;
    out.hotX = int(NumberAfter(text, QStringLiteral("_x_hot ")));
    out.hotY = int(NumberAfter(text, QStringLiteral("_y_hot ")));
    out.bitmap = NewBitmap(pf1bit, int(w), int(h), 0);
    const int rowBytes = int((w + 7) / 8);
    const int64_t total = int64_t(rowBytes) * h;
    // A text without the array is accepted and gives the bitmap as it was created.
    const qsizetype bits = text.indexOf(QLatin1String("_bits[]"));
    if (bits < 0) return out;
    const auto isValueChar = [](QChar c) {
        return c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || c == QLatin1Char('x') || c == QLatin1Char('X');
    };
    // n counts bytes in file order; n / rowBytes is the row and n % rowBytes the place in it. Too
    // many values are an error, while too few leave the remaining bytes as created.
    int64_t n = 0;
    for (qsizetype i = bits + 7; i < text.size();) {
        if (!isValueChar(text[i])) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && isValueChar(text[j])) ++j;
        QStringView run = QStringView(text).mid(i, j - i);
        i = j;
        if (n >= total) XpmError(5);
        // Without its "0x" prefix the run is plain hex digits.
        if (run.size() > 1 && (run[1] == QLatin1Char('x') || run[1] == QLatin1Char('X'))) run = run.mid(2);
        // X bitmaps hold the leftmost pixel in the lowest bit and 1 for black.
        const uint8_t value = uint8_t(run.right(2).toUInt(nullptr, 16));
        // Both the bit order and the colours are turned round: 0x01 is inverted to 0xFE and
        // reversed to 0x7F, which clears just the leftmost pixel's bit, making it black.
        out.bitmap->ScanLine(int(n / rowBytes))[n % rowBytes] = ReverseBits(uint8_t(~value));
        ++n;
    }
    return out;
}

XbmFile ReadXbmFile(const QString& fileName) {
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    return ReadXbm(stream.Bytes());
}

// Inverts the picture where the mask is white.
void CombineWithMask(TBitmap& picture, const TBitmap& mask) {
    // Only the area both bitmaps cover is changed. On a black and white picture a second run with
    // the same mask undoes the first, which is how SaveToFile reverses what LoadFromFile did.
    const int w = std::min(picture.Width(), mask.Width()), h = std::min(picture.Height(), mask.Height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ReadColor(mask, x, y) == 0xFFFFFF)
                WriteColor(picture, x, y, ReadColor(picture, x, y) == 0 ? 0xFFFFFF : 0);
}

QByteArray XbmText(const TBitmap& bitmap, const QString& name, const QString& arrayName, int hotX, int hotY) {
    const QByteArray n = name.toLatin1();
    QByteArray t = "#define " + n + "_width " + QByteArray::number(bitmap.Width());
    t += "\n#define " + n + "_height " + QByteArray::number(bitmap.Height());
    // A HotSpotX of -1 means there is no hot spot, and both lines are left out.
    if (hotX != -1) {
        t += "\n#define " + n + "_x_hot " + QByteArray::number(hotX);
        t += "\n#define " + n + "_y_hot " + QByteArray::number(hotY);
    }
    t += "\nstatic char " + arrayName.toLatin1() + "[] = {\n  ";
    const int rowBytes = (bitmap.Width() + 7) / 8;
    int k = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < rowBytes; ++x, ++k) {
            if (k > 0 && k % 12 == 0) t += "\n  ";
            // Reversing and inverting are each their own inverse, so this yields the byte that
            // ReadXbm would turn back into the same pixels. Twelve values go on a line.
            t += "0x" + QByteArray::number(ReverseBits(uint8_t(~bitmap.ScanLine(y)[x])), 16).rightJustified(2, '0') + ",";
        }
    if (t.endsWith(',')) t.chop(1);
    t += "\n};";
    return t;
}

} // namespace

// The text is read completely before the arguments are touched, so an error leaves all three
// unchanged.
void ReadXbmText(const QByteArray& text, TBitmap& bitmap, int& hotX, int& hotY) {
    XbmFile file = ReadXbm(text);
    bitmap.Swap(*file.bitmap);
    hotX = file.hotX;
    hotY = file.hotY;
}

TXBMImage::TXBMImage() { MakeMonoBitmap(bitmap_.get()); }
TXBMImage::~TXBMImage() = default;

void TXBMImage::Assign(const TGraphic& source) {
    TBitmapGraphic::Assign(source);
    if (auto* other = dynamic_cast<const TXBMImage*>(&source)) {
        // The mask is cloned because each picture owns its own.
        Mask = other->Mask ? other->Mask->Clone() : nullptr;
        ImageName = other->ImageName;
        HotSpotX = other->HotSpotX;
        HotSpotY = other->HotSpotY;
    }
}

// Streams are handed to the bitmap itself; XBM text and its ".mask" companion go through
// LoadFromFile and SaveToFile.
void TXBMImage::LoadFromStream(TStream& stream) { bitmap_->LoadFromStream(stream); }
void TXBMImage::SaveToStream(TStream& stream) { bitmap_->SaveToStream(stream); }

void TXBMImage::LoadFromFile(const QString& fileName) {
    MakeMonoBitmap(bitmap_.get());
    const QString maskName = fileName + QStringLiteral(".mask");
    int maskX = -1, maskY = -1;
    std::unique_ptr<TBitmap> mask;
    if (QFileInfo::exists(maskName)) {
        XbmFile m = ReadXbmFile(maskName);
        mask = std::move(m.bitmap);
        maskX = m.hotX;
        maskY = m.hotY;
    }
    // Both files are read before the picture and mask are replaced. Without a mask file the old
    // Mask is dropped.
    XbmFile picture = ReadXbmFile(fileName);
    if (mask) CombineWithMask(*picture.bitmap, *mask);
    bitmap_.swap(picture.bitmap);
    Mask = std::move(mask);
    HotSpotX = picture.hotX >= 0 ? picture.hotX : maskX >= 0 ? maskX : HotSpotX;
    HotSpotY = picture.hotY >= 0 ? picture.hotY : maskY >= 0 ? maskY : HotSpotY;
}

void TXBMImage::SaveToFile(const QString& fileName) {
    ImageName = XpmIdentifier(ImageName);
    std::unique_ptr<TBitmap> copy;
    TBitmap picture;
    // The mask is combined into this copy, so saving does not invert pixels of the picture in
    // memory.
    picture.Assign(BlackWhiteBitmap(*bitmap_, copy));
    const QString maskName = fileName + QStringLiteral(".mask");
    bool transparent = false;
    if (Mask) {
        std::unique_ptr<TBitmap> maskCopy;
        const TBitmap& mask = BlackWhiteBitmap(*Mask, maskCopy);
        for (int y = 0; y < mask.Height() && !transparent; ++y)
            for (int x = 0; x < mask.Width() && !transparent; ++x) transparent = ReadColor(mask, x, y) != 0;
        // A mask without transparent pixels is not written, and an old one is removed below.
        if (transparent) {
            CombineWithMask(picture, mask);
            SaveBytesToFile(maskName, XbmText(mask, ImageName, ImageName + "_mask_bits", HotSpotX, HotSpotY));
        }
    }
    SaveBytesToFile(fileName, XbmText(picture, ImageName, ImageName + "_bits", HotSpotX, HotSpotY));
    // A mask file left from an earlier save would be applied by the next LoadFromFile.
    if (!transparent && QFileInfo::exists(maskName)) QFile::remove(maskName);
}

void TXBMImage::AddToIcon(TIcon& icon) const {
    icon.Images().AddBitmap(*bitmap_, Mask.get());
    // The image just added is the last one. HotSpotX alone decides whether there is a hot spot;
    // without one the icon gets 0, 0.
    TIconImage& image = *icon.Images()[icon.Images().Count() - 1];
    image.HotSpotX = int16_t(HotSpotX == -1 ? 0 : HotSpotX);
    image.HotSpotY = int16_t(HotSpotX == -1 ? 0 : HotSpotY);
}

// Takes an icon image apart into a black and white picture and a mask of its own. ImageName is
// left alone.
void TXBMImage::Assign(const TIconImage& source) {
    TBitmap colour, mask;
    source.Render(nullptr, &colour, 0, &mask);
    std::unique_ptr<TBitmap> copy;
    bitmap_->Assign(BlackWhiteBitmap(colour, copy));
    Mask = mask.Clone();
    HotSpotX = source.HotSpotX;
    HotSpotY = source.HotSpotY;
}

void RegisterXpmPictures() {
    RegisterPictureClass(QStringLiteral("X bitmap"), QStringLiteral("XBM"), QStringLiteral("X Bitmap"),
                                 [] { return std::make_unique<TXBMImage>(); });
    RegisterPictureClass(QStringLiteral("X pixmap"), QStringLiteral("XPM"), QStringLiteral("X Pixmap"),
                                 [] { return std::make_unique<TXPMImage>(); });
}

} // namespace glint
