/*
 * Builds icon images of chosen sizes and depths out of pictures from several files.
 * LoadUniteSources reads each file through LoadUniteSourceFile and splits the result into library
 * entries of one image each. ChooseDefaultSource then suggests an entry for a given size and
 * depth, and BuildUniteRow copies or converts an entry into the target icon. The naming functions
 * derive a proposal from the file list, and the settings functions store the chosen boxes, mode
 * and background. Entry indices serve as image indices in the choice, so the one-image rule must
 * hold.
 */
#include "dialogs/model/uniteimages_dialog_model.h"

#include "graphics/bitmapops.h"
#include "graphics/resampling.h"
#include "iconformats/icon.h"
#include "iconformats/componentresources.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/gifframes.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/imageadjust.h"
#include "iconformats/pictureimport.h"
#include "iconformats/filekinds.h"
#include "iconformats/fileformats.h"
#include "iconformats/iconproject.h"
#include "iconformats/imagebridge.h"
#include "iconformats/macwinicon.h"
#include "iconformats/tgaimageen.h"
#include "platform/colormatch.h"
#include "platform/exception.h"
#include "platform/inifile.h"
#include "platform/bitmap.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace glint {

QString SCantFoundImageInFile = QStringLiteral("Can't found image in file: %s");

namespace {

const QString Section = QStringLiteral("UniteIcons");

[[noreturn]] void RaiseNoImage(const QString& path)
{
    // The text is replaceable, so the path goes in wherever it holds %s.
    throw Exception(QString(SCantFoundImageInFile).replace(QStringLiteral("%s"), path));
}

const TIconImage* ImageOf(const TIconLibrary& sources, int i)
{
    const TIcon* entry = sources.GetIcon(i);
    // Null for a missing or empty entry; the searches below test for it and pass over such
    // entries.
    return entry && entry->Images().Count() > 0 ? entry->Images()[0] : nullptr;
}

bool Exact(const TIconImage* image, int size, int depth)
{
    return image && image->GetWidth() == size && image->GetHeight() == size && image->GetBitsPerPixel() == depth;
}

int FirstExact(const TIconLibrary& sources, int size, int depth)
{
    for (int i = 0; i < sources.GetCount(); ++i)
        if (Exact(ImageOf(sources, i), size, depth))
            return i;
    return -1;
}

// Both sides at most s, the smallest gap s - longer side, taken only below 30 % of s.
int NearestSmaller(const TIconLibrary& sources, int size, int depth)
{
    int best = -1, bestGap = 0;
    for (int i = 0; i < sources.GetCount(); ++i) {
        const TIconImage* image = ImageOf(sources, i);
        if (!image || image->GetBitsPerPixel() != depth || image->GetWidth() > size || image->GetHeight() > size)
            continue;
        const int gap = size - std::max(image->GetWidth(), image->GetHeight());
        // The strict comparison keeps the earliest entry among equal gaps.
        if (best < 0 || gap < bestGap) {
            best = i;
            bestGap = gap;
        }
    }
    // For size 48 a 40-pixel image has gap 8, a ratio of 0.17, and is taken; a 32-pixel one has 16
    // / 48 = 0.33 and is refused.
    return best >= 0 && double(bestGap) / size < 0.3 ? best : -1;
}

int Largest32(const TIconLibrary& sources, int size)
{
    int best = -1, bestSide = 0;
    for (int i = 0; i < sources.GetCount(); ++i) {
        const TIconImage* image = ImageOf(sources, i);
        // One side reaching the size is enough: 64 x 20 qualifies for size 48.
        if (!image || image->GetBitsPerPixel() != 32 || (image->GetWidth() < size && image->GetHeight() < size))
            continue;
        const int side = std::max(image->GetWidth(), image->GetHeight());
        if (best < 0 || side > bestSide) {
            best = i;
            bestSide = side;
        }
    }
    return best;
}

// The first of the depths that gives an entry.
template <typename F>
int FirstOf(std::initializer_list<int> depths, F find)
{
    // The order of the list is the order of preference; later depths are tried only when earlier
    // ones find nothing.
    for (int d : depths)
        if (const int i = find(d); i >= 0)
            return i;
    return -1;
}

void AddPicture(TIcon& icon, const TBitmap& bitmap, const TBitmap* mask)
{
    // An empty bitmap adds no image, so such a file later yields no library entry and raises no
    // error here.
    if (!bitmap.Empty())
        icon.Images().AddBitmap(bitmap, mask, 0);
}

QString BareName(const QString& path)
{
    QString name = QFileInfo(path).completeBaseName();
    // Removes the seven characters of the prefix in any letter case: Copy of Door.png gives Door.
    if (name.startsWith(QStringLiteral("copy of"), Qt::CaseInsensitive))
        name.remove(0, 7);
    return name.trimmed();
}

// Draws the source rectangle that fits into target at (x, y); both have one format.
void PlaceClipped(const TBitmap& source, TBitmap& target, int x, int y)
{
    const TPixelFormat f = source.PixelFormat();
    // A negative offset skips the source's first rows: y = -6 starts at source row 6 and target
    // row 0. Columns work the same way. Stored values are copied unconverted, so palette bitmaps
    // need equal colour tables.
    for (int sy = std::max(0, -y); sy < source.Height() && y + sy < target.Height(); ++sy) {
        const uint8_t* s = source.ScanLine(sy);
        uint8_t* t = target.ScanLine(y + sy);
        for (int sx = std::max(0, -x); sx < source.Width() && x + sx < target.Width(); ++sx)
            PutStored(t, x + sx, f, GetStored(s, sx, f));
    }
}

void ConvertRow(const TBitmap& image, const TBitmap* mask, TBitmap& target, TBitmap& targetMask, int size, int depth,
                int paletteMode)
{
    ConvertImage(image, mask, target, &targetMask, BitsToPixelFormat(depth), size, size, paletteMode, 80, true, 6,
                 nullptr, false);
}

} // namespace

