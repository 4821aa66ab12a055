// The file formats, one entry each, filled on first use so that every program and test sees
// the same formats without a registration call of its own.
#include "iconformats/fileformats.h"
#include "iconformats/fileformats_sniff.h"

#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "iconformats/icon.h"
#include "iconformats/componentresources.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/gifimage.h"
#include "iconformats/wbmpimage.h"
#include "iconformats/gifframes.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/pictureimport.h"
#include "iconformats/iconcollection.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconresupdate.h"
#include "iconformats/imagebridge.h"
#include "iconformats/macwinicon.h"
#include "iconformats/picturewriters.h"
#include "iconformats/pngimage.h"
#include "iconformats/psdimage.h"
#include "iconformats/iconimage.h"
#include "iconformats/tgaimageen.h"
#include "iconformats/tiffimageen.h"
#include "iconformats/xpmimage.h"
#include "platform/colormatch.h"
#include "platform/jpegimage.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <QFileInfo>

#include <algorithm>

namespace glint {

namespace {

// Keeps a table of file format entries and answers from it which code reads, imports, writes,
// exports or recognises a given kind, extension or content. The short adapters give the library
// routines one signature per job, so that an entry can hold them as plain functions. The table
// lives in a static built by the first call that needs it, and that construction also hooks the
// platform's picture lookup. Lookups walk the entries in order and hand out pointers into the
// table, so entry order settles ties, and a later registration or removal can leave earlier
// pointers dangling. The dialog texts and their index lookups are sorted from the same entries,
// which keeps rows and answers in step.
constexpr int kWriteAlphaThreshold = 80;

// ---- readers ----

bool ReadThroughImageLoader(const QString& path, int, bool, TBitmap& bitmap, TBitmap&)
{
    // The result of a picture reader says whether it filled the mask. This one leaves the mask
    // parameter alone and returns false, so a caller must not use the mask afterwards; the
    // threshold is ignored too.
    TBitmapFix32 picture;
    LoadImageFileToBitmap(path, picture);
    bitmap.Assign(picture.Bitmap());
    return false;
}

// Loads through the bitmap class itself instead of the general image loader. As there, no mask is
// filled and the result is false.
bool ReadBmp(const QString& path, int, bool, TBitmap& bitmap, TBitmap&)
{
    TBitmapFix32 picture;
    picture.LoadFromFile(path);
    bitmap.Assign(picture.Bitmap());
    return false;
}

// Fills bitmap and mask in one call whether or not a mask was asked for: the flag is unnamed here
// and the result is always true. The threshold goes on to the loader.
bool ReadPng(const QString& path, int threshold, bool, TBitmap& bitmap, TBitmap& mask)
{
    LoadPngToBitmapAndMask(path, threshold, bitmap, mask);
    return true;
}

// Here the flag chooses between two loaders. With it, bitmap and mask are both filled and the
// threshold counts; without it the picture is loaded whole, the threshold is unused and the mask
// stays as the caller passed it.
bool ReadTga(const QString& path, int threshold, bool withMask, TBitmap& bitmap, TBitmap& mask)
{
    if (withMask) {
        LoadTgaToBitmap32(path, threshold, bitmap, mask);
        return true;
    }
    TBitmapFix32 picture;
    LoadTgaToBitmapFix32(picture, path);
    bitmap.Assign(picture.Bitmap());
    return false;
}

// The last parameter of these icon readers is an image limit. It is part of the shared signature,
// but ReadAni alone passes it on; the others load the file without regard to it.
void ReadIconFile(const QString& path, TIcon& icon, int) { icon.LoadFromFile(path); }
void ReadAni(const QString& path, TIcon& icon, int maxImages) { icon.LoadFromAniFile(path, maxImages); }
void ReadProject(const QString& path, TIcon& icon, int) { LoadIconFromProjectFile(icon, path); }
void ReadIcns(const QString& path, TIcon& icon, int) { ImportIcnsFile(path, icon); }
void ReadResources(const QString& path, TIcon& icon, int) { LoadDcrFileToIcon(path, icon); }

// Layers flattened into the images, as a library item holds them.
void ReadFlatProject(const QString& path, TIcon& icon)
{
    TIconProject project;
    project.LoadFromFile(path);
    project.AssignTo(icon);
}

// Serves icon and cursor libraries through one entry. The icon library wins when both pointers are
// set, and the cursor library is dereferenced untested when there is none, so one of them must be
// given. Appending and loading are separate methods of the libraries, and their result is passed
// straight back.
bool ReadModuleItems(const QString& path, TIconLibrary* icons, TCursorLibrary* cursors, bool append)
{
    if (icons)
        return append ? icons->AppendFromFile(path) : icons->LoadFromFile(path);
    return append ? cursors->AppendFromFile(path) : cursors->LoadFromFile(path);
}

// The unnamed flag is the append request, which is ignored here: the same loader call is made
// either way. The result is always true, so it tells the caller nothing about how many items were
// found. As in ReadModuleItems, one of the two pointers must be set.
bool ReadResourceItems(const QString& path, TIconLibrary* icons, TCursorLibrary* cursors, bool)
{
    if (icons)
        LoadDcrFileToIconLibrary(path, *icons);
    else
        LoadDcrFileToCursorLibrary(path, *cursors);
    return true;
}

// The table's signature has the path first, while the image routines take the icon first. The
// adapters that follow exist for that swap, so check the argument order when adding another.
void AddGif(const QString& path, TIcon& icon, bool allowLarge, int& width, int& height)
{
    AddGifImage(icon, path, allowLarge, width, height);
}
void AddGifResized(const QString& path, TIcon& icon, int width, int height, bool keepAspect, int threshold,
                   int filter)
{
    AddGifImageResized(icon, path, width, height, keepAspect, threshold, filter);
}
void AddGifFrames(const QString& path, TIcon& icon) { AddAnimatedGifFrames(path, icon); }
void AddPsd(const QString& path, TIcon& icon, bool allowLarge, int& width, int& height)
{
    AddPsdImage(icon, path, allowLarge, width, height);
}
void AddPsdResized(const QString& path, TIcon& icon, int width, int height, bool keepAspect, int threshold,
                   int filter)
{
    AddPsdImageResized(icon, path, width, height, keepAspect, threshold, filter);
}

// One layer: that layer (the composite when the layer is empty); several: the composite.
void ReadPsdPicture(const QString& path, TBitmap& picture)
{
    // The layer count decides what is tried first, and the test for an empty picture then covers
    // two cases at once: several layers, where nothing was drawn yet, and a single layer that gave
    // nothing. This works only while the picture arrives empty; one with content would be kept in
    // place of the composite.
    TPSDImage psd;
    psd.LoadFromFile(path);
    if (psd.LayerCount() == 1)
        psd.GetLayerBitmap(0, picture);
    if (picture.Empty())
        picture.Assign(psd.Bitmap());
}

void ReadXpmPicture(const QString& path, TBitmap& picture)
{
    TXPMImage xpm;
    xpm.LoadFromFile(path);
    picture.Assign(xpm.Bitmap());
}

// The picture with its mask: masked pixels become transparent.
void ReadXbmPicture(const QString& path, TBitmap& picture)
{
    // The order of the two last steps matters: the picture has no transparency of its own until
    // the mask is merged in, so the transparent pixels can be zeroed only afterwards.
    TXBMImage xbm;
    xbm.LoadFromFile(path);
    ImageMaskToBitmap32(xbm.Bitmap(), xbm.Mask.get(), picture);
    ZeroTransparentPixels32(picture);
}

// The import by name: formats with readers of their own.

void ImportWbmp(const QString& path, TIcon& icon, bool allowLarge, int& width, int& height)
{
    AddWbmpImage(icon, path, allowLarge, width, height);
}
void ImportXpm(const QString& path, TIcon& icon, bool allowLarge, int& width, int& height)
{
    AddXpmImage(icon, path, allowLarge, width, height);
}
// X bitmaps take no part in the choice about large images, so that flag is dropped. The size
// references are passed on as they come.
void ImportXbm(const QString& path, TIcon& icon, bool, int& width, int& height)
{
    AddXbmImage(icon, path, width, height);
}
// Adds the images of the file without reporting a size: width and height keep whatever the caller
// put there.
void ImportMacIcon(const QString& path, TIcon& icon, bool, int&, int&) { AddMacIconImages(icon, path); }

void ImportWbmpResized(const QString& path, TIcon& icon, int width, int height, bool keepAspect, int threshold,
                       int filter)
{
    AddWbmpImageResized(icon, path, width, height, keepAspect, threshold, filter);
}
void ImportXpmResized(const QString& path, TIcon& icon, int width, int height, bool keepAspect, int threshold,
                      int filter)
{
    AddXpmImageResized(icon, path, width, height, keepAspect, threshold, filter);
}
// X bitmaps keep their own size.
void ImportXbmResized(const QString& path, TIcon& icon, int, int, bool, int, int)
{
    // AddXbmImage wants the size by reference, so two locals take it and are thrown away. The
    // size, aspect, threshold and filter the caller asked for have no effect on this format.
    int width = 0, height = 0;
    AddXbmImage(icon, path, width, height);
}
void ImportMacIconResized(const QString& path, TIcon& icon, int width, int height, bool keepAspect,
                          int threshold, int filter)
{
    AppendIcnsSized(icon, path, width, height, keepAspect, threshold, filter);
}
void ImportMetafileResized(const QString& path, TIcon& icon, int width, int height, bool keepAspect,
                           int threshold, int filter)
{
    AppendMetafileSized(icon, path, width, height, keepAspect, threshold, filter);
}

// ---- writers ----

uint32_t FirstHotSpot(const TIcon& icon)
{
    // An icon without images yields the packed value 0, which is the top left corner, so callers
    // need no check of their own before asking.
    if (icon.Images().Count() == 0)
        return 0;
    const TIconImage* first = icon.Images().Get(0);
    // Y goes to the upper 16 bits and X to the lower. With X = 5 and Y = 3 the result is 3 * 65536
    // + 5 = 196613. The casts to uint16_t come first so that a negative X cannot spread its sign
    // bits over Y.
    return uint32_t(uint16_t(first->CursorHotSpotY())) << 16 | uint16_t(first->CursorHotSpotX());
}

// The current value goes in as the suggestion and may come back changed. Without a handler the
// answer counts as yes and the value stays. False means that the user declined; the writers then
// return false before they touch the file.
bool AskHotSpot(const TDocumentSave& save, uint32_t& hotSpot)
{
    return save.AskHotSpotQuestion ? save.AskHotSpotQuestion(hotSpot) : true;
}

// Icon documents as icon or cursor files (a cursor file asks for the one hot spot of all its
// images where asked); cursor documents as cursor files under either extension.
bool WriteIconOrCursorFile(const TIcon& work, const TDocumentSave& save, const QString& path)
{
    // The tests are ordered. A cursor document is decided first, so the extension no longer
    // matters for it. Then comes an exact, case-sensitive match with "ico", so the extension must
    // arrive in lower case. Anything else is written as a cursor file, with or without the
    // question.
    if (save.Cursor) {
        work.SaveToCursorFile(path);
    } else if (save.Ext == u"ico") {
        work.SaveToFile(path);
    } else if (save.AskHotSpot) {
        // The first image's hot spot is the suggestion, and the one answer is then applied to the
        // file as a whole. Returning on a refusal before the save call leaves the target path
        // untouched.
        uint32_t hotSpot = FirstHotSpot(work);
        if (!AskHotSpot(save, hotSpot))
            return false;
        work.SaveToCursorFileWithHotSpot(path, hotSpot);
    } else {
        // Without a question the document is first copied into a cursor object, and that object
        // does the writing. The work icon itself is const here and stays as it was.
        TAdvancedCursor cursor;
        cursor.Assign(&work);
        cursor.SaveToCursorFile(path);
    }
    return true;
}

// The kind of document picks the statement form, and the resource name comes from the save
// request. The library export takes it from the file name instead, see ExportResourceScript.
bool WriteResourceScript(const TIcon& work, const TDocumentSave& save, const QString& path)
{
    if (save.Cursor)
        work.SaveToCursorRCFile(path, save.ResourceName);
    else
        work.SaveToRCFile(path, save.ResourceName);
    return true;
}

// The largest image with a hot spot: the first image's, or the answer to the question.
bool WriteXbm(const TIcon& work, const TDocumentSave& save, const QString& path)
{
    // The suggestion comes from the first image although the picture written is the largest one,
    // and the two can differ in an icon of several images. The packed value is handed on as a
    // signed 32-bit number with the same bits.
    uint32_t hotSpot = FirstHotSpot(work);
    if (save.AskHotSpot && !AskHotSpot(save, hotSpot))
        return false;
    SaveIconAsXbm(work, LargestImageIndex(work), int32_t(hotSpot), path);
    return true;
}

// The picture of a bitmap file, for Save As and the folder export alike: 32-bit images keep
// their alpha, 8-bit ones their palette where it has room for the background; the others are
// flattened onto it.
void BmpPicture(const TIconImage& image, TColor background, TBitmap& bitmap)
{
    // The background plays no part at 32 bits. At 8 bits it is drawn under the image with the
    // palette kept where possible, and at the remaining depths, 1, 4 or 24 bits for example, the
    // image is flattened.
    const int bits = image.GetBitsPerPixel();
    if (bits == 32)
        image.Render(nullptr, &bitmap, 0, nullptr);
    else if (bits == 8)
        RenderIconImageOnColor(image, bitmap, background);
    else
        FlattenIconImage(image, bitmap, background);
}

// Image writers get both the whole icon and one chosen image. Formats for a single picture mostly
// use the image; the project, Photoshop and Macintosh writers use the icon, and WriteXpm looks up
// the largest image itself. A new writer should use the parameter that matches its entry's
// OneImage flag.
void WriteBmp(const TIcon&, const TIconImage& image, const TImageWrite& how, const QString& path)
{
    TBitmap bitmap;
    BmpPicture(image, how.Background, bitmap);
    bitmap.SaveToFile(path);
}

// JPEG stores no transparency, so the image has to be flattened onto the background. It is drawn
// straight into the bitmap of the JPEG object, which saves a second copy.
void WriteJpeg(const TIcon&, const TIconImage& image, const TImageWrite& how, const QString& path)
{
    TJPEGImage picture;
    FlattenIconImage(image, picture.Bitmap(), how.Background);
    SaveGraphicAsJpeg(picture, 100, path);
}

void WritePng(const TIcon&, const TIconImage& image, const TImageWrite&, const QString& path)
{
    SaveIconImageAsPng(image, path);
}

// The icon is copied into a temporary project, which does the saving. The single image and the
// write options are unused because a project holds the complete icon.
void WriteProject(const TIcon& work, const TIconImage&, const TImageWrite&, const QString& path)
{
    TIconProject project;
    project.Assign(work);
    project.SaveToFile(path);
}

// A GIF pixel is either opaque or transparent, so partial alpha has to be cut at a threshold. The
// background is not used, since transparency survives in the file.
void WriteGif(const TIcon&, const TIconImage& image, const TImageWrite&, const QString& path)
{
    TGIFImage gif;
    IconImageToGif(image, kWriteAlphaThreshold, gif);
    gif.SaveToFile(path);
}

void WritePsd(const TIcon& work, const TIconImage&, const TImageWrite&, const QString& path) { SaveIconAsPsd(work, path); }

// Works on one opaque picture: transparency is settled by the background before the bitmap writer
// sees it.
void WriteWbmp(const TIcon&, const TIconImage& image, const TImageWrite& how, const QString& path)
{
    TBitmap bitmap;
    FlattenIconImage(image, bitmap, how.Background);
    SaveBitmapAsWbmp(bitmap, path);
}

// The image passed in is ignored. XPM saving works by index within the icon, so the index of the
// largest image is computed here. The character type is the one write option this format takes.
void WriteXpm(const TIcon& work, const TIconImage&, const TImageWrite& how, const QString& path)
{
    SaveIconAsXpm(work, LargestImageIndex(work), kWriteAlphaThreshold, how.XpmCharType, path);
}

void WriteIcns(const TIcon& work, const TIconImage&, const TImageWrite&, const QString& path)
{
    ExportIcnsFile(const_cast<TIcon&>(work), path);
}

void WriteTga(const TIcon&, const TIconImage& image, const TImageWrite&, const QString& path) { SaveImageAsTga(image, path); }

// ---- whole pictures ----

void WriteBmpPicture(const TBitmap& picture, const QString& path) { picture.SaveToFile(path); }

// A finished bitmap comes in, not an icon image, so no background is applied here as WriteJpeg
// does. Any flattening has to be done by the caller.
void WriteJpegPicture(const TBitmap& picture, const QString& path)
{
    TJPEGImage graphic;
    graphic.Assign(picture);
    SaveGraphicAsJpeg(graphic, 100, path);
}

// ---- the library's folder export ----
// Its pictures are drawn as Save As draws them, each image over its depth's background; they
// are written through the plain classes.

constexpr int kExportAlphaThreshold = 80;

// Asks the export request for a colour by image depth, so a 4-bit and a 24-bit image of one item
// may get different backgrounds. The callback is called without a test, unlike SortImages, so an
// export run must set it.
TColor ExportBackground(const TItemExport& e, const TIconImage& image)
{
    return e.Background(image.GetBitsPerPixel());
}

// A flat picture of few colours in 4 bits with those colours as its palette; false when it has
// more than 16.
bool PackInFourBits(const TBitmap& flat, TBitmap& packed)
{
    // The colours are collected in order of first appearance. A linear search is enough, because
    // the list never grows beyond 16 entries.
    std::vector<TColor> colours;
    for (int y = 0; y < flat.Height(); ++y)
        for (int x = 0; x < flat.Width(); ++x) {
            // The mask keeps the three colour bytes and drops the top one, so two pixels of the
            // same colour do not count twice because of their upper byte.
            const TColor c = ReadColor(flat, x, y) & 0xFFFFFF;
            if (std::find(colours.begin(), colours.end(), c) != colours.end())
                continue;
            // The list is full and this colour is new, so it would be the seventeenth. The
            // function stops here, before the packed bitmap is touched, and the caller can go on
            // with its flat picture.
            if (colours.size() == 16)
                return false;
            colours.push_back(c);
        }
    // The palette is filled up to 16 entries with colour 0. A picture of 3 colours gets those 3
    // followed by 13 zero entries.
    colours.resize(16, 0);
    // The bitmap is set up from the outside in: format, size, palette and then pixels. A 4-bit
    // pixel is an index into the palette, so the colours have to be in place before WriteColor
    // runs.
    packed.Clear();
    packed.SetPixelFormat(pf4bit);
    packed.SetSize(flat.Width(), flat.Height());
    packed.SetPaletteColors(colours);
    for (int y = 0; y < flat.Height(); ++y)
        for (int x = 0; x < flat.Width(); ++x)
            WriteColor(packed, x, y, ReadColor(flat, x, y));
    return true;
}

// Copies the bitmap into the plain picture class and saves that copy, so the caller's bitmap keeps
// its state. The folder export and the developer export both end here.
void SaveExportBmp(const TBitmap& bitmap, const QString& path)
{
    TBitmapFix32 bmp;
    bmp.Bitmap().Assign(bitmap);
    bmp.SaveToFile(path);
}

// Sorts the images of the working icon in place when the request has a sorter, and does nothing
// otherwise. The exports that take an index do not call this, because a sort would change which
// image an index means.
void SortForExport(const TItemExport& e)
{
    if (e.SortImages)
        e.SortImages(*e.Work);
}

// A request for "cur" that carries a cursor is written from that cursor and returns at once,
// without sorting and without the hot spot of the request. In the other cases the working icon is
// sorted and written. The comparison with "cur" is case-sensitive.
void ExportIconOrCursor(const TItemExport& e, const QString& path)
{
    if (e.Ext == u"cur" && e.Cursor) {
        e.Cursor->SaveToCursorFile(path);
        return;
    }
    SortForExport(e);
    if (e.Ext == u"cur")
        e.Work->SaveToCursorFileWithHotSpot(path, e.HotSpot);
    else
        e.Work->SaveToFile(path);
}

// The file is written first and the notes are added after it, so they describe a file that was
// produced. Without a note list the check is skipped. The plus signs bind before the stream
// operator, so one left-out image adds one string, such as "app.icns: " followed by its
// description.
void ExportIcns(const TItemExport& e, const QString& path)
{
    ExportIcnsFile(*e.Work, path);
    // Written, but without the images the format cannot hold: the run's list names them.
    if (e.Notes)
        for (const QString& line : IcnsLeftOut(*e.Work))
            *e.Notes << QFileInfo(path).fileName() + QStringLiteral(": ") + line;
}

void ExportPsd(const TItemExport& e, const QString& path) { SaveIconAsPsd(*e.Work, path); }

// The resource name is the file name without its last extension: for "my.icon.rc" it is "my.icon".
// Characters in the chosen file name therefore reach the script unchanged from here.
void ExportResourceScript(const TItemExport& e, const QString& path)
{
    SortForExport(e);
    e.Work->SaveToRCFile(path, QFileInfo(path).completeBaseName());
}

// The index addresses the working icon and is not checked here, so it must lie within the image
// count. The same holds for the other exports that take an index.
void ExportBmp(const TItemExport& e, int index, const QString& path)
{
    const TIconImage& image = *e.Work->Images()[index];
    TBitmap picture;
    BmpPicture(image, ExportBackground(e, image), picture);
    SaveExportBmp(picture, path);
}

// Follows the same path as WriteWbmp, but with the background that the export request gives for
// the depth of this image.
void ExportWbmp(const TItemExport& e, int index, const QString& path)
{
    const TIconImage& image = *e.Work->Images()[index];
    TBitmap picture;
    FlattenIconImage(image, picture, ExportBackground(e, image));
    SaveBitmapAsWbmp(picture, path);
}

// The flattened picture is copied into the plain bitmap class before the JPEG writer gets it, so
// no JPEG object is involved, unlike in WriteJpeg.
void ExportJpeg(const TItemExport& e, int index, const QString& path)
{
    const TIconImage& image = *e.Work->Images()[index];
    TBitmap picture;
    FlattenIconImage(image, picture, ExportBackground(e, image));
    TBitmapFix32 jpeg;
    jpeg.Bitmap().Assign(picture);
    SaveGraphicAsJpeg(jpeg, 100, path);
}

// Shared by the folder export and the developer export, so both cut alpha at the same threshold.
// Changing it here changes both.
void SaveExportGif(const TIconImage& image, const QString& path)
{
    TGIFImage gif;
    IconImageToGif(image, kExportAlphaThreshold, gif);
    gif.SaveToFile(path);
}

void ExportGif(const TItemExport& e, int index, const QString& path) { SaveExportGif(*e.Work->Images()[index], path); }

void ExportPng(const TItemExport& e, int index, const QString& path) { SaveIconImageAsPng(*e.Work->Images()[index], path); }

QByteArray EncodePng(const TIconImage& image) { return IconImagePngBytes(image); }

// Saves the image the caller names by index, whereas WriteXpm picks the largest. The icon has to
// go along because the XPM writer finds the image inside it.
void ExportXpm(const TItemExport& e, int index, const QString& path)
{
    SaveIconAsXpm(*e.Work, index, kExportAlphaThreshold, e.XpmCharType, path);
}

// A cursor library's cursors keep the hot spot of their first image.
void ExportXbm(const TItemExport& e, int index, const QString& path)
{
    // Starts with the request's hot spot and replaces it when there is a cursor with at least one
    // image. The packing is the one FirstHotSpot uses, X in the lower half and Y in the upper, and
    // must stay so because the same XBM writer unpacks both.
    uint32_t spot = e.HotSpot;
    if (e.Cursor && e.Cursor->Images().Count() > 0) {
        const TIconImage& first = *e.Cursor->Images()[0];
        spot = uint32_t(uint16_t(first.HotSpotX)) | uint32_t(uint16_t(first.HotSpotY)) << 16;
    }
    SaveIconAsXbm(*e.Work, index, int32_t(spot), path);
}

// The depth of the image decides how much of its palette can be kept. An 8-bit image is drawn onto
// the background, and the others are flattened, with a further try at 4 bits for the shallow ones.
void ExportTiff(const TItemExport& e, int index, const QString& path)
{
    const TIconImage& image = *e.Work->Images()[index];
    const int bits = image.GetBitsPerPixel();
    const TColor background = ExportBackground(e, image);
    TBitmap picture;
    if (bits == 8) {
        RenderIconImageOnColor(image, picture, background);
    } else {
        FlattenIconImage(image, picture, background);
        // TIFF readers handle 4-bit pictures better than 1-bit ones with a palette; a 4-bit
        // image stays 4 bits deep while the background leaves it 16 colours or fewer.
        TBitmap packed;
        // A 4-bit image may use 16 colours and still have transparent parts. Laid over a
        // background that is not among them it has 17, packing fails and the flattened picture is
        // saved as it is. With a background that matches one of the 16 it fits, and the packed
        // bitmap is swapped in.
        if (bits < 8 && PackInFourBits(picture, packed))
            picture.Swap(packed);
    }
    SaveBitmapAsTiff(path, picture);
}

// ---- Export for Developer Tools ----

void DevExportBmpImage(const TIconImage& image, int, const QString& path)
{
    // Renders with ColorNone where BmpPicture passes a background or zero, so the developer export
    // does not use the request's backgrounds. The depth parameter is unused for BMP.
    TBitmap picture;
    image.Render(nullptr, &picture, ColorNone, nullptr);
    SaveExportBmp(picture, path);
}
// The second bitmap of a picture writer is its mask. BMP and PNG ignore it here, while the GIF
// entry in the table names a routine that takes the mask.
void DevExportBmpPicture(const TBitmap& picture, const TBitmap*, const QString& path) { SaveExportBmp(picture, path); }
// PNG is the format where the developer export's depth is passed on to the writer; the BMP and GIF
// versions leave that parameter unnamed.
void DevExportPngImage(const TIconImage& image, int depth, const QString& path) { SaveIconImageAsPng(image, path, depth); }
void DevExportPngPicture(const TBitmap& picture, const TBitmap*, const QString& path) { SavePngFile(picture, path); }
void DevExportGifImage(const TIconImage& image, int, const QString& path) { SaveExportGif(image, path); }

// ---- a library's zip archive ----

void ZipIconFile(const TIcon& item, TStream& stream) { item.SaveToStream(stream); }

// An archive item arrives as an icon, so it becomes a temporary project first and is then
// streamed. WriteProject does the same for a file.
void ZipProject(const TIcon& item, TStream& stream)
{
    TIconProject project;
    project.Assign(item);
    project.SaveToStream(stream);
}

// The archive holds the library in its 16-bit form, built directly in the stream. The name is
// passed on as the module's name argument, which comes last there.
void ZipLibraryModule(TIconLibrary& library, const QString& name, TStream& stream)
{
    library.SaveToStream16(stream, name);
}

// ---- library writers ----

bool WriteLibraryCollection(const TLibrarySave& save, const QString& path)
{
    // The items and their sources are dereferenced without a test, so a save request for a
    // collection must carry both. The progress callback is optional only as far as
    // WriteIconCollection allows it.
    return WriteIconCollection(path, *save.Items, *save.Sources, save.Progress);
}

// Cursor libraries have the 16-bit form only.
bool WriteLibraryModule(const TLibrarySave& save, const QString& path)
{
    // A cursor library is checked first and ends the choice, so the 16-bit flag does not matter
    // for it. After that the icon library is used untested and must be set. Permission for
    // repeated names is passed to the 16-bit writer alone.
    if (save.Cursors)
        return save.Cursors->SaveToFile16(path, save.Progress);
    if (save.SixteenBit)
        return save.Icons->SaveToFile16(path, save.AllowNonUniqueNames, save.Progress);
    return save.Icons->Write32BitFile(path, save.Progress);
}

// The drawing of the strip is left to the request's callback, which gets just the path. A missing
// callback gives false, the same answer as a failed write. The bitmap, PNG and Targa entries all
// share this function, and the zip writer below works in the same way.
bool WriteLibraryStrip(const TLibrarySave& save, const QString& path)
{
    return save.WriteImageStrip && save.WriteImageStrip(path);
}

bool WriteLibraryZip(const TLibrarySave& save, const QString& path) { return save.WriteZip && save.WriteZip(path); }

// Turns a picture class into a function without arguments that returns a new object under the
// common base. An entry can then name a class without creating anything until
// PictureClassForContent has recognised its format.
template <class T>
std::unique_ptr<TGraphic> MakeGraphic()
{
    return std::make_unique<T>();
}

// The built-in formats, in the order a writer is looked for by extension.
std::vector<TFileFormat> BuiltInFormats()
{
    using R = TFileRole;
    return {
        {.Kind = fkIcon, .Name = "Windows icon or cursor", .Exts = {"ico", "cur"}, .Role = R::IconFile, .Sniff = sniff::IconHead,
         .BestOfIcon = true, .ReadIcon = ReadIconFile, .LibraryTake = ltIconFile, .PaletteSwatches = true,
         .WriteDocument = WriteIconOrCursorFile,
         .OpenMasks = {{olFileOpen, 1, 3, "*.ico", {}, {{2, "*.ico"}}},
                       {olFileOpen, 3, 2, "*.ico", {}, {{2, "*.ico"}}},
                       {olFileOpen, 4, 1, "*.cur", "Cursors (%1)", {{1, "*.cur"}}},
                       {olOpenImage, 1, 3, "*.ico", {}, {{2, "*.ico"}}},
                       {olOpenImage, 1, 6, "*.cur", {}, {{7, "*.cur"}}},
                       {olOpenImage, 2, 1, "*.ico", "Icons (%1)", {{2, "*.ico"}}},
                       {olOpenImage, 3, 1, "*.ico", "Windows icons (%1)", {{1, "*.ico"}}},
                       {olOpenImage, 4, 1, "*.cur", "Cursors (%1)", {{1, "*.cur"}}},
                       {olLibraryAdd, 1, 3, "*.ico", {}, {{2, "*.ico"}}},
                       {olLibraryAdd, 1, 5, "*.cur", {}, {{7, "*.cur"}}},
                       {olLibraryAdd, 3, 1, "*.ico", "Icons (%1)", {{1, "*.ico"}}},
                       {olLibraryAdd, 6, 1, "*.cur", "Cursors (%1)", {{1, "*.cur"}}},
                       {olCursorLibraryAdd, 1, 2, "*.cur", {}, {{1, "*.cur"}}},
                       {olCursorLibraryAdd, 2, 1, "*.cur", "Cursors (%1)", {{1, "*.cur"}}},
                       {olCursorLibraryAdd, 3, 1, "*.ico", "Icons (%1)", {{1, "*.ico"}}},
                       {olCursorLibraryAdd, 4, 1, "*.cur;*.ico", "Cursors and icons (%1)", {{1, "*.cur"}, {2, "*.ico"}}},
                       {olIconDialog, 1, 2, "*.ico", {}, {{1, "*.ico"}}},
                       {olIconDialog, 3, 1, "*.ico", "Icons (%1)", {{1, "*.ico"}}},
                       {olIconDialog, 4, 1, "*.cur", "Cursors (%1)", {{1, "*.cur"}}},
                       {olCursorDialog, 1, 2, "*.cur", {}, {{1, "*.cur"}}},
                       {olCursorDialog, 2, 1, "*.ico", "Icons (%1)", {{1, "*.ico"}}},
                       {olCursorDialog, 4, 1, "*.cur", "Static cursors (%1)", {{1, "*.cur"}}},
                       {olCursorDialog, 5, 1, "*.cur", "Cursors and icons (%1)", {{1, "*.cur"}}},
                       {olCursorDialog, 5, 3, "*.ico", {}, {{3, "*.ico"}}},
                       {olIconSearch, 1, 1, "*.cur;*.ico"},
                       {olIconSearch, 1, 7, "ico*.*"},
                       {olCursorSearch, 1, 1, "*.cur"}},
         .SaveTypes = {{2, "Icon (*.ico)", "ico"}, {6, "Cursor (*.cur)", "cur"},
                       {1, "Icons (*.ico)", "ico", slWindowsIcon}},
         .ExportTypes = {{4, "ico", "ICO - Windows Icon"}, {2, "cur", "CUR - Windows Cursor", true}},
         .ExportItem = ExportIconOrCursor, .ZipTypes = {{1, "ico", "ICO - Windows Icon"}}, .ZipItem = ZipIconFile},
        {.Kind = fkModule, .Name = "Windows module", .Exts = {"exe", "dll", "cpl", "icl", "nil", "ocx", "vbx", "il", "cl"},
         .Role = R::Module, .IconList = true, .Sniff = sniff::Module,
         .ReadItems = ReadModuleItems, .WriteLibrary = WriteLibraryModule, .LibraryExts = {"icl", "nil", "il", "*"}, .SaveAsKeeps = {"icl", "nil", "il", "dll"},
         .LibrarySaves = lsIcons | lsCursors | lsModule | lsProgress, .UpdateLibrary = UpdateIconLibraryFile,
         .OpenMasks = {{olFileOpen, 1, 2, "*.exe;*.dll", {}, {{5, "*.exe"}, {6, "*.dll"}}},
                       {olFileOpen, 1, 4, "*.cpl;*.icl;*.nil;*.ocx;*.vbx;*.il", {}, {{3, "*.icl"}, {4, "*.nil"}, {7, "*.cpl"}, {8, "*.ocx"}, {9, "*.vbx"}}},
                       {olFileOpen, 2, 1, "*.exe;*.dll;*.cpl;*.icl;*.nil;*.ocx;*.vbx;*.il", "Libraries (%1)", {{1, "*.icl"}, {3, "*.dll"}, {4, "*.exe"}, {5, "*.cpl"}, {6, "*.ocx"}, {7, "*.vbx"}}},
                       {olLibraryAdd, 1, 2, "*.exe;*.dll", {}, {{3, "*.dll"}, {4, "*.exe"}}},
                       {olLibraryAdd, 1, 4, "*.cpl;*.icl;*.nil;*.ocx;*.vbx;*.il", {}, {{5, "*.icl"}, {6, "*.nil"}}},
                       {olLibraryAdd, 2, 1, "*.icl;*.nil;*.dll;*.exe;*.cpl;*.ocx;*.vbx;*.il", "Libraries (%1)", {{1, "*.icl"}, {2, "*.nil"}, {3, "*.dll"}, {4, "*.exe"}, {5, "*.cpl"}, {6, "*.ocx"}, {7, "*.vbx"}}},
                       {olCursorLibraryAdd, 1, 1, "*.exe;*.dll;*.cpl;*.ocx;*.vbx", "Cursor files (%1)", {{2, "*.dll"}, {3, "*.exe"}}},
                       {olCursorLibraryAdd, 1, 3, "*.cl", {}, {{4, "*.cl"}}},
                       {olCursorLibraryAdd, 5, 1, "*.dll;*.exe;*.cpl;*.ocx;*.vbx;*.cl", "Libraries (%1)", {{1, "*.cl"}, {2, "*.dll"}, {3, "*.exe"}, {4, "*.cpl"}, {5, "*.ocx"}, {6, "*.vbx"}}},
                       {olIconDialog, 1, 1, "*.exe;*.dll", "Icon files (%1)", {{4, "*.exe"}, {5, "*.dll"}}},
                       {olIconDialog, 1, 3, "*.cpl;*.icl;*.nil;*.ocx;*.vbx;*.il", {}, {{2, "*.icl"}, {3, "*.nil"}, {6, "*.cpl"}, {7, "*.ocx"}, {8, "*.vbx"}}},
                       {olIconDialog, 2, 1, "*.exe;*.dll;*.cpl;*.icl;*.nil;*.ocx;*.vbx;*.il", "Libraries (%1)", {{1, "*.icl"}, {2, "*.nil"}, {3, "*.dll"}, {4, "*.exe"}, {5, "*.cpl"}, {6, "*.ocx"}, {7, "*.vbx"}}},
                       {olCursorDialog, 1, 1, "*.exe;*.dll;*.cpl;*.ocx;*.vbx", "Cursor files (%1)", {{3, "*.exe"}, {4, "*.dll"}, {6, "*.cpl"}, {7, "*.ocx"}, {8, "*.vbx"}}},
                       {olCursorDialog, 1, 3, "*.cl", {}, {{5, "*.cl"}}},
                       {olCursorDialog, 6, 1, "*.exe;*.dll;*.cpl;*.ocx;*.vbx;*.cl", "Libraries (%1)", {{1, "*.dll"}, {2, "*.exe"}, {3, "*.cpl"}, {4, "*.ocx"}, {5, "*.vbx"}, {6, "*.cl"}}},
                       {olCursorLibraryOpen, 1, 1, "*.exe;*.dll;*.cpl;*.cl;*.ocx;*.vbx", "Cursor libraries and modules (%1)", {{1, "*.exe"}, {2, "*.dll"}, {3, "*.cpl"}, {4, "*.cl"}, {5, "*.ocx"}, {6, "*.vbx"}}},
                       {olIconSearch, 1, 4, "*.exe;*.dll;*.icl;*.nil;*.il;*.acl;*.ocx;*.scr;*.bpl;*.~bpl;*.dpl;*.~dpl;*.arx;*.ovl;*.hdi;*.bk;*.cpl;*.vbx;*.drv;*.acm;*.ax;*.cp$;*.tsp;*.mod;*.sfx;*.flt"},
                       {olCursorSearch, 1, 3, "*.exe;*.dll;*.icl;*.nil;*.il;*.acl;*.ocx;*.scr;*.bpl;*.~bpl;*.dpl;*.~dpl;*.arx;*.ovl;*.hdi;*.bk;*.cpl;*.vbx;*.drv;*.acm;*.ax;*.cp$;*.tsp;*.mod;*.sfx;*.flt"}},
         .SaveTypes = {{2, "32-bit Icon Library (*.icl)", "icl", slLibrary},
                       {.Place = 3, .Description = "16-bit Icon Library (*.icl)", .Ext = "icl", .List = slLibrary,
                        .SixteenBit = true},
                       {1, "Cursor Library (*.cl)", "cl", slCursorLibrary},
                       {1, "DLL File (*.dll)", "dll", slModule16},
                       {2, "ICL File (*.icl)", "icl", slModule16},
                       {3, "IL File (*.il)", "il", slModule16},
                       {4, "NIL File (*.nil)", "nil", slModule16}},
         .ZipTypes = {{2, "icl", "ICL - Icon Library"}}, .ZipLibrary = ZipLibraryModule},
        // The animated cursors' test tells RIFF palettes too.
        {.Kind = fkAnimatedCursor, .Name = "Animated cursor", .Tag = "ANI", .Exts = {"ani"}, .Role = R::Animation, .Sniff = sniff::Riff,
         .BestOfIcon = true, .ReadIcon = ReadAni, .LibraryTake = ltFrames, .PaletteSwatches = true,
         .OpenMasks = {{olFileOpen, 4, 2, "*.ani", {}, {{2, "*.ani"}}},
                       {olOpenImage, 1, 5, "*.ani", {}, {{8, "*.ani"}}},
                       {olOpenImage, 4, 2, "*.ani", {}, {{2, "*.ani"}}},
                       {olLibraryAdd, 1, 6, "*.ani", {}, {{8, "*.ani"}}},
                       {olLibraryAdd, 6, 2, "*.ani", {}, {{2, "*.ani"}}},
                       {olCursorLibraryAdd, 7, 1, "*.ani", "Animated cursors (%1)", {{1, "*.ani"}}},
                       {olCursorDialog, 1, 4, "*.ani", {}, {{2, "*.ani"}}},
                       {olCursorDialog, 3, 1, "*.ani", "Animated cursors (%1)", {{1, "*.ani"}}},
                       {olCursorDialog, 5, 2, "*.ani", {}, {{2, "*.ani"}}},
                       {olIconSearch, 1, 2, "*.ani"},
                       {olCursorSearch, 1, 2, "*.ani"}},
         .SaveTypes = {{1, "Animated Cursor (*.ani)", "ani", slAnimation}}},
        {.Kind = fkJpeg, .Name = "JPEG", .Tag = "JPEG", .Exts = {"jpg", "jpeg"}, .WriteExts = {"jpg", "jpeg"}, .Role = R::Picture, .Sniff = sniff::Jpeg,
         .LoaderReads = true, .ReadPicture = ReadThroughImageLoader, .LibraryTake = ltPicture, .WriteImage = WriteJpeg, .OneImage = true,
         .WritePicture = WriteJpegPicture,
         .OpenMasks = {{olFileOpen, 5, 1, "*.jpg;*.jpeg", "Images (%1)", {{2, "*.jpeg"}}},
                       {olFileOpen, 8, 1, "*.jpg;*.jpeg", "JPEG images (%1)", {{1, "*.jpg"}}},
                       {olOpenImage, 1, 1, "*.jpg;*.jpeg", "All (%1)", {{5, "*.jpg"}}},
                       {olOpenImage, 5, 1, "*.jpg;*.jpeg", "Images (%1...)", {{3, "*.jpg"}}},
                       {olOpenImage, 8, 1, "*.jpg;*.jpeg", "JPEG images (%1)", {{1, "*.jpg"}, {2, "*.jpeg"}}},
                       {olLibraryAdd, 5, 2, "*.jpg;*.jpeg", {}, {{2, "*.jpg"}, {3, "*.jpeg"}}},
                       {olCursorLibraryAdd, 6, 2, "*.jpg;*.jpeg", {}, {{2, "*.jpg"}, {3, "*.jpeg"}}}},
         .SaveTypes = {{4, "JPEG Image (*.jpg)", "jpg"},
                       {2, "JPEG Images (*.jpg)", "jpg", slSheet},
                       {3, "JPEG Images (*.jpg)", "jpg", slTestPicture}},
         .ExportTypes = {{6, "jpg", "JPG - JPEG Image"}}, .ExportImage = ExportJpeg,
         .ContentGraphic = MakeGraphic<TJPEGImage>},
        {.Kind = fkCmykJpeg, .Name = "CMYK JPEG", .Role = R::Picture, .LoaderReads = true,
         .ReadPicture = ReadThroughImageLoader},
        {.Kind = fkTiff, .Name = "TIFF", .Exts = {"tif", "tiff"}, .Role = R::Picture, .Sniff = sniff::Tiff,
         .LoaderReads = true, .ReadPicture = ReadThroughImageLoader,
         .OpenMasks = {{olFileOpen, 5, 11, "*.tif;*.tiff"},
                       {olFileOpen, 12, 1, "*.tif;*.tiff", "TIFF images (%1)", {{1, "*.tif"}, {2, "*.tiff"}}},
                       {olOpenImage, 1, 15, "*.tif;*.tiff"},
                       {olOpenImage, 5, 11, "*.tif;*.tiff"},
                       {olOpenImage, 13, 1, "*.tif;*.tiff", "TIFF images (%1)", {{1, "*.tif"}, {2, "*.tiff"}}},
                       {olLibraryAdd, 5, 11, "*.tif;*.tiff"}},
         .ExportTypes = {{9, "tif", "TIF - TIFF Image"}}, .ExportImage = ExportTiff, .ContentGraphic = MakeGraphic<TTIFFImage>},
        {.Kind = fkBmp, .Name = "Windows bitmap", .Exts = {"bmp"}, .WriteExts = {"bmp"}, .Role = R::Picture, .Sniff = sniff::Bmp,
         .LoaderReads = true, .ReadPicture = ReadBmp, .LibraryTake = ltPicture, .PaletteSwatches = true,
         .WriteImage = WriteBmp, .OneImage = true, .WritePicture = WriteBmpPicture, .WriteLibrary = WriteLibraryStrip,
         .LibraryExts = {"bmp"}, .SaveAsKeeps = {"bmp"}, .LibrarySaves = lsIcons, .ImageStrip = true, .WriteStrip = WriteBmpPicture,
         .OpenMasks = {{olFileOpen, 5, 2, "*.bmp", {}, {{1, "*.bmp"}}},
                       {olFileOpen, 6, 1, "*.bmp", "Windows bitmaps (%1)", {{1, "*.bmp"}}},
                       {olOpenImage, 1, 2, "*.bmp", {}, {{4, "*.bmp"}}},
                       {olOpenImage, 5, 2, "*.bmp", {}, {{1, "*.bmp"}}},
                       {olOpenImage, 6, 1, "*.bmp", "Windows bitmaps (%1)", {{1, "*.bmp"}}},
                       {olLibraryAdd, 5, 1, "*.bmp", "Images (%1)", {{1, "*.bmp"}}},
                       {olCursorLibraryAdd, 6, 1, "*.bmp", "Images (%1)", {{1, "*.bmp"}}},
                       {olImageStrip, 1, 1, "*.bmp", "Images (%1)", {{1, "*.bmp"}}},
                       {olImageStrip, 2, 1, "*.bmp", "Windows bitmaps (%1)", {{1, "*.bmp"}}}},
         .SaveTypes = {{3, "Windows Bitmap (*.bmp)", "bmp"},
                       {.Place = 4, .Description = "Image List (*.bmp)", .Ext = "bmp", .List = slLibrary, .ImageList = true},
                       {3, "Image List (*.bmp)", "bmp", slAnimation},
                       {1, "Bitmaps (*.bmp)", "bmp", slSheet},
                       {2, "Bitmaps (*.bmp)", "bmp", slTestPicture},
                       {1, "Windows Bitmap (*.bmp)", "bmp", slBitmap},
                       {2, "Windows Bitmap (*.bmp)", "bmp", slPortfolio}},
         .ExportTypes = {{1, "bmp", "BMP - Windows Bitmap"}}, .ExportImage = ExportBmp,
         .DevExportTypes = {{1, "BMP, 8-bit"}, {2, "BMP, 24-bit"}, {3, "BMP, 32-bit", true}},
         .DevExportImage = DevExportBmpImage, .DevExportPicture = DevExportBmpPicture,
         .ContentGraphic = MakeGraphic<TBitmapFix32>},
        {.Kind = fkPng, .Name = "PNG", .Tag = "PNG", .Exts = {"png"}, .WriteExts = {"png"}, .Role = R::Picture, .Sniff = sniff::Png,
         .LoaderReads = true, .ReadPicture = ReadPng, .PeekSides = PeekPngSize, .LibraryTake = ltPicture,
         .PaletteSwatches = true,
         .WriteImage = WritePng, .OneImage = true, .WritePicture = SaveBitmapAsPng, .MaxPixels = MaxPngPixels, .WriteLibrary = WriteLibraryStrip,
         .LibraryExts = {"png"}, .SaveAsKeeps = {"png"}, .LibrarySaves = lsIcons, .ImageStrip = true, .WriteStrip = SavePngFile,
         .OpenMasks = {{olFileOpen, 1, 1, "*.png", "Icon files (%1)", {{1, "*.png"}}},
                       {olFileOpen, 3, 1, "*.png", "Icons (%1)", {{1, "*.png"}}},
                       {olFileOpen, 5, 3, "*.png", {}, {{3, "*.png"}}},
                       {olFileOpen, 10, 1, "*.png", "PNG images (%1)", {{1, "*.png"}}},
                       {olOpenImage, 1, 8, "*.png", {}, {{1, "*.png"}}},
                       {olOpenImage, 2, 2, "*.png", {}, {{1, "*.png"}}},
                       {olOpenImage, 5, 5, "*.png"},
                       {olOpenImage, 10, 1, "*.png", "PNG images (%1)", {{1, "*.png"}}},
                       {olLibraryAdd, 1, 1, "*.png", "Icon files (%1...)", {{1, "*.png"}}},
                       {olLibraryAdd, 5, 3, "*.png", {}, {{4, "*.png"}}},
                       {olCursorLibraryAdd, 6, 3, "*.png", {}, {{4, "*.png"}}},
                       {olImageStrip, 1, 2, "*.png", {}, {{2, "*.png"}}},
                       {olImageStrip, 3, 1, "*.png", "PNG images (%1)", {{1, "*.png"}}}},
         .SaveTypes = {{1, "PNG Image (*.png)", "png"},
                       {.Place = 5, .Description = "Image List (*.png)", .Ext = "png", .List = slLibrary, .ImageList = true},
                       {4, "Image List (*.png)", "png", slAnimation},
                       {4, "PNG Images (*.png)", "png", slSheet},
                       {1, "PNG Images (*.png)", "png", slTestPicture},
                       {2, "PNG Image (*.png)", "png", slBitmap},
                       {1, "PNG Image (*.png)", "png", slPortfolio}},
         .ExportTypes = {{7, "png", "PNG - PNG Image"}}, .ExportImage = ExportPng, .EncodeImage = EncodePng,
         .DevExportTypes = {{4, "PNG, 8-bit"}, {5, "PNG, 24-bit"}, {6, "PNG, 32-bit", true}},
         .DevExportImage = DevExportPngImage, .DevExportPicture = DevExportPngPicture,
         .ContentGraphic = MakeGraphic<TPNGImage>},
        {.Kind = fkTga, .Name = "Targa", .Exts = {"tga"}, .WriteExts = {"tga"}, .Role = R::Picture, .Sniff = sniff::Tga,
         .NoSignature = true, .LoaderReads = true, .ReadPicture = ReadTga, .WriteImage = WriteTga, .OneImage = true,
         .WriteLibrary = WriteLibraryStrip, .LibraryExts = {"tga"}, .SaveAsKeeps = {"tga"}, .LibrarySaves = lsIcons, .ImageStrip = true,
         .WriteStrip = SaveBitmapAsTga,
         .OpenMasks = {{olFileOpen, 5, 10, "*.tga"},
                       {olFileOpen, 11, 1, "*.tga", "Targa images (%1)", {{1, "*.tga"}}},
                       {olOpenImage, 1, 14, "*.tga"},
                       {olOpenImage, 5, 10, "*.tga"},
                       {olOpenImage, 12, 1, "*.tga", "Targa images (%1)", {{1, "*.tga"}}},
                       {olLibraryAdd, 5, 10, "*.tga"},
                       {olImageStrip, 1, 3, "*.tga", {}, {{3, "*.tga"}}},
                       {olImageStrip, 4, 1, "*.tga", "TGA images (%1)", {{1, "*.tga"}}}},
         .SaveTypes = {{10, "Targa Image (*.tga)", "tga"},
                       {6, "Image List (*.tga)", "tga", slLibrary},
                       {5, "Image List (*.tga)", "tga", slAnimation}}},
        // The main window marks GIF files of several frames so.
        {.Kind = fkAnimatedGif, .Name = "Animated GIF", .Role = R::Animation,
         .SaveTypes = {{2, "Animated GIF (*.gif)", "gif", slAnimation}}},
        {.Kind = fkGif, .Name = "GIF", .Tag = "GIF", .Exts = {"gif"}, .WriteExts = {"gif"}, .Role = R::Picture, .Sniff = sniff::Gif,
         .AddImages = AddGif, .AddImagesResized = AddGifResized, .IsAnimated = IsAnimatedGif,
         .AddFrames = AddGifFrames, .LibraryTake = ltSizedPicture, .PaletteSwatches = true, .WriteImage = WriteGif, .OneImage = true,
         .WritePicture = SaveBitmapAsGif,
         .OpenMasks = {{olFileOpen, 5, 6, "*.gif", {}, {{6, "*.gif"}}},
                       {olFileOpen, 7, 1, "*.gif", "GIF images (%1)", {{1, "*.gif"}}},
                       {olOpenImage, 1, 7, "*.gif", {}, {{3, "*.gif"}}},
                       {olOpenImage, 5, 4, "*.gif", {}, {{2, "*.gif"}}},
                       {olOpenImage, 7, 1, "*.gif", "GIF images (%1)", {{1, "*.gif"}}},
                       {olLibraryAdd, 5, 4, "*.gif", {}, {{5, "*.gif"}}},
                       {olCursorLibraryAdd, 6, 4, "*.gif", {}, {{5, "*.gif"}}}},
         .SaveTypes = {{7, "GIF Image (*.gif)", "gif"},
                       {3, "GIF Images (*.gif)", "gif", slSheet},
                       {4, "GIF Images (*.gif)", "gif", slTestPicture}},
         .ExportTypes = {{3, "gif", "GIF - GIF Image"}}, .ExportImage = ExportGif,
         .DevExportTypes = {{7, "GIF, 8-bit", true}}, .DevExportImage = DevExportGifImage,
         .DevExportPicture = SaveBitmapAsGifWithMask},
        {.Kind = fkPsd, .Name = "Photoshop image", .Tag = "PSD", .Exts = {"psd", "pdd"}, .WriteExts = {"psd"}, .Role = R::Picture, .Sniff = sniff::Psd,
         .AddImages = AddPsd, .AddImagesResized = AddPsdResized, .ReadOnePicture = ReadPsdPicture,
         .WriteImage = WritePsd,
         .OpenMasks = {{olFileOpen, 5, 5, "*.psd;*.pdd", {}, {{4, "*.psd"}}},
                       {olFileOpen, 9, 1, "*.psd;*.pdd", "Photoshop images (%1)", {{1, "*.psd"}, {2, "*.pdd"}}},
                       {olOpenImage, 1, 10, "*.psd;*.pdd", {}, {{6, "*.psd"}}},
                       {olOpenImage, 5, 7, "*.psd;*.pdd", {}, {{4, "*.psd"}}},
                       {olOpenImage, 9, 1, "*.psd;*.pdd", "Photoshop images (%1)", {{1, "*.psd"}, {2, "*.pdd"}}},
                       {olLibraryAdd, 5, 6, "*.psd;*.pdd"},
                       {olCursorLibraryAdd, 6, 6, "*.psd;*.pdd"}},
         .SaveTypes = {{9, "Photoshop Image (*.psd)", "psd"}}, .ExportTypes = {{11, "psd", "PSD - Adobe Photoshop Image"}}, .ExportItem = ExportPsd,
         .ContentGraphic = MakeGraphic<TPSDImage>},
        {.Kind = fkMacIcon, .Name = "Macintosh icon", .Tag = "Mac Icon", .Exts = {"icns", "rsrc"}, .WriteExts = {"icns"}, .Role = R::Picture,
         .Sniff = sniff::MacIcon, .ReadIcon = ReadIcns, .ImportByName = ImportMacIcon,
         .ImportByNameResized = ImportMacIconResized, .LibraryTake = ltOneIcon, .WriteImage = WriteIcns, .LeftOut = IcnsLeftOut,
         .OpenMasks = {{olFileOpen, 1, 7, "*.icns;*rsrc"},
                       {olFileOpen, 3, 3, "*.icns", {}, {{3, "*.icns"}}},
                       {olFileOpen, 17, 1, "*.icns;*.rsrc;icon*.*", "Mac icons (%1)", {{1, "*.icns"}, {2, "*.rsrc"}}},
                       {olOpenImage, 1, 16, "*.icns;*rsrc"},
                       {olOpenImage, 5, 12, "*.icns;*rsrc"},
                       {olOpenImage, 16, 1, "*.icns;*.rsrc;icon*.*", "Mac icons (%1)", {{1, "*.icns"}, {2, "*.rsrc"}}},
                       {olLibraryAdd, 1, 9, "*.icns;*rsrc"},
                       {olLibraryAdd, 3, 3, "*.icns", {}, {{3, "*.icns"}}},
                       {olLibraryAdd, 4, 1, "*.icns;*.rsrc;icon*.*", "Mac icons (%1)", {{1, "*.icns"}, {2, "*.rsrc"}}},
                       {olIconSearch, 1, 6, "*.icns;*.rsrc"}},
         .SaveTypes = {{8, "Mac Icon (*.icns)", "icns"}}, .ExportTypes = {{5, "icns", "ICNS - Mac OS Icon"}}, .ExportItem = ExportIcns,
         .ExportIconsOnly = true},
        {.Kind = fkProject, .Name = "Icon project", .Tag = "ICPR", .Exts = {"icpr"}, .WriteExts = {"icpr"}, .Role = R::Project,
         .Sniff = sniff::Project, .BestOfIcon = true, .ReadIcon = ReadProject, .ReadItemIcon = ReadFlatProject,
         .LibraryTake = ltOneIcon, .PaletteSwatches = true,
         .WriteImage = WriteProject, .SavesProject = true,
         .OpenMasks = {{olFileOpen, 1, 6, "*.icpr"},
                       {olFileOpen, 16, 1, "*.icpr", "Icon projects (%1)", {{1, "*.icpr"}}},
                       {olOpenImage, 1, 13, "*.icpr"},
                       {olOpenImage, 18, 1, "*.icpr", "Icon projects (%1)", {{1, "*.icpr"}}},
                       {olLibraryAdd, 1, 8, "*.icpr"},
                       {olLibraryAdd, 3, 2, "*.icpr", {}, {{2, "*.icpr"}}},
                       {olCursorLibraryAdd, 3, 2, "*.icpr"},
                       {olCursorLibraryAdd, 4, 2, "*.icpr"},
                       {olIconDialog, 1, 5, "*.icpr"},
                       {olCursorDialog, 2, 2, "*.icpr"},
                       {olCursorDialog, 5, 4, "*.icpr"},
                       {olIconSearch, 1, 3, "*.icpr"}},
         .SaveTypes = {{14, "Icon Project (*.icpr)", "icpr"}, {6, "Icon Project (*.icpr)", "icpr", slAnimation}},
         .ZipTypes = {{3, "icpr", "ICPR - Icon Project"}}, .ZipItem = ZipProject},
        {.Kind = fkIconCollection, .Name = "Icon collection", .Exts = {"icc"}, .Role = R::Library, .Sniff = sniff::IconCollection,
         .ImportItems = ImportIconCollection, .WriteLibrary = WriteLibraryCollection, .LibraryExts = {"icc", ""}, .SaveAsKeeps = {"icc"},
         .LibrarySaves = lsIcons | lsCursors | lsProgress,
         .OpenMasks = {{olFileOpen, 1, 5, "*.icc"},
                       {olFileOpen, 2, 3, "*.icc", {}, {{2, "*.icc"}}},
                       {olLibraryAdd, 1, 7, "*.icc"},
                       {olLibraryAdd, 2, 2, "*.icc"},
                       {olIconDialog, 1, 4, "*.icc"},
                       {olIconDialog, 2, 2, "*.icc"},
                       {olCursorLibraryOpen, 1, 2, "*.icc", {}, {{7, "*.icc"}}}},
         .SaveTypes = {{1, "Icon Collection (*.icc)", "icc", slLibrary}, {2, "Icon collection (*.icc)", "icc", slCursorLibrary}}},
        {.Kind = fkZip, .Name = "Zip archive", .Exts = {"zip"}, .Role = R::Library, .Archive = true, .PackageExts = {"apk"}, .Sniff = sniff::Zip,
         .WriteLibrary = WriteLibraryZip, .LibraryExts = {"zip"}, .LibrarySaves = lsIcons,
         .OpenMasks = {{olFileOpen, 19, 1, "*.zip", "Zip and Rar archives (%1)", {{1, "*.zip"}}},
                       {olLibraryAdd, 8, 1, "*.zip", "Zip and Rar archives (%1)", {{1, "*.zip"}}},
                       {olCursorLibraryOpen, 3, 1, "*.zip", "Zip and Rar archives (%1)", {{1, "*.zip"}}}},
         .SaveTypes = {{7, "Zip Archive (*.zip)", "zip", slLibrary}}},
        {.Kind = fkRar, .Name = "RAR archive", .Exts = {"rar"}, .Role = R::Library, .Archive = true, .Sniff = sniff::Rar,
         .OpenMasks = {{olFileOpen, 19, 2, "*.rar", {}, {{2, "*.rar"}}}, {olLibraryAdd, 8, 2, "*.rar", {}, {{2, "*.rar"}}}, {olCursorLibraryOpen, 3, 2, "*.rar", {}, {{2, "*.rar"}}}}},
        // 32-bit resource files share the icon files' head, whose test tells them apart.
        {.Kind = fkRes32, .Name = "32-bit resource file", .Exts = {"res", "dcr"}, .Role = R::Library, .IconList = true,
         .ReadIcon = ReadResources, .ReadItems = ReadResourceItems, .LibraryTake = ltScanItems | ltCursorsByImport,
         .OpenMasks = {{olFileOpen, 1, 8, "*.res;*.dcr"},
                       {olFileOpen, 2, 2, "*.res;*.dcr"},
                       {olFileOpen, 18, 1, "*.dcr;*.res", "Component resources (%1)", {{1, "*.dcr"}, {2, "*.res"}}},
                       {olOpenImage, 1, 17, "*.dcr;*.res"},
                       {olOpenImage, 17, 1, "*.dcr;*.res", "Component resources (%1)", {{1, "*.dcr"}, {2, "*.res"}}},
                       {olLibraryAdd, 1, 10, "*.res;*.dcr"},
                       {olLibraryAdd, 2, 3, "*.res;*.dcr"},
                       {olLibraryAdd, 7, 1, "*.dcr;*.res", "Component resources (%1)", {{1, "*.dcr"}, {2, "*.res"}}},
                       {olCursorLibraryAdd, 1, 4, "*.res"},
                       {olCursorLibraryAdd, 8, 1, "*.dcr;*.res", "Component resources (%1)", {{1, "*.dcr"}, {2, "*.res"}}},
                       {olCursorDialog, 1, 5, "*.res"},
                       {olCursorDialog, 7, 1, "*.dcr;*.res", "Component resource files (%1)", {{1, "*.dcr"}, {2, "*.res"}}},
                       {olCursorLibraryOpen, 1, 3, "*.res", {}, {{8, "*.res"}}},
                       {olCursorLibraryOpen, 2, 1, "*.dcr;*.res", "Component resources (%1)", {{1, "*.dcr"}, {2, "*.res"}}},
                       {olIconSearch, 1, 5, "*.dcr;*.res"},
                       {olCursorSearch, 1, 4, "*.res"}}},
        {.Kind = fkRes16, .Name = "16-bit resource file", .Role = R::Library, .IconList = true,
         .Sniff = sniff::Res16, .ReadIcon = ReadResources, .ReadItems = ReadResourceItems,
         .LibraryTake = ltScanItems | ltCursorsByImport},
        {.Kind = fkRiffPalette, .Name = "RIFF palette", .Role = R::None, .PaletteSwatches = true},
        {.Kind = fkPcx, .Name = "PCX", .Exts = {"pcx"}, .Role = R::None, .Sniff = sniff::Pcx},
        // Known by their extension only: their picture classes read them, or readers of their own
        // where the import by name takes them.
        {.Name = "Wireless bitmap", .Tag = "WBMP", .Exts = {"wbmp"}, .WriteExts = {"wbmp"}, .Role = R::ByName, .ImportByName = ImportWbmp,
         .ImportByNameResized = ImportWbmpResized, .WriteImage = WriteWbmp, .OneImage = true,
         .OpenMasks = {{olFileOpen, 5, 4, "*.wbmp", {}, {{5, "*.wbmp"}}},
                       {olFileOpen, 14, 1, "*.wbmp", "WAP bitmaps (%1)", {{1, "*.wbmp"}}},
                       {olOpenImage, 1, 9, "*.wbmp"},
                       {olOpenImage, 5, 6, "*.wbmp"},
                       {olOpenImage, 14, 1, "*.wbmp", "WAP bitmaps (%1)", {{1, "*.wbmp"}}},
                       {olLibraryAdd, 5, 7, "*.wbmp", {}, {{8, "*.wbmp"}}},
                       {olCursorLibraryAdd, 6, 7, "*.wbmp", {}, {{7, "*.wbmp"}}}},
         .SaveTypes = {{11, "WAP Bitmap (*.wbmp)", "wbmp"}}, .ExportTypes = {{10, "wbmp", "WBMP - WAP Bitmap"}}, .ExportImage = ExportWbmp},
        {.Name = "X pixmap", .Tag = "XPM", .TagDepth = "x16M", .Exts = {"xpm"}, .WriteExts = {"xpm"}, .Role = R::ByName, .ReadOnePicture = ReadXpmPicture,
         .ImportByName = ImportXpm, .ImportByNameResized = ImportXpmResized, .WriteImage = WriteXpm, .OneImage = true,
         .OpenMasks = {{olFileOpen, 5, 7, "*.xpm", {}, {{7, "*.xpm"}}},
                       {olFileOpen, 15, 1, "*.xpm", "X pixmaps and bitmaps (%1)", {{1, "*.xpm"}}},
                       {olOpenImage, 1, 11, "*.xpm"},
                       {olOpenImage, 5, 8, "*.xpm"},
                       {olOpenImage, 15, 1, "*.xpm", "X pixmaps and bitmaps(%1)", {{1, "*.xpm"}}},
                       {olLibraryAdd, 5, 8, "*.xpm", {}, {{7, "*.xpm"}}},
                       {olCursorLibraryAdd, 6, 8, "*.xpm", {}, {{8, "*.xpm"}}}},
         .SaveTypes = {{12, "X Pixmap (*.xpm)", "xpm"}}, .ExportTypes = {{12, "xpm", "XPM - X Pixmap"}}, .ExportImage = ExportXpm},
        // The editors write X bitmaps and resource scripts themselves (hot spots, resource names).
        {.Name = "X bitmap", .Tag = "XBM", .Exts = {"xbm"}, .Role = R::ByName, .ReadOnePicture = ReadXbmPicture,
         .ImportByName = ImportXbm, .ImportByNameResized = ImportXbmResized, .WriteDocument = WriteXbm, .OneImage = true,
         .OpenMasks = {{olFileOpen, 5, 8, "*.xbm"},
                       {olFileOpen, 15, 2, "*.xbm", {}, {{2, "*.xbm"}}},
                       {olOpenImage, 1, 12, "*.xbm"},
                       {olOpenImage, 5, 9, "*.xbm"},
                       {olOpenImage, 15, 2, "*.xbm", {}, {{2, "*.xbm"}}},
                       {olLibraryAdd, 5, 9, "*.xbm"},
                       {olCursorLibraryAdd, 6, 9, "*.xbm"}},
         .SaveTypes = {{13, "X Bitmap (*.xbm)", "xbm"}}, .ExportTypes = {{13, "xbm", "XBM - X Bitmap", true}}, .ExportImage = ExportXbm},
        {.Name = "JPEG 2000", .Tag = "JPEG", .Exts = {"jp2", "j2k", "jpc"}, .Role = R::ByName},
        {.Name = "Metafile", .Tag = "WMF", .Exts = {"wmf", "emf"}, .Vector = true, .Role = R::ByName, .ImportByNameResized = ImportMetafileResized,
         .OpenMasks = {{olFileOpen, 5, 9, "*.wmf;*.emf"},
                       {olFileOpen, 13, 1, "*.wmf;*.emf", "Metafiles (%1)", {{1, "*.wmf"}, {2, "*.emf"}}},
                       {olOpenImage, 1, 4, "*.emf;*.wmf"},
                       {olOpenImage, 5, 3, "*.emf;*.wmf", {}, {{5, "*.wmf"}}},
                       {olOpenImage, 11, 1, "*.wmf;*.emf", "Metafiles (%1)", {{1, "*.wmf"}, {2, "*.emf"}}},
                       {olLibraryAdd, 5, 5, "*.wmf;*.emf", {}, {{6, "*.wmf"}}},
                       {olCursorLibraryAdd, 6, 5, "*.wmf;*.emf", {}, {{6, "*.wmf"}}}}},
        // Offered in the Open dialogs as their last type.
        {.Name = "Any file", .Role = R::None,
         .OpenMasks = {{olFileOpen, 20, 1, "*.*", "All files(%1)", {{1, "*.*"}}},
                       {olOpenImage, 19, 1, "*.*", "All files(%1)", {{1, "*.*"}}},
                       {olLibraryAdd, 9, 1, "*.*", "All files (%1)", {{1, "*.*"}}},
                       {olCursorLibraryAdd, 9, 1, "*.*", "All files (%1)", {{1, "*.*"}}},
                       {olIconDialog, 5, 1, "*.*", "All files(%1)", {{1, "*.*"}}},
                       {olCursorDialog, 8, 1, "*.*", "All files (%1)", {{1, "*.*"}}},
                       {olCursorLibraryOpen, 4, 1, "*.*", "All files(%1)", {{1, "*.*"}}}},
         .SaveTypes = {{2, "All files (*.*)", "*", slWindowsIcon}}},
        {.Name = "Resource script", .Exts = {"rc"}, .Role = R::None, .WriteDocument = WriteResourceScript,
         .SaveTypes = {{5, "RC Resource Script (*.rc)", "rc"}}, .ExportTypes = {{8, "rc", "RC - Recource Code"}}, .ExportItem = ExportResourceScript},
    };
}

// Takes off one leading dot: ".png" becomes "png", while "png" and an empty string come back
// unchanged. Stored extensions have no dot, so comparisons need this when the caller's text may
// have one.
QString WithoutDot(const QString& extension)
{
    return extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
}

// Owns the entries together with the picture lookup built on them. It is meant to exist once,
// through Registry(), because its static functions go there for the data and not to an object at
// hand.
struct TRegistry {
    // Filled before the constructor body runs, which that body relies on when it walks the
    // entries.
    std::vector<TFileFormat> formats = BuiltInFormats();

