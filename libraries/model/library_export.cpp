// The library exports: items to a folder in one format, developer image sets and the portfolio.
#include "libraries/model/library_export.h"

#include "foundation/valuelists.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/resampling.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/fileformats.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/exception.h"
#include "platform/mappedbytes.h"
#include "platform/orderedwork.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "appbase/model/commondialogs_filter.h"
#include "dialogs/model/exportnames.h"
#include "appbase/model/iconapputils.h"
#include "appbase/model/iconorder.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include "appbase/model/settings.h"

namespace glint {

namespace {

// Shared by the ConvertImage calls and the palette reduction in WriteDevImage, so every way to a
// developer picture works with the same threshold.
constexpr int kAlphaThreshold = 80;
// Compared with the summed height of the stacked sheets in BuildPortfolioImage: a stack of exactly
// 9000 rows passes, one of 9001 raises.
constexpr int kMaxPortfolioHeight = 9000;

// Throws instead of returning a result, so the caller's error handling decides what follows: an
// entry in Errors, or the end of a cursor library's run. It has to run before the writer is
// called, while the file already there is still untouched.
void CheckOverwrite(const QString& path, bool overwrite)
{
    if (!overwrite && QFileInfo::exists(path))
        throw Exception(QStringLiteral("File %1 already exists").arg(path));
}

// Takes back what an item whose bytes were found lost wrote: its files, its errors (of bytes
// that were zeros) and its count; they count as lost, with their cause.
struct TLostCheck {
    // Made once per item, before anything of that item is written: the count and the number of
    // errors at this moment are the marks that After returns to. Processed is not among them, so a
    // lost item still counts as processed.
    TLostCheck(TExportRun& r, const TExportHooks& h) : run(r), hooks(h), saved(r.Saved), errors(r.Errors.size()) {}
    TExportRun& run;
    const TExportHooks& hooks;
    int saved;
    qsizetype errors;
    QStringList written;

    void Noted(const QString& path) { written << path; }
    // Before the item is written: false (nothing to write) when it is lost already.
    bool Intact(const TIcon& item, int index, int files)
    {
        // files is the number of files the item would have given; it goes to LostFiles when the
        // item is lost already. The callers then skip the item without calling After, which would
        // count the loss a second time.
        if (ItemBytesIntact(item))
            return true;
        Lost(index, files);
        return false;
    }
    // After: the files written go again when the item was lost meanwhile.
    void After(const TIcon& item, int index)
    {
        if (ItemBytesIntact(item))
            return;
        for (const QString& path : written)
            QFile::remove(path);
        // With Saved at 5 before the item and three files written, Saved stands at 8 here; it
        // returns to 5 and LostFiles grows by 3. An item that was lost before any file of it was
        // written still counts as one lost file, through the max below.
        run.Saved = saved;
        while (run.Errors.size() > errors)
            run.Errors.removeLast();
        Lost(index, std::max<int>(1, int(written.size())));
    }
    void Lost(int index, int files)
    {
        run.LostFiles += files;
        // The hook may be empty, and many items can share one cause: each distinct text is kept
        // once, while the files are counted every time.
        const QString cause = hooks.LostCause ? hooks.LostCause(index) : QString();
        if (!cause.isEmpty() && !run.LostCauses.contains(cause))
            run.LostCauses << cause;
    }
};

// One run of the folder export.
class TItemExporter {
public:
    // Settings and hooks are kept by reference and must outlive the exporter. An exporter serves
    // one run, because the counts in run_ and the names given out by names_ are not reset.
    TItemExporter(bool cursor, const TExportSettings& s, uint32_t hotSpot, const TExportHooks& hooks)
        : cursor_(cursor), s_(s), hotSpot_(hotSpot), hooks_(hooks), format_(FileFormatExporting(s.Format))
    {
    }