QString TUniteRow::BoxName() const { return QStringLiteral("cb%1_%2bit").arg(Size).arg(Depth); }
QString TUniteRow::SourceName() const { return QStringLiteral("cbsrc%1_%2bit").arg(Size).arg(Depth); }

const std::vector<TUniteRow>& UniteRows()
{
    // Built on the first call and shared afterwards. The order is fixed: ten sizes at 8 bits, ten
    // at 32, then five at 4 and five at 24.
    static const std::vector<TUniteRow> rows = [] {
        std::vector<TUniteRow> r;
        const int full[] = {16, 20, 24, 32, 40, 48, 64, 128, 256, 512};
        const int few[] = {16, 24, 32, 48, 256};
        for (int depth : {8, 32})
            for (int s : full)
                r.push_back({s, depth, s == 16 || s == 32 || s == 48});
        for (int depth : {4, 24})
            for (int s : few)
                r.push_back({s, depth, false});
        return r;
    }();
    return rows;
}

void LoadUniteSourceFile(const QString& path, TIcon& icon)
{
    TFileKind kind = fkUnknown;
    int sub = 0;
    DetectFileKind(path, kind, sub);
    int w = 0, h = 0;
    TBitmap bitmap, mask;
    const TFileFormat* format = FileFormatOfKind(kind);
    // The order of the tests matters: kinds with their own import code come before the general
    // format table, which would otherwise take any of them it has a reader for. ReadIcon is
    // preferred to ReadPicture when a format offers both, and the general loader comes last.
    if (kind == fkTooLarge) {
        RaiseNoImage(path);
    } else if (kind == fkJpeg) {
        // JPEG and bitmap files keep their own depth here.
        TJPEGImage jpeg;
        jpeg.LoadFromFile(path);
        AddPicture(icon, jpeg.Bitmap(), nullptr);
    } else if (kind == fkBmp) {
        bitmap.LoadFromFile(path);
        AddPicture(icon, bitmap, nullptr);
    } else if (kind == fkGif) {
        if (IsAnimatedGif(path))
            AddAnimatedGifFrames(path, icon);
        else
            AddGifImage(icon, path, true, w, h);
    } else if (kind == fkPsd) {
        AddPsdImage(icon, path, true, w, h);
    } else if (format && format->ReadIcon) {
        format->ReadIcon(path, icon, 0);
    } else if (format && format->ReadPicture) {
        const bool hasMask = format->ReadPicture(path, 80, true, bitmap, mask);
        AddPicture(icon, bitmap, hasMask ? &mask : nullptr);
    } else {
        // A file under four bytes, or one that is missing and so has size 0, is refused before the
        // general loader sees it.
        if (QFileInfo(path).size() < 4)
            RaiseNoImage(path);
        LoadImageFileToIcon(icon, path, true, w, h);
    }
}