    // The lookup functions installed here capture nothing and reach the entries through Registry()
    // when they are called. They must not be called during construction, since the static they ask
    // for is still being initialised.
    TRegistry()
    {
        for (TFileFormat& f : formats)
            GiveKind(f);
        // The picture lookup of the platform layer answers from the entries.
        TPicture::SetLookup({[](const QString& ext) { return FindPicture(ext); }, [] { return AllPictures(); }});
    }

    // An entry told by its signature alone gets the first kind no entry has.
    void GiveKind(TFileFormat& format) const
    {
        // An entry that has a kind keeps it. One with neither a kind nor a signature stays
        // unknown, as the entries recognised by extension do, because there is no test that could
        // report a kind for it.
        if (format.Kind != fkUnknown || !format.Signature)
            return;
        // Counts upwards from the first free range until no entry has the number. The first such
        // format gets fkFirstRegistered and the second the next value. When the first is removed,
        // its number is free again and goes to the next one registered. The format itself need not
        // be in the table yet.
        int kind = fkFirstRegistered;
        while (std::any_of(formats.begin(), formats.end(), [&](const TFileFormat& f) { return f.Kind == kind; }))
            ++kind;
        format.Kind = TFileKind(kind);
    }

    // Declared here and defined after Registry(), because their bodies need that function, and it
    // in turn needs the complete type.
    static const TPictureFormat* FindPicture(const QString& extension);
    static std::vector<TPictureFormat> AllPictures();
};

// The language makes sure that the static is constructed once, even when two threads come first
// together. That covers construction alone: later changes to the vector have no lock, so callers
// must keep registration apart from lookups.
TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

// Compares without case and with or without the dot, so ".PNG" finds a class stored as "png". The
// result points into an entry's picture list and lasts until that list or the table changes. The
// built-in entries name no pictures, so what is found here came in by registration.
const TPictureFormat* TRegistry::FindPicture(const QString& extension)
{
    const QString ext = WithoutDot(extension);
    for (const TFileFormat& f : Registry().formats)
        for (const TPictureFormat& p : f.Pictures)
            if (p.extension.compare(ext, Qt::CaseInsensitive) == 0)
                return &p;
    return nullptr;
}

// Returns copies in table order, so the list stays usable after later registrations, unlike the
// pointer from FindPicture.
std::vector<TPictureFormat> TRegistry::AllPictures()
{
    std::vector<TPictureFormat> all;
    for (const TFileFormat& f : Registry().formats)
        all.insert(all.end(), f.Pictures.begin(), f.Pictures.end());
    return all;
}

} // namespace

// Hands out the live table and not a copy. A loop over it must not register or remove a format,
// since that can move the entries.
const std::vector<TFileFormat>& FileFormats() { return Registry().formats; }

// The unknown kind is refused first because several entries share it. Without this test a file of
// unknown kind would get the first entry without a kind, the wireless bitmap.
const TFileFormat* FileFormatOfKind(int kind)
{
    if (kind == fkUnknown)
        return nullptr;
    for (const TFileFormat& f : FileFormats())
        if (f.Kind == kind)
            return &f;
    return nullptr;
}

// Looks at the extensions an entry writes, not at those it reads: "PSD" finds the Photoshop entry,
// "pdd" finds nothing. The text is put in lower case because this comparison respects case, so
// WriteExts must be in lower case as well. A leading dot is not removed.
const TFileFormat* FileFormatWriting(const QString& ext)
{
    const QString e = ext.toLower();
    for (const TFileFormat& f : FileFormats())
        if (f.WriteImage && f.WriteExts.contains(e))
            return &f;
    return nullptr;
}

// Prefers an entry that names the extension over one that accepts anything by "*". Entries that
// cannot hold the wanted kind of item are skipped before either test. Saving cursors as "zip" thus
// passes over the zip entry, which takes icons alone, and ends at the Windows module.
const TFileFormat* FileFormatSavingLibrary(const QString& ext, bool cursors)
{
    const unsigned takes = cursors ? lsCursors : lsIcons;
    const QString e = ext.toLower();
    const TFileFormat* any = nullptr;
    for (const TFileFormat& f : FileFormats()) {
        if (!f.WriteLibrary || !(f.LibrarySaves & takes))
            continue;
        // An exact match ends the search even when a "*" entry was met earlier. An empty extension
        // depends on this: the module entry is remembered first, and then the icon collection,
        // which lists "", is returned.
        if (f.LibraryExts.contains(e))
            return &f;
        // The first "*" entry is kept, so a second one registered later does not displace it.
        if (!any && f.LibraryExts.contains(QStringLiteral("*")))
            any = &f;
    }
    return any;
}

// Searches the picture classes of entries without a kind. It ignores the Exts lists that
// FileFormatOfExtension uses. The stored extension has no dot and none is removed here, so the
// caller has to pass "abc" and not ".abc".
const TFileFormat* FileFormatByExtension(const QString& ext)
{
    for (const TFileFormat& f : FileFormats())
        if (f.Kind == fkUnknown)
            for (const TPictureFormat& p : f.Pictures)
                if (p.extension.compare(ext, Qt::CaseInsensitive) == 0)
                    return &f;
    return nullptr;
}

// An entry must have a document writer and also offer the extension in the icon save list. A type
// in another list is not enough, and neither is an image writer: for "bmp" the answer is null,
// since that entry has no document writer.
const TFileFormat* FileFormatSavingDocument(const QString& ext)
{
    const QString e = ext.toLower();
    for (const TFileFormat& f : FileFormats())
        if (f.WriteDocument)
            for (const TFileFormat::TSaveType& t : f.SaveTypes)
                if (t.List == slIcon && t.Ext == e)
                    return &f;
    return nullptr;
}

namespace {

// The types every entry gives a list (its member), by place.
template <class T>
std::vector<const T*> TypesByPlace(std::vector<T> TFileFormat::*list)
{
    // The pointers lead into the entries and are good for immediate use. The stable sort leaves
    // types with equal places in table order. For the archive types the places give ico, icl and
    // icpr; for the export types they put "cur" before "ico", although one entry lists them the
    // other way round.
    std::vector<const T*> types;
    for (const TFileFormat& f : FileFormats())
        for (const T& t : f.*list)
            types.push_back(&t);
    std::stable_sort(types.begin(), types.end(), [](auto* a, auto* b) { return a->Place < b->Place; });
    return types;
}

// The index counts from zero in the same order that ItemsByPlace lists the texts, so the row
// chosen in a list leads to its type. A negative index, as for no selection, gives null, and so
// does one past the end; the sign is tested before the cast to size_t.
template <class T>
const T* TypeAt(std::vector<T> TFileFormat::*list, int index)
{
    const std::vector<const T*> types = TypesByPlace(list);
    return index >= 0 && size_t(index) < types.size() ? types[size_t(index)] : nullptr;
}

// The entry one of whose types (of the member list) writes under the extension.
template <class T>
const TFileFormat* FormatOfTypeExt(std::vector<T> TFileFormat::*list, const QString& ext)
{
    // Takes the first match in table order, without regard to places. The comparison ignores case
    // but not a leading dot.
    for (const TFileFormat& f : FileFormats())
        for (const T& t : f.*list)
            if (t.Ext.compare(ext, Qt::CaseInsensitive) == 0)
                return &f;
    return nullptr;
}

// Builds the display texts from TypesByPlace, the same source TypeAt uses. Filtering or sorting
// the texts here alone would make the rows point to the wrong types.
template <class T>
QStringList ItemsByPlace(std::vector<T> TFileFormat::*list)
{
    QStringList items;
    for (const T* t : TypesByPlace(list))
        items << t->Item;
    return items;
}

} // namespace

const TFileFormat* FileFormatExporting(const QString& ext) { return FormatOfTypeExt(&TFileFormat::ExportTypes, ext); }

// The entry alone is not enough, because one entry can export several types: for "cur" it is the
// icon entry, and its second type is the one wanted. Once an entry is found a type matches too, as
// the entry was chosen by the same comparison, so null means that no entry exports the extension.
const TFileFormat::TExportType* ExportTypeOf(const QString& ext)
{
    if (const TFileFormat* f = FileFormatExporting(ext))
        for (const TFileFormat::TExportType& t : f->ExportTypes)
            if (t.Ext.compare(ext, Qt::CaseInsensitive) == 0)
                return &t;
    return nullptr;
}

// False means that nothing was written: the extension is unknown or its entry has no writer for
// whole pictures, as with "tga". True means that the writer was called; it has no result of its
// own that could be passed on.
bool WritePictureOfExtension(const TBitmap& picture, const QString& ext, const QString& path)
{
    const TFileFormat* f = FileFormatOfExtension(ext);
    if (!f || !f->WritePicture)
        return false;
    f->WritePicture(picture, path);
    return true;
}

// Goes by the extensions an entry lists, without case and with or without a dot. "gif" finds the
// GIF entry although the animated GIF comes before it, because that one lists no extensions. If
// two entries share an extension, the earlier one answers.
const TFileFormat* FileFormatOfExtension(const QString& ext)
{
    const QString e = WithoutDot(ext);
    for (const TFileFormat& f : FileFormats())
        if (f.Exts.contains(e, Qt::CaseInsensitive))
            return &f;
    return nullptr;
}

// Needs both the recognised kind and the name. A zip file called "app-1.0.apk" counts, because its
// suffix is the part after the last dot; the same content called "app.zip" does not. An unknown
// kind has no entry and gives false.
bool IsArchivePackage(const QString& path, int kind)
{
    const TFileFormat* f = FileFormatOfKind(kind);
    return f && f->Archive && f->PackageExts.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

// Tests the extensions read as well as those written, because an entry may fill just one of the
// lists: the X bitmap has no WriteExts. An unknown extension gives false, and so does "ico", whose
// entry can hold several images.
bool HoldsOneImage(const QString& ext)
{
    const QString e = WithoutDot(ext);
    for (const TFileFormat& f : FileFormats())
        if (f.OneImage && (f.Exts.contains(e, Qt::CaseInsensitive) || f.WriteExts.contains(e, Qt::CaseInsensitive)))
            return true;
    return false;
}

// Replaces the first entry with the same known kind or the same name, and otherwise appends. A
// replacement keeps its place in the table and so its rank in the lookups. It is complete: picture
// classes attached to the old entry go with it unless the new one brings them. The comparison of
// names respects case.
void RegisterFileFormat(TFileFormat format)
{
    auto& registry = Registry();
    std::vector<TFileFormat>& all = registry.formats;
    for (TFileFormat& f : all)
        if ((format.Kind != fkUnknown && f.Kind == format.Kind) || f.Name == format.Name) {
            // A format told by its signature and registered again under its name takes over the
            // old number, so kinds the program already holds still mean the same format.
            if (format.Kind == fkUnknown && format.Signature && f.Name == format.Name)
                format.Kind = f.Kind; // the kind stays with the name it was given to
            // The kind is settled before the move, while the format is still intact and the old
            // entry still counts as occupying its number. GiveKind leaves a format alone that
            // already has a kind.
            registry.GiveKind(format);
            f = std::move(format);
            return;
        }
    // No entry was replaced, so the format is new. Appending may move the whole vector, after
    // which pointers from earlier lookups are no longer valid.
    registry.GiveKind(format);
    all.push_back(std::move(format));
}

// Removes the entries with exactly this name, picture classes included, and does nothing for an
// unknown name. The entries behind move forward. The name must not be a reference to an entry's
// own Name, because entries are moved while it is still being compared.
void UnregisterFileFormat(const QString& name)
{
    std::vector<TFileFormat>& all = Registry().formats;
    all.erase(std::remove_if(all.begin(), all.end(), [&](const TFileFormat& f) { return f.Name == name; }), all.end());
}

// Attaches a class to the named format for one extension. An older class for the same extension is
// removed first, whichever entry holds it, so that a lookup cannot meet the old one before the
// new. The extension is stored without its dot.
void RegisterPictureClass(const QString& format, const QString& extension, const QString& description,
                          TGraphicFactory factory)
{
    UnregisterPictureClass(extension);
    std::vector<TFileFormat>& all = Registry().formats;
    auto entry = std::find_if(all.begin(), all.end(), [&](const TFileFormat& f) { return f.Name == format; });
    // A name not in the table gets a bare entry with no kind and no extensions of its own, used by
    // name. The iterator is taken anew after the append, because growing the vector can invalidate
    // the old one.
    if (entry == all.end()) {
        all.push_back({.Name = format, .Role = TFileRole::ByName});
        entry = all.end() - 1;
    }
    entry->Pictures.push_back({WithoutDot(extension), description, std::move(factory)});
}

// Goes through all entries, since the class may sit under any format name. The entries themselves
// stay, even one that RegisterPictureClass created and that has no picture left.
void UnregisterPictureClass(const QString& extension)
{
    const QString ext = WithoutDot(extension);
    for (TFileFormat& f : Registry().formats)
        std::erase_if(f.Pictures,
                      [&](const TPictureFormat& p) { return p.extension.compare(ext, Qt::CaseInsensitive) == 0; });
}

// Makes a new object with each call, and the caller owns it. Null stands both for an unknown
// extension and for a class registered without a factory.
std::unique_ptr<TGraphic> PictureClassForExtension(const QString& extension)
{
    const TPictureFormat* p = Registry().FindPicture(extension);
    return p && p->factory ? p->factory() : nullptr;
}

std::unique_ptr<TGraphic> PictureClassForContent(TStream& stream)
{
    // The position is kept before anything is read, because reading the head may move the stream.
    // It is restored below, so the caller can hand the same stream to the object it gets. The size
    // is what remains from here on, which can be far more than the head that is examined.
    const int64_t start = stream.Position();
    const int64_t size = stream.Remaining();
    // The signatures see the head only, zeros past the end, and never move the stream.
    uint8_t bytes[kSniffHead];
    ReadHeadAt(stream, start, bytes, kSniffHead);
    stream.SetPosition(start);
    // The tests that take a stream get this copy of the head in memory. They can read and seek in
    // it freely without any effect on the caller's stream.
    TMemoryStream head;
    head.WriteBuffer(bytes, kSniffHead);
    for (const TFileFormat& f : FileFormats()) {
        // Passes over entries that cannot create an object or have no test. Among the built-in
        // ones JPEG, TIFF, bitmap, PNG and Photoshop remain, so a GIF stream gives null unless
        // another registration covers it.
        if (!f.ContentGraphic || !(f.Sniff || f.Signature))
            continue;
        // A signature takes the place of the stream test. When it fails, the entry is done with
        // and its Sniff is not tried.
        if (f.Signature) {
            if (f.Signature(bytes, size))
                return f.ContentGraphic();
            continue;
        }
        // The test reports a kind and a subtype, which are not needed here, as just its yes or no
        // counts. Both start afresh for every entry, and the head is rewound because the previous
        // test may have left it anywhere.
        TFileKind kind = fkUnknown;
        int sub = 0;
        head.SetPosition(0);
        if (f.Sniff(head, bytes, size, kind, sub))
            return f.ContentGraphic();
    }
    return nullptr;
}

namespace {

// Each line of the list: its caption and its masks.
std::vector<std::pair<QString, QStringList>> OpenLines(TOpenList list)
{
    // Pointers to the matching masks of all entries are gathered first, since one line of a dialog
    // is usually put together from several formats.
    std::vector<const TFileFormat::TOpenMasks*> masks;
    for (const TFileFormat& f : FileFormats())
        for (const TFileFormat::TOpenMasks& m : f.OpenMasks)
            if (m.List == list)
                masks.push_back(&m);
    // Sorting by line and then by place makes the parts of a line adjacent, which the grouping
    // loop below needs. Parts with equal numbers keep their table order.
    std::stable_sort(masks.begin(), masks.end(),
                     [](auto* a, auto* b) { return a->Line != b->Line ? a->Line < b->Line : a->Place < b->Place; });
    std::vector<std::pair<QString, QStringList>> lines;
    // The outer loop has no step of its own. The inner one moves the index over the parts of one
    // line and stops at the first part of the next, so every pass takes at least one part.
    for (size_t i = 0; i < masks.size();) {
        QString caption;
        QStringList lineMasks;
        std::vector<std::pair<int, QString>> shown;
        const int line = masks[i]->Line;
        for (; i < masks.size() && masks[i]->Line == line; ++i) {
            // The first caption found in the line is used, so the other formats of the line can
            // leave theirs empty.
            if (caption.isEmpty())
                caption = masks[i]->Caption;
            // The masks that filter and those that are named in the caption are collected apart. A
            // format can therefore filter by a mask without showing it, which keeps long captions
            // readable.
            lineMasks << masks[i]->Masks;
            shown.insert(shown.end(), masks[i]->Shows.begin(), masks[i]->Shows.end());
        }
        std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList named;
        for (const auto& s : shown)
            named << s.second;
        lines.emplace_back(caption.replace(QLatin1String("%1"), named.join(QLatin1Char(';'))), lineMasks);
    }
    return lines;
}

} // namespace

// Produces caption and masks in turn, separated by bars. The archive line gives "Zip and Rar
// archives (*.zip;*.rar)|*.zip;*.rar". A bar within a caption or mask would shift the pairs behind
// it.
QString OpenFilterText(TOpenList list)
{
    QStringList parts;
    for (const auto& [caption, masks] : OpenLines(list))
        parts << caption << masks.join(QLatin1Char(';'));
    return parts.join(QLatin1Char('|'));
}

// Joins the masks of all lines and drops the captions, which suits the search lists that have
// none. A mask that stands on several lines appears as many times, because nothing removes
// repeats.
QString OpenMasksOf(TOpenList list)
{
    QStringList all;
    for (const auto& line : OpenLines(list))
        all += line.second;
    return all.join(QLatin1Char(';'));
}

QStringList OpenNameFilters(TOpenList list)
{
    QStringList filters;
    // Keeps the caption up to its bracket and puts the real masks inside, separated by spaces as
    // Qt expects them. One item may hold several masks, such as "*.jpg;*.jpeg", so the list is
    // joined, split at each semicolon and joined again. A caption without a bracket is kept whole,
    // since left() with -1 returns the entire string.
    for (const auto& [caption, masks] : OpenLines(list))
        filters << caption.left(caption.indexOf(QLatin1Char('('))) + QLatin1Char('(') +
                       masks.join(QLatin1Char(';')).split(QLatin1Char(';')).join(QLatin1Char(' ')) + QLatin1Char(')');
    return filters;
}

QStringList DevExportTypeItems() { return ItemsByPlace(&TFileFormat::DevExportTypes); }

// Counts from zero over the sorted types: the three BMP types are 0 to 2, the PNG types 3 to 5 and
// GIF is 6. An index of 7 gives null unless a registered format adds a type.
const TFileFormat::TDevExportType* DevExportTypeAt(int index) { return TypeAt(&TFileFormat::DevExportTypes, index); }

// Both writers are required, the one for images and the one for pictures, so that a caller can use
// either without a further test. The extension is compared without case but must come without a
// dot.
const TFileFormat* FileFormatExportingForDev(const QString& ext)
{
    for (const TFileFormat& f : FileFormats())
        if (f.DevExportImage && f.DevExportPicture && f.Exts.contains(ext, Qt::CaseInsensitive))
            return &f;
    return nullptr;
}

QStringList ExportTypeItems() { return ItemsByPlace(&TFileFormat::ExportTypes); }

QStringList ZipTypeItems() { return ItemsByPlace(&TFileFormat::ZipTypes); }

// Rows count from zero as in ZipTypeItems, so 2 is the icon project. The entry that does the
// writing is found separately, through the extension of the type.
const TFileFormat::TZipType* ZipTypeAt(int index) { return TypeAt(&TFileFormat::ZipTypes, index); }

const TFileFormat* FileFormatZipping(const QString& ext) { return FormatOfTypeExt(&TFileFormat::ZipTypes, ext); }

namespace {

// The save types of the list, by place.
std::vector<const TFileFormat::TSaveType*> SaveTypesOf(TSaveList list)
{
    // One entry can appear in a list several times: the module entry gives the library list its
    // 32-bit and 16-bit forms at places 2 and 3. Filter texts, extension lists and index lookups
    // all use this function, so their order agrees.
    std::vector<const TFileFormat::TSaveType*> types;
    for (const TFileFormat& f : FileFormats())
        for (const TFileFormat::TSaveType& t : f.SaveTypes)
            if (t.List == list)
                types.push_back(&t);
    std::stable_sort(types.begin(), types.end(), [](auto* a, auto* b) { return a->Place < b->Place; });
    return types;
}

// Lets IconSaveFilterText leave out the entries that already have a line of their own in the list.
bool HasSaveType(const TFileFormat& f, TSaveList list)
{
    return std::any_of(f.SaveTypes.begin(), f.SaveTypes.end(), [list](const auto& t) { return t.List == list; });
}

// Gives two strings for each type, the description and its pattern, so the length is always even.
// An extension of "*" turns into "*.*" without special treatment.
QStringList SaveFilterParts(TSaveList list)
{
    QStringList parts;
    for (const TFileFormat::TSaveType* t : SaveTypesOf(list))
        parts << t->Description << QStringLiteral("*.") + t->Ext;
    return parts;
}

} // namespace

QString SaveFilterText(TSaveList list) { return SaveFilterParts(list).join(QLatin1Char('|')); }

// The extensions stand in the order of the filter lines. The item at position n belongs to filter
// index n + 1, since SaveTypeAt counts from one.
QStringList SaveTypeExts(TSaveList list)
{
    QStringList exts;
    for (const TFileFormat::TSaveType* t : SaveTypesOf(list))
        exts << t->Ext;
    return exts;
}

// Joined in table order and not sorted by place, so use it to test whether an extension is
// contained and not to find a dialog row.
QStringList LibrarySaveAsKeeps()
{
    QStringList exts;
    for (const TFileFormat& f : FileFormats())
        exts += f.SaveAsKeeps;
    return exts;
}

// The flag on the type decides and not its description, so a type called an image list is counted
// here just when ImageList is set. The built-in entries give "bmp" and "png", in that order.
QStringList ImageListSaveExts()
{
    QStringList exts;
    for (const TFileFormat::TSaveType* t : SaveTypesOf(slLibrary))
        if (t->ImageList)
            exts << t->Ext;
    return exts;
}

// The filter index starts at one, unlike the row index that TypeAt takes. For the library list 1
// is the icon collection and 3 the 16-bit icon library. Zero, negative values and those past the
// last type give null, and the lower bound is tested before the cast and the subtraction.
const TFileFormat::TSaveType* SaveTypeAt(TSaveList list, int filterIndex)
{
    const std::vector<const TFileFormat::TSaveType*> types = SaveTypesOf(list);
    return filterIndex >= 1 && size_t(filterIndex) <= types.size() ? types[size_t(filterIndex) - 1] : nullptr;
}

// Starts with the declared types and then adds a line for each written extension of entries that
// have an image writer but no type in this list. A format "Foo" that writes "foo" gives "Foo
// (*.foo)|*.foo". The added lines come after the declared ones, so their filter index is beyond
// what SaveTypeAt knows and it answers null for them.
QString IconSaveFilterText()
{
    QStringList parts = SaveFilterParts(slIcon);
    for (const TFileFormat& f : FileFormats())
        if (f.WriteImage && !HasSaveType(f, slIcon))
            for (const QString& ext : f.WriteExts)
                parts << QStringLiteral("%1 (*.%2)").arg(f.Name, ext) << QStringLiteral("*.") + ext;
    return parts.join(QLatin1Char('|'));
}

// The unknown kind has to be handled first, because FileFormatOfKind gives null for it and the
// answer would be None. Unknown content is still worth a try by name, while a known number without
// an entry has no use here.
TFileRole RoleOfKind(int kind)
{
    if (kind == fkUnknown)
        return TFileRole::ByName;
    const TFileFormat* f = FileFormatOfKind(kind);
    return f ? f->Role : TFileRole::None;
}

int LargestImageIndex(const TIcon& icon)
{
    // The index stays -1 for an icon without images, so callers that go on to use it need at least
    // one. The starting area is -1 so that even an image with an area of zero is accepted as the
    // first candidate.
    int best = -1;
    int64_t bestArea = -1;
    int bestDepth = -1;
    for (int i = 0; i < icon.Images().Count(); ++i) {
        const TIconImage* s = icon.Images().Get(i);
        // The cast makes the multiplication itself 64 bits wide, so large sides cannot overflow an
        // int before the result is stored.
        const int64_t area = int64_t(s->GetWidth()) * s->GetHeight();
        const int depth = s->GetBitsPerPixel();
        // Area decides first and depth breaks a tie. Of 32 x 32 at 8 bits, 48 x 48 at 4 bits and
        // 48 x 48 at 32 bits the areas are 1024, 2304 and 2304, so the last one wins by depth.
        // Both comparisons are strict, so of two equal images the earlier one is kept.
        if (area > bestArea || (area == bestArea && depth > bestDepth)) {
            best = i;
            bestArea = area;
            bestDepth = depth;
        }
    }
    return best;
}

void SaveImageAsTga(const TIconImage& image, const QString& fileName)
{
    TPNGImage png;
    // An image of 32 bits carries its alpha in its own pixels, so it is handed over directly and
    // the mask below is not consulted.
    if (image.GetBitsPerPixel() == 32) {
        image.AssignToPNG(png);
        SavePngAsTga(png, fileName, 32, true);
        return;
    }
    // The shallower images keep transparency in a separate mask, so colour and mask are drawn into
    // two bitmaps. The mask is then searched for a single transparent pixel, because that decides
    // whether the file needs 32 bits.
    TBitmap colour, mask;
    image.Render(nullptr, &colour, 0, &mask);
    bool transparent = false;
    // The break leaves the inner loop alone, so the outer condition tests the flag too and ends
    // the search at the first hit.
    for (int y = 0; y < mask.Height() && !transparent; ++y) {
        // The mask has one bit per pixel with the leftmost pixel in the highest bit. For x = 10
        // the byte is 10 >> 3 = 1 and the bit is 0x80 >> 2 = 0x20. A set bit means transparent.
        const uint8_t* row = mask.ScanLine(y);
        for (int x = 0; x < mask.Width(); ++x)
            if (row[x >> 3] & (0x80 >> (x & 7))) {
                transparent = true;
                break;
            }
    }
    // One transparent pixel is enough to give up the palette: colour and mask are merged into a
    // 32-bit picture, which is then saved by the same call as an image with alpha.
    if (transparent) {
        TBitmap combined;
        ImageMaskToBitmap32(colour, &mask, combined);
        png.Assign(combined);
        SavePngAsTga(png, fileName, 32, true);
    } else {
        // An opaque palette image stays colour-mapped with its own palette; deeper ones are RGB.
        const int bits = image.GetBitsPerPixel();
        // Both tests are needed. The drawn bitmap may lack a palette although the image is
        // shallow, and an image above 8 bits has no palette depth to save. The conversion has to
        // come before the assignment, because the PNG object takes over the format it finds.
        if (!IsPaletteFormat(colour.PixelFormat()) || bits > 8)
            colour.SetPixelFormat(pf24bit);
        png.Assign(colour);
        // After the conversion the format tells the depth: a 4-bit image that is still a palette
        // bitmap is saved with 4 bits, a converted one with 24. The last argument is false here
        // and true on the two paths that save alpha.
        SavePngAsTga(png, fileName, IsPaletteFormat(colour.PixelFormat()) ? bits : 24, false);
    }
}

} // namespace glint
