/*
 * Writes an icon, a cursor or an animation to a file, picking the writer from the extension.
 * SaveIconAsFormat and SaveCursorAsFormat share one path: wrap the input in a TWorkIcon, choose
 * the image, complete the file name, try SaveCommon, and fall back to SaveDocument.
 * SaveAnimationAsFormat goes by format kind instead and joins the frames with BuildStrip for the
 * strip formats. The user is reached only through the two hooks AskHotSpotQuestion and SaveNotice,
 * which stay empty until installed.
 */
#include "appbase/model/commondialogs_save.h"

#include "foundation/filesystem.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "iconformats/icon.h"
#include "iconformats/gifimage.h"
#include "iconformats/wbmpimage.h"
#include "iconformats/aniimage.h"
#include "iconformats/aniproject.h"
#include "iconformats/fileformats.h"
#include "iconformats/iconproject.h"
#include "iconformats/macwinicon.h"
#include "iconformats/picturewriters.h"
#include "iconformats/pngimage.h"
#include "iconformats/tgaimageen.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "platform/jpegimage.h"
#include "platform/paintcanvas.h"
#include "appbase/model/settings.h"
#include "appbase/model/texts.h"

#include <QFileInfo>

#include <cstring>

namespace glint {

THotSpotQuestion AskHotSpotQuestion;
TSaveNotice SaveNotice;

namespace {

constexpr int kMsgUnknownFileFormat = 12;

// The work icon of a save: a copy of the icon, or an icon lending the caller's image, which is
// taken back before the work icon goes so that the caller's image is never freed here.
class TWorkIcon {
public:
    // With both arguments given, the icon is copied and the image is not added; it then serves
    // only as the image ChosenImage returns.
    TWorkIcon(const TIcon* icon, const TIconImage* image, bool cursor)
    {
        work_ = cursor ? std::unique_ptr<TIcon>(std::make_unique<TAdvancedCursor>())
                       : std::make_unique<TIcon>();
        if (icon) {
            work_->Assign(icon);
        } else if (image) {
            // The list takes a unique_ptr, so during the save the caller's image has two owners;
            // lent_ marks it for the destructor to hand back.
            work_->Images().Add(std::unique_ptr<TIconImage>(const_cast<TIconImage*>(image)));
            lent_ = image;
        }
    }
    // Runs on a raise too, so the image goes back to its caller when a writer throws. release()
    // drops the pointer DeleteAt returns without freeing it. A copied icon leaves lent_ null and
    // skips the loop.
    ~TWorkIcon()
    {
        TIconImageList& images = work_->Images();
        for (int i = 0; lent_ && i < images.Count(); ++i)
            if (images.Get(i) == lent_) {
                (void)images.DeleteAt(i, false).release();
                break;
            }
    }
    TIcon& operator*() const { return *work_; }
    TIcon* operator->() const { return work_.get(); }

private:
    std::unique_ptr<TIcon> work_;
    const TIconImage* lent_ = nullptr;
};

// An image given by the caller wins over the icon's first. The result refers into the caller's
// objects, not into the work icon.
const TIconImage& ChosenImage(const TIcon* icon, const TIconImage* image)
{
    if (image)
        return *image;
    if (!icon || icon->Images().Count() == 0)
        throw Exception(QStringLiteral("No images in icon"));
    return *icon->Images().Get(0);
}

TColor BackgroundOf(const TIconImage& image, const TColorSettings& backgrounds)
{
    return backgrounds.BackOfDepth(image.GetBitsPerPixel());
}

[[noreturn]] void RefuseExt(const QString& fileName)
{
    throw Exception(MsgText(kMsgUnknownFileFormat) + QStringLiteral(": ") + fileName);
}

// The formats icons and cursors share; false when no format writes the extension.
bool SaveCommon(const QString& ext, const TIcon& work, const TIconImage& image, const QString& fileName,
                const TColorSettings& backgrounds, const QString& xpmCharType)
{
    // No writer is no error here: false sends the caller on to SaveDocument, which raises if it
    // finds none either.
    const TFileFormat* format = FileFormatWriting(ext);
    if (!format)
        return false;
    format->WriteImage(work, image, {.Background = BackgroundOf(image, backgrounds), .XpmCharType = xpmCharType},
                       fileName);
    // Asked after the write, so a raise there shows no notice.
    if (format->LeftOut && SaveNotice) {
        const QStringList lines = format->LeftOut(work);
        if (!lines.isEmpty())
            SaveNotice(QStringLiteral("These images were left out of %1:\n").arg(QFileInfo(fileName).fileName()) +
                       lines.join(QLatin1Char('\n')));
    }
    return true;
}

// Formats writing the whole document by its kind; nothing written and the name cleared when a
// hot-spot question was cancelled.
void SaveDocument(const TIcon& work, const TDocumentSave& save, QString& fileName)
{
    const TFileFormat* format = FileFormatSavingDocument(save.Ext);
    if (!format)
        RefuseExt(fileName);
    if (!format->WriteDocument(work, save, fileName))
        fileName.clear();
}

} // namespace

// Only the first pattern counts: "*.ICO;*.cur" loses its star and dot, is cut at the semicolon to
// "ICO" and returns "ico". A mask without "*." gives an empty string.
QString FilterEntryExt(const QString& mask)
{
    const int star = int(mask.indexOf(QLatin1String("*.")));
    QString ext = star < 0 ? QString() : mask.mid(star + 2);
    const int end = int(ext.indexOf(QLatin1Char(';')));
    if (end >= 0)
        ext.truncate(end);
    return ext.toLower();
}

QString SaveTargetName(const QString& fileName, const QString& ext)
{
    return EnsureExt(fileName, ext.toLower());
}

// fileName is completed before anything is written, so after a failed write it already carries the
// extension. With icon and image both null, ChosenImage raises before that.
void SaveIconAsFormat(const TIcon* icon, const TIconImage* image, const QString& ext,
                      const QString& resourceName, bool askHotSpot, QString& fileName,
                      const TColorSettings& backgrounds, const QString& xpmCharType)
{
    TWorkIcon work(icon, image, false);
    const TIconImage& chosen = ChosenImage(icon, image);
    const QString e = ext.toLower();
    fileName = SaveTargetName(fileName, e);
    if (SaveCommon(e, *work, chosen, fileName, backgrounds, xpmCharType))
        return;
    SaveDocument(*work, {.Ext = e, .AskHotSpot = askHotSpot, .ResourceName = resourceName,
                         .AskHotSpotQuestion = AskHotSpotQuestion},
                 fileName);
}

// The work icon is a TAdvancedCursor here, and Cursor is set so that a document writer can tell
// the two kinds apart.
void SaveCursorAsFormat(const TIcon* cursor, const TIconImage* image, const QString& ext,
                        const QString& resourceName, QString& fileName, const TColorSettings& backgrounds,
                        const QString& xpmCharType)
{
    TWorkIcon work(cursor, image, true);
    const TIconImage& chosen = ChosenImage(cursor, image);
    const QString e = ext.toLower();
    fileName = SaveTargetName(fileName, e);
    if (SaveCommon(e, *work, chosen, fileName, backgrounds, xpmCharType))
        return;
    // Cursors ask for the hot spot of an X bitmap always.
    SaveDocument(*work, {.Ext = e, .Cursor = true, .AskHotSpot = true, .ResourceName = resourceName,
                         .AskHotSpotQuestion = AskHotSpotQuestion},
                 fileName);
}

namespace {

// The frames side by side: raw 32-bit copies keeping alpha when the first frame is 32-bit and
// the strip is no BMP, else every frame flattened onto the background.
void BuildStrip(const TIcon& frames, bool keepAlpha, TBitmap& strip, const TColorSettings& backgrounds)
{
    // The caller must pass at least one frame: the first fixes the strip's size and the
    // background. Three 32 x 32 frames give a 96 x 32 strip with frames at x 0, 32 and 64.
    const int count = frames.Images().Count();
    const TIconImage& first = *frames.Images().Get(0);
    const int width = first.GetWidth(), height = first.GetHeight();
    const TColor background = BackgroundOf(first, backgrounds);
    strip.Clear();
    strip.SetPixelFormat(keepAlpha ? pf32bit : pf24bit);
    strip.SetSize(width * count, height);
    // Every pixel gets a value first, since a frame smaller than its slot covers only part of it.
    if (keepAlpha)
        std::memset(strip.Bits(), 0, strip.BitsSize());
    else {
        strip.Canvas().Brush.Style = bsSolid;
        strip.Canvas().Brush.Color = background;
        strip.Canvas().FillRect(TRect{0, 0, strip.Width(), height});
    }
    for (int k = 0; k < count; ++k) {
        const TIconImage& image = *frames.Images().Get(k);
        const int x = k * image.GetWidth();
        TBitmap rendering;
        if (keepAlpha)
            image.Render(nullptr, &rendering, 0, nullptr);
        // A frame that does not render as 32-bit is flattened and then widened, because the row
        // copy below needs both bitmaps to have the same bytes per pixel.
        if (!keepAlpha || rendering.PixelFormat() != pf32bit) {
            FlattenIconImage(image, rendering, background);
            if (keepAlpha)
                rendering.SetPixelFormat(pf32bit);
        }
        const int bytes = StorageBits(strip.PixelFormat()) / 8;
        // Clips the frame to the strip; when w is zero or less the loop below copies nothing.
        const int w = std::min(rendering.Width(), strip.Width() - x);
        const int h = std::min(rendering.Height(), height);
        for (int y = 0; y < h && w > 0; ++y)
            std::memcpy(strip.ScanLine(y) + size_t(x) * bytes, rendering.ScanLine(y), size_t(w) * bytes);
    }
}

} // namespace

// The animated cursor and GIF kinds are tested first and take the whole project; only the formats
// after them go through a strip. A format that has just SavesProject falls through with no file
// written, though fileName has its extension by then.
void SaveAnimationAsFormat(const TAniProject& project, const QString& ext, QString& fileName,
                           const TColorSettings& backgrounds)
{
    const QString e = ext.toLower();
    fileName = SaveTargetName(fileName, e);
    const TFileFormat* format = FileFormatOfExtension(e);
    const TFileKind kind = format ? format->Kind : fkUnknown;
    if (kind == fkAnimatedCursor) {
        project.SaveToAniFile(fileName);
    } else if (kind == fkGif) {
        TGIFImage gif;
        BuildAniPreviewGif(project, gif, ColorNone);
        gif.SaveToFile(fileName);
    } else if (format && format->WriteStrip) {
        const TIcon& frames = project.Icon();
        if (frames.Images().Count() == 0)
            throw Exception(QStringLiteral("No images in icon"));
        // Bitmap strips are drawn flat.
        const bool keepAlpha = frames.Images().Get(0)->GetBitsPerPixel() == 32 && kind != fkBmp;
        TBitmap strip;
        BuildStrip(frames, keepAlpha, strip, backgrounds);
        format->WriteStrip(strip, fileName);
    } else if (!format || !format->SavesProject) {
        RefuseExt(fileName);
    }
}


} // namespace glint