void LoadUniteSources(const QStringList& files, TIconLibrary& sources)
{
    for (const QString& path : files) {
        TIcon temp;
        // The first picture that cannot be read ends the loading; the user learns which it is.
        try {
            // The file is read into a temporary icon, so a failure leaves nothing of it in
            // sources; entries from earlier files stay.
            LoadUniteSourceFile(path, temp);
        } catch (const Exception& e) {
            RethrowNamingFile(e, path);
        }
        const QString fileName = QFileInfo(path).fileName();
        // TakeFrom moves image 0 out of temp, so the loop ends when temp is empty. One image per
        // entry is what ChooseDefaultSource counts on.
        while (temp.Images().Count() > 0) {
            auto entry = std::make_unique<TIcon>();
            entry->Images().TakeFrom(&temp, 0);
            const QString name = entry->Images()[0]->GetShortDescription() + QStringLiteral(" - ") + fileName;
            sources.Icons.AddIcon(name, std::move(entry));
        }
    }
}

int ChooseDefaultSource(const TIconLibrary& sources, int s, int d)
{
    const auto exact = [&](int depth) { return FirstExact(sources, s, depth); };
    const auto smaller = [&](int depth) { return NearestSmaller(sources, s, depth); };
    int i = exact(d);
    // The right size at another depth comes before the right depth at another size: for 48 at 8
    // bits, a 48 x 48 image of 24 bits beats a 40 x 40 image of 8. Each depth has its own order of
    // substitutes, and 32 has none.
    if (i < 0) {
        switch (d) {
        case 24: i = exact(32); break;
        case 8: i = FirstOf({32, 24}, exact); break;
        case 4: i = FirstOf({8, 24, 32}, exact); break;
        default: break;
        }
    }
    // Next come slightly smaller images, within the limit NearestSmaller sets, starting with the
    // wanted depth.
    if (i < 0) {
        switch (d) {
        case 32: i = smaller(32); break;
        case 24: i = FirstOf({24, 32}, smaller); break;
        case 8: i = FirstOf({8, 24, 32}, smaller); break;
        case 4: i = FirstOf({4, 8, 24, 32}, smaller); break;
        default: break;
        }
    }
    // Then the largest 32-bit image that reaches the size on some side, whatever depth was asked
    // for.
    if (i < 0)
        i = Largest32(sources, s);
    if (i < 0 && sources.GetCount() > 0) {
        // Every entry holds one image, so image k is entry k.
        TIcon all;
        // Unlike ImageOf, this reads image 0 without a test, so each entry must hold one. The
        // images are copied because the library keeps its own. An empty library skips this block
        // and gives -1.
        for (int k = 0; k < sources.GetCount(); ++k)
            all.Images().Add(sources.GetIcon(k)->Images()[0]->CreateCopy());
        i = all.Images().IndexOfBestByRatio(s, s, d);
    }
    return i;
}

QString UniteFolderName(const QStringList& files)
{
    const QString folder = files.isEmpty() ? QString() : QFileInfo(QFileInfo(files.first()).path()).fileName();
    // For /art/apps/a.png the result is apps; a file directly under the root has no folder name
    // and gives Icon.
    return folder.isEmpty() ? QStringLiteral("Icon") : folder;
}

QString ProposeUniteName(const QStringList& files)
{
    QStringList names;
    for (const QString& f : files)
        names << BareName(f);
    QString common = names.isEmpty() ? QString() : names.first();
    for (const QString& n : names) {
        int k = 0;
        while (k < common.size() && k < n.size() && common[k] == n[k])
            ++k;
        // The common part can only shrink: door16 and door32 leave door. Letter case counts, and a
        // single file keeps its whole bare name. Under three characters the folder name is used
        // instead.
        common.truncate(k);
    }
    return common.size() < 3 ? UniteFolderName(files) : common;
}

