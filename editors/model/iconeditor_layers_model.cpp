/*
 * Switches an image between being edited flat and being edited as a stack of layers, and writes
 * the stack back at the image's own depth. Entering compares the stored layers with the image and,
 * when they differ, adds the flat picture to the stack before the canvas receives both. Leaving
 * detaches the stack first and then converts the canvas's picture. Conversion and composing below
 * 32 bits both end in AssignAtDepth, which rewrites the existing image object instead of replacing
 * it.
 */
#include "editors/model/iconeditor_layers_model.h"
#include "editors/model/iconeditor_images_model.h"

#include "canvas/model/pixelcanvas.h"
#include "graphics/bitmapops_replace.h"
#include "graphics/resampling.h"
#include "iconformats/icon.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "appbase/model/iconapputils.h"

#include <cstring>

namespace glint {

QString SResultLayer = QStringLiteral("Result");
QString SLayerWord = QStringLiteral("Layer");

namespace {

// Alpha 79 becomes masked and alpha 80 stays visible.
constexpr int kAlphaThreshold = 80;

// Leaving layer view (and saving in it) writes the composite at the image's own depth; an image
// still holding exactly that was not edited flat, even when the depth cut its alpha.
bool ComposedAtDepthMatches(const TIconLayersList& layers, const TIconImage& image)
{
    const int bits = image.GetBitsPerPixel();
    // At 32 bits composing involves no depth conversion, so the caller's direct comparison needs
    // no second opinion.
    if (bits == 32 || layers.Count() == 0)
        return false;
    TIconImage composed;
    // Composing overwrites its target, so it runs on a copy and the tested image stays as it is.
    image.AssignTo(composed);
    ComposeLayersInto(layers, composed, bits);
    // Both pictures pass through TIconLayer::Assign, so SameBitmap32 gets them in the same form.
    TIconLayer a, b;
    a.Assign(image);
    b.Assign(composed);
    return SameBitmap32(a.Bitmap(), b.Bitmap());
}

} // namespace

bool EnterLayerView(TIconProject& project, int row, TPixelCanvas& box)
{
    project.EnsureLayerLists();
    // The layer stacks and the icon's images are counted separately, so row has to fit both before
    // either is read.
    if (row < 0 || row >= project.StackCount() || row >= project.Icon().Images().Count())
        return false;
    TIconImage& image = *project.Icon().Images().Get(row);
    TIconLayersList& layers = project.Stack(row);
    // The composite at depth is rendered only after the direct comparison has failed.
    const bool result = layers.Count() > 0 && !project.LayersMatchImage(row, image) &&
                        !ComposedAtDepthMatches(layers, image);
    if (result)
        project.SetPictureLayer(row, image, SResultLayer);
    // Attached after SetPictureLayer, so the canvas starts with a stack that already holds the
    // result layer.
    box.SetLayers(&layers, &image);
    if (!result && layers.Count() == 1 && layers.GetLayer(0)->Name.isEmpty())
        layers.GetLayer(0)->Name = SLayerWord + QStringLiteral(" 1");
    return result;
}

void AssignAtDepth(const TBitmap& source32, int bits, TIconImage& image)
{
    const int w = source32.Width(), h = source32.Height();
    TBitmap made;
    MakeBlankImage(made, w, h, bits, QString(), false);
    if (made.PixelFormat() == pf8bit) {
        // The palette comes from the picture itself, so this has to run before AlphaToMaskedBitmap
        // works on the reduced image.
        ReduceTo256Colors(source32, made, true, 1, true);
        made.SetSize(w, h);
    }
    TBitmap mask(1, 1, pf1bit);
    AlphaToMaskedBitmap(source32, made, mask, kAlphaThreshold);
    // The image object stays (its row and undo history); a fresh image would bring hot spot 0,0
    // and no packed flag.
    const int16_t hx = image.HotSpotX, hy = image.HotSpotY;
    const bool packed = image.Packed;
    TIconImageList temp;
    temp.AddBitmap(made, &mask, 0);
    temp.Get(0)->AssignTo(image);
    image.HotSpotX = hx;
    image.HotSpotY = hy;
    image.Packed = packed;
}

void ConvertImageToDepth(TPixelCanvas& box, int bits)
{
    TIconImage* image = box.IconImage();
    const TBitmap* current = box.Image();
    if (!image || !current || current->Empty())
        return;
    TBitmap source;
    // AssignAtDepth rewrites the image this canvas edits, so the conversion reads from a separate
    // copy.
    source.Assign(*current);
    if (source.PixelFormat() != pf32bit)
        source.SetPixelFormat(pf32bit);
    AssignAtDepth(source, bits, *image);
    // The image changed behind the canvas, which would otherwise go on showing the unconverted
    // picture.
    box.ReloadIconImage();
}

bool LeaveLayerView(TPixelCanvas& box, int bits)
{
    TIconImage* image = box.IconImage();
    if (!image)
        return false;
    // AssignAtDepth keeps these values itself; saving them here also covers SetLayers and the
    // 32-bit path, where no conversion runs.
    const int16_t hx = image->HotSpotX, hy = image->HotSpotY;
    const bool packed = image->Packed;
    // Must come before the conversion, which reads the canvas's picture and needs the composite
    // there.
    box.SetLayers(nullptr, image);
    const bool convert = bits != 32;
    if (convert)
        ConvertImageToDepth(box, bits);
    image->HotSpotX = hx;
    image->HotSpotY = hy;
    image->Packed = packed;
    return convert;
}

void ComposeLayersInto(const TIconLayersList& layers, TIconImage& image, int bits)
{
    // An empty stack leaves the image as it was instead of blanking it.
    if (layers.Count() == 0)
        return;
    TBitmap composed;
    layers.Render(composed, ColorNone);
    if (bits == 32)
        ReplaceImagePicture(image, composed, nullptr);
    else
        AssignAtDepth(composed, bits, image);
}

void NewEmptyLayer(TIconLayersList& list, int row)
{
    if (row < 0 || row >= list.Count())
        return;
    // The copy takes index row and the original moves to row + 1, so the clearing below hits the
    // copy.
    list.DuplicateLayer(row);
    TBitmap& bitmap = list.GetLayer(row)->Bitmap();
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memset(bitmap.ScanLine(y), 0, size_t(bitmap.RowBytes()));
    // The scan lines were written directly, so the effects have to be brought up to date with the
    // cleared pixels.
    list.GetLayer(row)->UpdateEffects();
}

TRect LayerGlyphRect(const TRect& item, int thumbColumnWidth)
{
    // For an item from 100 to 140 with left 0 and a column of 38, the centre is 120 and the box
    // runs from 39,122 to 56,137.
    const int centre = (item.Top + item.Bottom) / 2;
    const int left = item.Left + thumbColumnWidth + 1, top = centre + 2;
    return TRect{left, top, left + 17, top + 15};
}

bool InLayerGlyph(const TRect& item, int thumbColumnWidth, int x, int y)
{
    const TRect r = LayerGlyphRect(item, thumbColumnWidth);
    return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
}

} // namespace glint