    TExportRun Run(const TIconList& items);

private:
    bool Stopped() const { return hooks_.Stop && hooks_.Stop(); }
    void Noted(const QString& path)
    {
        // Called only after a write has succeeded. The file is counted and remembered for a
        // possible take-back before the hook runs, so a hook that throws cannot leave a written
        // file unrecorded.
        ++run_.Saved;
        if (check_)
            check_->Noted(path);
        if (hooks_.Saved)
            hooks_.Saved(path);
    }
    // What the format's writers are told of the item in working_.
    TItemExport Item()
    {
        // The result points into this exporter (working_, cursorCopy_, run_.Errors) and into the
        // settings' colours, so it is built anew for each write and must not be kept beyond the
        // run.
        TItemExport e;
        e.Work = &working_;
        e.Cursor = cursor_ ? &cursorCopy_ : nullptr;
        e.HotSpot = hotSpot_;
        e.Ext = s_.Format.toLower();
        if (!cursor_ && s_.SortImages)
            e.SortImages = [](TIcon& icon) { SortIconImagesByDepth(icon); };
        e.Background = [colors = &s_.Colors](int bits) { return colors->BackOfDepth(bits); };
        e.XpmCharType = s_.XpmCharType;
        // Writers add their notes to the same list as the failures, so TLostCheck removes them too
        // when the item turns out to be lost.
        e.Notes = &run_.Errors;
        return e;
    }
    // The icon library collects each failure and goes on; the cursor library stops at the first.
    template <typename F>
    void Guarded(F&& write)
    {
        // A cursor library's error passes through to the catch around the item loop, which stores
        // it in Fatal. For an icon library the error ends only this one file, and the loop goes on
        // with the next image or item.
        if (cursor_) {
            write();
            return;
        }
        try {
            write();
        } catch (const std::exception& e) {
            run_.Errors << QString::fromUtf8(e.what());
        }
    }
    void ApplyFilter();
    // Files of many items in a format that encodes on any thread (PNG): the images encoded ahead
    // on the machine's cores, every file still named, checked, written and reported here in
    // order. False when the run is not of that kind.
    bool RunEncodedAhead(const TIconList& items);
    void WriteItem(const QString& name);
    void WriteImage(int index, const QString& path);

