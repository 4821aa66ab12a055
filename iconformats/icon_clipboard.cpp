// Icons on the clipboard: the private icon format beside a plain bitmap, and the order in which
// a paste looks at the private format, PNG data, other images and SVG data.
#include "iconformats/icon.h"
#include "iconformats/picturewriters.h"
#include "iconformats/iconlibrary.h"

#include "foundation/clipboard.h"
#include "graphics/bitmapops.h"
#include "graphics/svgpicture.h"
#include "iconformats/pngimage.h"
#include "platform/bitmap.h"
#include "platform/paintcanvas.h"

namespace glint {

namespace {

// PNG data pasted from other programs: alpha below this is transparent in the mask.
constexpr int PasteAlphaThreshold = 80;

const QString SvgMime = QStringLiteral("image/svg+xml");

// Writes the plain bitmap and the one-image icon in one transaction.
void CopyIconAndBitmap(const TIcon& icon, const TBitmap& plain, bool clearFirst) {
    TMemoryStream stream;
    icon.SaveToStream(stream);
    TRusClipboard& clipboard = RusClipboard();
    const TClipboardOpen open(clipboard);
    if (clearFirst)
        clipboard.Clear();
    else
        clipboard.KeepContent();
    clipboard.Assign(plain);
    clipboard.SetFormat(IconClipboardFormat(), stream.Bytes());
}

bool ReadPrivateIcon(TIcon& icon) {
    TRusClipboard& clipboard = RusClipboard();
    if (!clipboard.HasFormat(IconClipboardFormat())) return false;
    LoadIconFromClipboardBlock(icon, clipboard.GetFormat(IconClipboardFormat()));
    return true;
}

// The clipboard's SVG data rendered at its own size with alpha; false without usable data.
bool RenderClipboardSvg(TBitmap& bitmap) {
    TRusClipboard& clipboard = RusClipboard();
    if (!clipboard.HasFormat(SvgMime)) return false;
    const TSvgPicture picture(clipboard.GetFormat(SvgMime));
    RenderMetafile32(picture, bitmap, 0, 0);
    return !bitmap.Empty();
}

// A failed conversion of outside data counts as no picture.
template <typename F>
bool Tried(F&& step) {
    try {
        return step();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

const QString& IconListClipboardFormat() {
    static const QString format = RegisterClipboardFormat(QStringLiteral("TIconListHolder"));
    return format;
}

const QString& IconClipboardFormat() {
    static const QString format = RegisterClipboardFormat(QStringLiteral("Icon"));
    return format;
}

void LoadIconFromClipboardBlock(TIcon& icon, const QByteArray& block) {
    TSpanStream stream(block);
    icon.LoadFromStream(stream);
}

void CopyBitmapToClipboardAsIcon(const TBitmap& display, const TBitmap& colour, const TBitmap* mask) {
    TIcon icon;
    icon.Images().AddBitmap(colour, mask, 0);
    CopyIconAndBitmap(icon, display, true);
}

void CopyIconImageToClipboard(const TIconImage& image, TColor background, bool clearFirst) {
    TIcon icon;
    icon.Images().Add(image.CreateCopy());
    // Drawn as the saved pictures are: the background itself, not the palette's nearest colour.
    TBitmap plain;
    FlattenIconImage(image, plain, background);
    CopyIconAndBitmap(icon, plain, clearFirst);
}

bool TIcon::LoadFromIconClipboard() { return ReadPrivateIcon(*this); }

void TIcon::LoadFromClipboard() {
    if (LoadFromIconClipboard()) return;
    TRusClipboard& clipboard = RusClipboard();
    TBitmap bitmap, mask;
    bool withMask = Tried([&] {
        TPNGImage png;
        if (!LoadPngFromClipboard(png)) return false;
        png.AssignToBitmapMask(&bitmap, &mask, PasteAlphaThreshold);
        return !bitmap.Empty();
    });
    const bool found = withMask || Tried([&] {
        if (!clipboard.HasImage()) return false;
        clipboard.AssignTo(bitmap);
        return !bitmap.Empty();
    }) || Tried([&] { return RenderClipboardSvg(bitmap); });
    if (!found) return;
    Images().Clear();
    Images().AddBitmap(bitmap, withMask ? &mask : nullptr, 0);
}

bool PasteImageAndMask(TBitmap* flattened, TBitmap* colour, TBitmap* mask, TColor background) {
    TRusClipboard& clipboard = RusClipboard();
    TIcon icon;
    if (ReadPrivateIcon(icon)) {
        if (icon.Images().Count() == 0) return false;
        icon.Images()[0]->Render(flattened, colour, background, mask);
        return true;
    }
    if (!FindPngClipboardFormat().isEmpty()) {
        TPNGImage png;
        if (!LoadPngFromClipboard(png)) return false;
        png.AssignToBitmapMask(colour, mask, PasteAlphaThreshold);
        if (flattened) {
            flattened->Assign(*NewBitmap(pf24bit, png.Width(), png.Height(), background));
            png.Draw(flattened->Canvas(), TRect{0, 0, png.Width(), png.Height()});
        }
        return true;
    }
    if (!clipboard.HasImage()) return false;
    if (colour) {
        clipboard.AssignTo(*colour);
        if (mask) mask->Assign(*NewBitmap(pf1bit, colour->Width(), colour->Height(), clBlack));
    }
    if (flattened) {
        clipboard.AssignTo(*flattened);
        if (!colour && mask) mask->Assign(*NewBitmap(pf1bit, flattened->Width(), flattened->Height(), clWhite));
    }
    return true;
}

} // namespace glint