void BuildUniteRow(const TIcon& entry, int size, int depth, int paletteMode, TColor background,
                   TIcon& target)
{
    if (entry.Images().Count() == 0)
        return;
    const TIconImage& image = *entry.Images()[0];
    // An exact match is not converted, so it keeps its pixels, and without a background it is a
    // plain copy.
    if (Exact(&image, size, depth)) {
        if (background == ColorNone)
            target.Images().Add(image.CreateCopy());
        else
            MergeIconImageWithBackgroundColor(target, image, background);
        return;
    }
    TBitmap colour, mask;
    image.Render(nullptr, &colour, ColorNone, &mask);
    // Merged before any placing or scaling, so the later steps work on the finished colours.
    if (background != ColorNone)
        MergeWithBackgroundColor(colour, &mask, background);
    TBitmap made, madeMask;
    // One short side is enough: 24 x 60 for size 48 is placed at x = 12 and y = -6, which loses
    // six rows at the top and six at the bottom.
    if (colour.Width() < size || colour.Height() < size) {
        // Smaller pictures keep their pixels: centred on a transparent square, a longer side cut evenly.
        {
        TBitmap fresh(size, size, colour.PixelFormat());
        made.Swap(fresh);
    }
        // PlaceClipped copies palette indices, which keep their colours only under the source's
        // table.
        if (IsPaletteFormat(made.PixelFormat()))
            made.SetColorTable(colour.ColorTable());
        MakeMonoBitmap(&madeMask);
        madeMask.SetSize(size, size);
        // White in the mask means transparent, so the square starts fully transparent, and the
        // loop below marks the picture's opaque pixels black.
        FillBitmap(madeMask, clWhite);
        const int x = (size - colour.Width()) / 2, y = (size - colour.Height()) / 2;
        PlaceClipped(colour, made, x, y);
        for (int my = 0; my < mask.Height(); ++my)
            for (int mx = 0; mx < mask.Width(); ++mx)
                if (ReadColor(mask, mx, my) != clWhite)
                    WriteColor(madeMask, x + mx, y + my, clBlack);
    } else {
        ConvertRow(colour, &mask, made, madeMask, size, depth, paletteMode);
    }
    // A centred picture has the right size but still the source's format, so a 32-bit picture
    // meant for an 8-bit row is converted here, at unchanged size.
    if (made.PixelFormat() != BitsToPixelFormat(depth) || made.Width() != size || made.Height() != size) {
        TBitmap again, againMask;
        ConvertRow(made, &madeMask, again, againMask, size, depth, paletteMode);
        made.Swap(again);
        madeMask.Swap(againMask);
    }
    target.Images().AddBitmap(made, &madeMask, 0);
}

void ReadUniteSettings(const TCustomIniFile& ini, TUniteSettings& s)
{
    s.Size = ini.ReadString(Section, QStringLiteral("Size"), QString());
    s.ConvMode = ini.ReadInteger(Section, QStringLiteral("Conv"), 0);
    const QString color = ini.ReadString(Section, QStringLiteral("Color"), QString());
    s.HasColor = !color.isEmpty();
    if (s.HasColor) {
        try {
            s.Color = StringToColor(color);
        } catch (const Exception&) {
            // An unreadable colour counts as none and does not stop the reading of settings.
            s.HasColor = false;
        }
    }
}

void WriteUniteSettings(TCustomIniFile& ini, const TUniteSettings& s)
{
    ini.WriteString(Section, QStringLiteral("Size"), s.Size);
    ini.WriteInteger(Section, QStringLiteral("Conv"), s.ConvMode);
    QString color;
    // A colour without a name is stored as a dollar sign and eight hex digits, such as $000080FF.
    // No colour is stored as an empty text, which ReadUniteSettings takes as no colour.
    if (s.HasColor && !ColorToIdent(s.Color, color))
        color = QStringLiteral("$%1").arg(s.Color, 8, 16, QLatin1Char('0')).toUpper();
    ini.WriteString(Section, QStringLiteral("Color"), s.HasColor ? color : QString());
}

QString UniteSizeText(const QStringList& checkedBoxes)
{
    QString text;
    // The last name gets its semicolon too, because UniteSizeHasBox looks for the name together
    // with it.
    for (const QString& name : checkedBoxes)
        text += name + QLatin1Char(';');
    return text;
}

bool UniteSizeHasBox(const QString& text, const QString& boxName)
{
    // Including the semicolon keeps a name from matching the beginning of a longer one.
    return text.contains(boxName + QLatin1Char(';'));
}

} // namespace glint