    bool cursor_;
    const TExportSettings& s_;
    uint32_t hotSpot_;
    const TExportHooks& hooks_;
    const TFileFormat* format_; // the entry writing the export's extension; nullptr writes nothing
    TExportRun run_;
    TExportNamer names_;
    TIcon working_;
    TAdvancedCursor cursorCopy_;
    // The item being written.
    TLostCheck* check_ = nullptr;
};

void TItemExporter::ApplyFilter()
{
    // Works on the copy in working_, so the library's own item keeps all its images. Mode 1
    // deletes from the end, which keeps the remaining indexes valid and leaves image 0; an item
    // with one image is unchanged.
    TIconImageList& images = working_.Images();
    if (s_.FilterMode == 1) {
        for (int i = images.Count() - 1; i >= 1; --i)
            images.Delete(i);
    } else if (s_.FilterMode == 2) {
        AddFilteredIconFormats(working_);
        RemoveFilteredIconFormats(working_);
        if (cursor_)
            OrderStandardFormats(working_);
    }
}

void TItemExporter::WriteItem(const QString& name)
{
    // format_ is not null here, since Run calls this only for a format that has ExportItem. The
    // return comes before a name is taken, so the skipped item uses up no file name.
    if (cursor_ && format_->ExportIconsOnly)
        return; // nothing to write for cursors; the item still counts as processed
    const QString path = names_.Next(s_.Folder, name, s_.Format);
    CheckOverwrite(path, s_.Overwrite);
    format_->ExportItem(Item(), path);
    Noted(path);
}

void TItemExporter::WriteImage(int index, const QString& path)
{
    // A format without an image writer writes nothing and counts nothing; by then Run has already
    // taken the name and checked for an existing file.
    if (!format_ || !format_->ExportImage)
        return;
    format_->ExportImage(Item(), index, path);
    Noted(path);
}

// One item's images as PNG files would hold them, encoded ahead; an image whose encoding failed
// keeps what it raised.
struct TEncodedItem {
    // Info holds what the namer needs to know of the image, because the copied icon is gone by the
    // time the file is named.
    struct TImage {
        TExportNamer::Image Info;
        QByteArray Bytes;
        std::exception_ptr Error;
    };
    std::vector<TImage> Images;
};

bool TItemExporter::RunEncodedAhead(const TIconList& items)
{
    // The filter by resolution converts images with the settings' rules: on this thread only.
    if (!format_ || !format_->EncodeImage || s_.FilterMode == 2 || BatchThreads() <= 1)
        return false;
    // The copies are made here: reading a library item may settle what it holds.
    std::vector<int> order;
    // Runs parallel to order: copies[j] is the copy of the library item at index order[j]. Both
    // are declared before the ordered work, so they outlive the workers that use them.
    std::vector<std::unique_ptr<TIcon>> copies;
    try {
        for (int k = 0; k < items.Count(); ++k)
            if (items.GetIcon(k)->Selected) {
                order.push_back(k);
                copies.push_back(std::make_unique<TIcon>());
                copies.back()->Assign(items.GetIcon(k));
            }
    } catch (const std::exception&) {
        return false; // the run on one thread meets the failure where it belongs
    }
    const bool firstOnly = s_.FilterMode == 1;
    TOrderedWork<TEncodedItem> ahead(int(order.size()), [&](int j) {
        // This may run on a worker thread. Each call touches only its own element of copies and
        // takes the icon out of it, so no lock is needed and the images are freed as soon as they
        // are encoded.
        std::unique_ptr<TIcon> icon = std::move(copies[size_t(j)]);
        TIconImageList& images = icon->Images();
        if (firstOnly)
            for (int i = images.Count() - 1; i >= 1; --i)
                images.Delete(i);
        TEncodedItem out;
        for (int i = 0; i < images.Count(); ++i) {
            TEncodedItem::TImage e;
            const TIconImage& image = *images[i];
            // The last value tells whether another image has the same size: for 32x32 at 8 and at
            // 32 bits it is true for both. It is worked out after the first-image filter, so only
            // images that will be written count.
            e.Info = {image.GetWidth(), image.GetHeight(), image.GetBitsPerPixel(),
                      images.CountOfSize(image.GetWidth(), image.GetHeight()) > 1};
            try {
                e.Bytes = format_->EncodeImage(image);
            } catch (...) {
                // The error is carried back to the writing loop, which raises it at this image's
                // turn, so errors appear in the order of the files.
                e.Error = std::current_exception();
            }
            out.Images.push_back(std::move(e));
        }
        return out;
    });
    if (!ahead.Threaded())
        return false;
    try {
        for (int j = 0; j < int(order.size()); ++j) {
            const TEncodedItem item = ahead.Take(j);
            // An item without images is passed over before the filter, as on one thread.
            if (items.GetIcon(order[size_t(j)])->Images().Count() == 0)
                continue;
            ++run_.Processed;
            const int index = order[size_t(j)];
            TLostCheck check(run_, hooks_);
            if (!check.Intact(*items.GetIcon(index), index, int(item.Images.size())))
                continue;
            check_ = &check;
            const QString& name = items.Name(index);
            // An item with a single image gets the resolution in its name only when
            // ApplyToOneImage is set; with two or more images UseResolution is enough.
            const bool resolution = s_.UseResolution && (item.Images.size() >= 2 || s_.ApplyToOneImage);
            for (const TEncodedItem::TImage& image : item.Images) {
                Guarded([&] {
                    const QString path = names_.Next(s_.Folder, name, s_.Format, resolution, s_.AppendDepth, image.Info);
                    CheckOverwrite(path, s_.Overwrite);
                    // Raised after the name is taken and checked, as when a writer fails on one
                    // thread, so the names of later files come out the same either way.
                    if (image.Error)
                        std::rethrow_exception(image.Error);
                    SaveBytesToFile(path, image.Bytes);
                    Noted(path);
                });
                // This leaves only the image loop, so the files already written still go through
                // After. Stop is asked again below and has to keep answering true for the run to
                // end.
                if (Stopped())
                    break;
            }
            check_ = nullptr;
            check.After(*items.GetIcon(index), index);
            if (Stopped())
                break;
        }
    } catch (const std::exception& e) {
        // The check it pointed to was destroyed when the exception left the loop body, so the
        // pointer must not stay set.
        check_ = nullptr;
        run_.Fatal = QString::fromUtf8(e.what());
    }
    return true;
}

TExportRun TItemExporter::Run(const TIconList& items)
{
    if (RunEncodedAhead(items))
        return run_;
    try {
        for (int k = 0; k < items.Count(); ++k) {
            const TIcon& item = *items.GetIcon(k);
            if (!item.Selected)
                continue;
            // Filtering and sorting change this copy, never the library's item. Items without
            // images are passed over before they count as processed.
            working_.Assign(&item);
            if (working_.Images().Count() == 0)
                continue;
            if (cursor_)
                cursorCopy_.Assign(&working_);
            ++run_.Processed;
            ApplyFilter();
            TLostCheck check(run_, hooks_);
            // A format with ExportItem puts the whole item in one file; the others give one file
            // per image left by the filter. That number is also what a lost item adds to
            // LostFiles.
            const bool wholeItem = format_ && format_->ExportItem;
            if (!check.Intact(item, k, wholeItem ? 1 : working_.Images().Count()))
                continue;
            check_ = &check;
            const QString& name = items.Name(k);
            if (wholeItem) {
                Guarded([&] { WriteItem(name); });
            } else {
                const TIconImageList& images = working_.Images();
                const bool resolution = s_.UseResolution && (images.Count() >= 2 || s_.ApplyToOneImage);
                for (int i = 0; i < images.Count(); ++i) {
                    Guarded([&] {
                        const TIconImage& image = *images[i];
                        TExportNamer::Image info{image.GetWidth(), image.GetHeight(), image.GetBitsPerPixel(),
                                                 images.CountOfSize(image.GetWidth(), image.GetHeight()) > 1};
                        const QString path = names_.Next(s_.Folder, name, s_.Format, resolution, s_.AppendDepth, info);
                        CheckOverwrite(path, s_.Overwrite);
                        WriteImage(i, path);
                    });
                    if (Stopped())
                        break;
                }
            }
            check_ = nullptr;
            check.After(item, k);
            if (Stopped())
                break;
        }
    } catch (const std::exception& e) {
        check_ = nullptr;
        // Only the cursor library lets an error through: it ends the run.
        run_.Fatal = QString::fromUtf8(e.what());
    }
    return run_;
}

// ---- developer sets ----

// The image put unscaled at the top left of a 24-bit sheet of the colour, through its mask.
void PutOnSheet(const TBitmap& image, const TBitmap& mask, TBitmap& sheet, int width, int height, TColor color)
{
    sheet.SetPixelFormat(pf24bit);
    sheet.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels outside the image keep the sheet's colour, and an image larger than the sheet
            // is cut off at the right and bottom.
            TColor c = color;
            if (x < image.Width() && y < image.Height()) {
                const TColor m = ReadColor(mask, x, y) & 0xFFFFFF;
                // A white mask pixel keeps the background and a black one replaces it. With mask
                // 0xFFFFFF and image 0 the result is the sheet colour; with mask 0 and image
                // 0x123456 it is 0x123456. A white mask over a nonzero image pixel inverts those
                // bits of the background.
                c = (c & m) ^ (ReadColor(image, x, y) & 0xFFFFFF);
            }
            WriteColor(sheet, x, y, c);
        }
}

void WriteDevImage(const TIconImage& image, const TDevExportSettings& s, const TListLongint& palette,
                   const QString& path)
{
    const int W = s.Width, H = s.Height, D = s.Depth;
    const TFileFormat* writer = FileFormatExportingForDev(s.Format);
    if (!writer)
        throw Exception(QStringLiteral("No format is written as %1").arg(path));
    // An image already at the chosen depth goes to the writer as it is, without rendering or
    // conversion. A background always needs the longer way, since the image has to be drawn on it.
    if (image.GetBitsPerPixel() == D && !s.UseBackground) {
        writer->DevExportImage(image, D, path);
        return;
    }
    TBitmap raw, rawMask, picture, mask;
    // An untouched image of the chosen size whose PNG bytes hold alpha its depth drops (a
    // palette's partial alpha) keeps that alpha at 32 bits.
    if (D == 32 && !s.UseBackground && image.GetWidth() == W && image.GetHeight() == H &&
        image.StoredPicture32(picture)) {
        writer->DevExportPicture(picture, nullptr, path);
        return;
    }
    image.Render(nullptr, &raw, ColorNone, &rawMask);
    const TListLongint* pal = s.UseBackground ? &palette : nullptr;
    auto convert = [&](TPixelFormat format, int w, int h, TBitmap& target, TBitmap& targetMask) {
        ConvertImage(raw, &rawMask, target, &targetMask, format, w, h, 2, kAlphaThreshold, false, 0, pal, false);
    };
    if (!s.UseBackground) {
        convert(BitsToPixelFormat(D), W, H, picture, mask);
    } else if (D == 32) {
        TBitmap converted, convertedMask;
        convert(pf32bit, W, H, converted, convertedMask);
        // The sheet starts fully opaque in the background colour, so the converted image drawn
        // over it blends into the colour and leaves no transparency.
        SetupBitmap32Filled(picture, W, H, ColorToPixel(s.Background) | 0xFF000000u);
        DrawBitmap32Over(converted, picture);
    } else {
        const TBitmap* source = &raw;
        const TBitmap* sourceMask = &rawMask;
        TBitmap image24, mask24;
        // PutOnSheet reads colour and mask only and drops the top byte of a pixel, so a 32-bit
        // image is first converted at its own size to 24 bits with a mask.
        if (raw.PixelFormat() == pf32bit) {
            convert(pf24bit, raw.Width(), raw.Height(), image24, mask24);
            source = &image24;
            sourceMask = &mask24;
        }
        TBitmap sheet;
        PutOnSheet(*source, *sourceMask, sheet, W, H, s.Background);
        if (D == 8)
            ReduceColorsToPalette(sheet, picture, false, false, &palette, nullptr, 256, 0, kAlphaThreshold);
        else
            picture.Swap(sheet);
    }
    // The mask goes along only where it still says something: on a background the picture is
    // already filled, and a 32-bit picture is handed over without one.
    writer->DevExportPicture(picture, !s.UseBackground && D != 32 ? &mask : nullptr, path);
}

} // namespace

