// The floating selection and the clipboard: paste (the private icon format, PNG, a bitmap, or a
// vector picture where other systems have a metafile) and copy.
#include "canvas/model/pixelcanvas.h"

#include "foundation/clipboard.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/svgpicture.h"
#include "iconformats/icon.h"
#include "appbase/model/settings.h"

namespace glint {

namespace {

// A paste fills the image and mask buffers of selection_ and hands their size to PasteImage,
// trying raster content first and an SVG picture second. A copy reads the selection back out and
// adds a version flattened onto a background colour. Both paste routes share those buffers with
// any selection still floating, so each commits it before overwriting them.
constexpr const char* SvgMime = "image/svg+xml";

} // namespace

void TPixelCanvas::PasteFromClipboard()
{
    // A moved or pasted selection still floating is written first: the paste takes its buffers.
    selection_.CommitSelection();
    TBitmap colour, mask;
    if (PasteImageAndMask(nullptr, &colour, &mask, ColorNone) && !colour.Empty()) {
        selection_.SelectionImage.Assign(colour);
        selection_.SelectionMask.Assign(mask);
        selection_.PasteImage(colour.Width(), colour.Height());
        return;
    }
    PasteMetafile(0, 0);
}

void TPixelCanvas::PasteMetafile(int width, int height)
{
    TRusClipboard& clipboard = RusClipboard();
    if (!clipboard.HasFormat(QString::fromLatin1(SvgMime)))
        return;
    // Only a missing dimension comes from the bitmap: 64 x 0 with a 48 x 32 bitmap asks for 64 x
    // 32. Without a bitmap the zero goes on to the renderer.
    if ((width == 0 || height == 0) && clipboard.HasImage()) {
        const QImage bitmap = clipboard.GetImage();
        if (width == 0)
            width = bitmap.width();
        if (height == 0)
            height = bitmap.height();
    }
    const TSvgPicture picture(clipboard.GetFormat(QString::fromLatin1(SvgMime)));
    TBitmap rendered;
    RenderMetafile32(picture, rendered, width, height);
    // Leaving before the commit keeps a floating selection as it was when nothing was rendered.
    if (rendered.Empty())
        return;
    selection_.CommitSelection();
    selection_.SelectionImage.Assign(rendered);
    // The rendered picture brings no mask, and one left from an earlier selection would not belong
    // to it.
    selection_.SelectionMask.SetSize(0, 0);
    selection_.PasteImage(rendered.Width(), rendered.Height());
}

void TPixelCanvas::CopyToClipboard(const TColorSettings& colors)
{
    if (selection_.SelectionImage.Empty())
        return;
    // Every depth other than 1 and 4 bits takes Back8bpp, 32-bit included.
    const TColor background = selection_.SelectionImage.PixelFormat() == pf1bit   ? colors.Back1bpp
                              : selection_.SelectionImage.PixelFormat() == pf4bit ? colors.Back4bpp
                                                                       : colors.Back8bpp;
    TBitmap image, mask;
    selection_.GetSelectionBitmaps(image, mask);
    TBitmap display;
    if (image.PixelFormat() == pf32bit) {
        display.SetPixelFormat(pf32bit);
        display.SetSize(image.Width(), image.Height());
        DrawBitmap32OnColor(image, display, background);
    } else {
        RenderMaskedOnColor(image, mask, display, background);
    }
    CopyBitmapToClipboardAsIcon(display, image, mask.Empty() ? nullptr : &mask);
}

} // namespace glint