QString ExportSummary(const TExportRun& run)
{
    QString summary = QStringLiteral("Processed icons: %1\nSaved files: %2").arg(run.Processed).arg(run.Saved);
    // With 5 files saved and 2 lost the line reads "Saved files: 5 of 7; 2 lost when ...". The
    // causes are filled in last, so a %1 inside their text is not taken for a placeholder.
    if (run.LostFiles > 0)
        summary += QStringLiteral(" of %1; %2 lost when %3")
                       .arg(run.Saved + run.LostFiles)
                       .arg(run.LostFiles)
                       .arg(run.LostCauses.isEmpty() ? QStringLiteral("their file changed")
                                                     : run.LostCauses.join(QStringLiteral(", ")));
    return summary;
}

bool ItemBytesIntact(const TIcon& item)
{
    // One changed image makes the whole item count as lost; an item without images counts as
    // intact.
    for (int k = 0; k < item.ImagesAsRead().Count(); ++k)
        if (!item.ImagesAsRead()[k]->FileBytesIntact())
            return false;
    return true;
}

TExportRun ExportLibraryItems(const TIconList& items, bool cursorLibrary, const TExportSettings& settings,
                              uint32_t hotSpot, const TExportHooks& hooks)
{
    // Every file can be written again from the library: no sync to disk per new file.
    const TDirectNewFiles direct;
    TItemExporter exporter(cursorLibrary, settings, hotSpot, hooks);
    return exporter.Run(items);
}

void OrderStandardFormats(TIcon& icon)
{
    static constexpr std::pair<int, int> kPairs[] = {{48, 4}, {32, 4}, {16, 4}, {48, 8}, {32, 8},
                                                     {16, 8}, {48, 32}, {32, 32}, {16, 32}};
    TIcon ordered;
    TIconImageList& images = icon.Images();
    // The first image matching each pair is moved to ordered, and the break is needed because the
    // list has changed under the index. What matches no pair, or repeats one, follows afterwards:
    // 32x32x32, 64x64x32, 48x48x4 becomes 48x48x4, 32x32x32, 64x64x32.
    for (const auto& [side, bits] : kPairs)
        for (int i = 0; i < images.Count(); ++i) {
            const TIconImage& image = *images[i];
            if (image.GetWidth() == side && image.GetHeight() == side && image.Entry().wBitCount == bits) {
                ordered.Images().TakeFrom(&icon, i);
                break;
            }
        }
    ordered.Images().TakeAllFrom(icon);
    images.TakeAllFrom(ordered);
}

QStringList ListExportSizes(const TIconList& items, bool all)
{
    std::map<std::pair<int, int>, int> counts;
    for (int k = 0; k < items.Count(); ++k) {
        const TIcon& item = *items.GetIcon(k);
        if (!all && !item.Selected)
            continue;
        // The set counts a size once per item, however many depths it has. An item with 32x32 at
        // two depths and 16x16, plus another with 32x32, gives 1 for 16x16 and 2 for 32x32.
        std::set<std::pair<int, int>> sizes;
        for (const auto& image : item.Images())
            if (image->HasData())
                sizes.insert({image->GetWidth(), image->GetHeight()});
        for (const auto& size : sizes)
            ++counts[size];
    }
    QStringList lines;
    for (const auto& [size, count] : counts)
        lines << QStringLiteral("%1x%2 (found images: %3)").arg(size.first).arg(size.second).arg(count);
    return lines;
}

const TIconImage* ChooseDevImage(const TIcon& item, int W, int H, int D)
{
    std::vector<int> order;
    // The depths are tried in this order at the exact size. For 24 bits an image up to 64 wide
    // prefers 8 bits as second choice and a wider one 32; the repeated 32 then only looks again
    // for what was not found. Other depths leave the list empty and go straight to the best image.
    if (D == 8)
        order = {8, 24, 32};
    else if (D == 24)
        order = {24, W > 64 ? 32 : 8, 32};
    else if (D == 32)
        order = {32, 24, 8};
    for (int depth : order)
        if (const TIconImage* found = item.FindExactImage(W, H, depth))
            return found;
    // The best image may have another size, which is why ExportForDevelopment compares the width
    // before it writes.
    return item.GetBestImage(W, H, 0);
}

TExportRun ExportForDevelopment(const TIconList& items, bool all, const TDevExportSettings& s,
                                const TExportHooks& hooks)
{
    const TDirectNewFiles direct;
    TExportRun run;
    TExportNamer names;
    TListLongint palette;
    // The background colour is the palette's only entry; WriteDevImage passes it to the colour
    // reduction, and without a background it uses no palette.
    if (s.UseBackground)
        palette.Add(int32_t(s.Background & 0xFFFFFF));
    for (int k = 0; k < items.Count(); ++k) {
        const TIcon& item = *items.GetIcon(k);
        if (!all && !item.Selected)
            continue;
        // Counted before an image is chosen, so an item with no image of the asked width appears
        // in Processed but adds no file and no error.
        ++run.Processed;
        const TIconImage* image = ChooseDevImage(item, s.Width, s.Height, s.Depth);
        if (!image || image->GetWidth() != s.Width)
            continue;
        TLostCheck check(run, hooks);
        if (!check.Intact(item, k, 1))
            continue;
        try {
            const QString path = names.Next(s.Folder, items.Name(k), s.Format);
            CheckOverwrite(path, s.Overwrite);
            WriteDevImage(*image, s, palette, path);
            ++run.Saved;
            check.Noted(path);
            if (hooks.Saved)
                hooks.Saved(path);
        } catch (const std::exception& e) {
            run.Errors << QString::fromUtf8(e.what());
        }
        // Runs after a failed write as well: when the bytes were lost, the error just collected is
        // dropped and the item counts as one lost file instead.
        check.After(item, k);
        if (hooks.Stop && hooks.Stop())
            break;
    }
    return run;
}

// ---- portfolio ----

void BuildPortfolioImage(TIconList& items, int currentIndex, TBitmap& target)
{
    // Returning here also protects the selection of item 0 further down, which needs at least one
    // item.
    if (items.Count() == 0)
        return;
    int selected = 0;
    for (int k = 0; k < items.Count(); ++k)
        selected += items.GetIcon(k)->Selected ? 1 : 0;
    // With at most one item selected and the current one selected, the current item is the only
    // one. A single selected item that is not the current one goes through the stacking below.
    if (selected <= 1 && currentIndex >= 0 && currentIndex < items.Count() && items.GetIcon(currentIndex)->Selected) {
        DrawPortfolioImage(*items.GetIcon(currentIndex), target);
    } else {
        // This changes the library itself: the first item stays selected after the picture is
        // built.
        if (selected == 0)
            items.GetIcon(0)->Selected = true;
        TBitmap sheet(0, 0, pf32bit);
        for (int k = 0; k < items.Count(); ++k) {
            if (!items.GetIcon(k)->Selected)
                continue;
            TBitmap scratch;
            DrawPortfolioImage(*items.GetIcon(k), scratch);
            // Checked before the larger bitmap is made. The target receives the stack only at the
            // end, so it is unchanged when this raises.
            if (scratch.Height() + sheet.Height() > kMaxPortfolioHeight)
                throw Exception(QStringLiteral("Too large image"));
            // Rows keep their content when the bitmap grows; the new rows start white.
            const int top = sheet.Height();
            const int oldWidth = sheet.Width();
            // Sheets of 300x200 and 400x150 give 400x350: the second starts at row 200, and the
            // first has 100 white pixels to its right. The copies below take four bytes per pixel,
            // so each drawn sheet has to be 32-bit.
            TBitmap grown(std::max(oldWidth, scratch.Width()), top + scratch.Height(), pf32bit);
            FillBitmap32(grown, 0xFFFFFFFFu);
            for (int y = 0; y < top; ++y)
                std::memcpy(grown.ScanLine(y), sheet.ScanLine(y), size_t(oldWidth) * 4);
            for (int y = 0; y < scratch.Height(); ++y)
                std::memcpy(grown.ScanLine(top + y), scratch.ScanLine(y), size_t(scratch.Width()) * 4);
            sheet.Swap(grown);
        }
        target.Swap(sheet);
    }
    target.SetPixelFormat(pf24bit);
}

} // namespace glint
