// GIF, PSD and animated-GIF imports, and picture files imported at a chosen size.
#include "iconformats/icon.h"
#include "iconformats/gifimage.h"
#include "iconformats/wbmpimage.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/gifframes.h"
#include "iconformats/imagebridge.h"
#include "iconformats/pictureimport.h"
#include "iconformats/pictureimport_private.h"
#include "iconformats/aniproject.h"
#include "iconformats/fileformats.h"
#include "iconformats/macwinicon.h"
#include "iconformats/iconimage.h"
#include "iconformats/iconpicture.h"
#include "iconformats/iconproject.h"
#include "iconformats/psdimage.h"
#include "iconformats/xpmimage.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_palette.h"
#include "graphics/resampling.h"
#include "platform/exception.h"
#include "platform/bitmapgraphic.h"
#include "platform/paintcanvas.h"
#include "platform/graphic.h"
#include <climits>
#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <typeinfo>

namespace glint {

using namespace pictureimport_detail;

namespace {

bool IsExt(const QString& ext, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return ext == QLatin1String(n); });
}

void CheckRequestedSize(int width, int height) {
    if (width < 1 || height < 1 || width > TBitmap::MaxSide || height > TBitmap::MaxSide ||
        int64_t(width) * height * 4 > TBitmap::MaxBlockBytes)
        throw EInvalidGraphic(QStringLiteral("Invalid image size %1 x %2").arg(width).arg(height));
}

// Composed frames of the GIF; empty when there is nothing to compose. A GIF refused while
// composing (too many composed pixels) raises its reason, so the user learns why.
TFrameList GifFrames(const TGIFImage& gif, int most = INT_MAX) {
    TFrameList frames;
    QString reason;
    if (!ComposeGifFrames(&gif, &frames, &reason, most) && !reason.isEmpty())
        throw EInvalidGraphic(reason);
    return frames;
}

// The reader's error names the cause (a screen past the cap, damaged data): it reaches the
// caller, which would otherwise take the file for no picture at all.
TFrameList GifFrames(const QString& fileName, int most = INT_MAX) {
    TGIFImage gif;
    gif.LoadFromFile(fileName);
    return GifFrames(gif, most);
}

const TFrameItem& FirstFrame(const TFrameList& frames) {
    if (frames.empty()) throw EInvalidGraphic(QStringLiteral("Invalid GIF picture"));
    return *frames.front();
}

// The frame's 1-bit mask (white = transparent).
void FrameMask(const TFrameItem& frame, TBitmap& mask) {
    const int w = frame.Mask->Width(), h = frame.Mask->Height();
    MakeOpaqueMask(mask, w, h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* m = frame.Mask->ScanLine(y);
        uint8_t* out = mask.ScanLine(y);
        for (int x = 0; x < w; ++x)
            if (m[x]) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
}

// The frame as an 8-bit image, its transparent pixels black, and a 1-bit mask.
void FrameImage(const TFrameItem& frame, TBitmap& image, TBitmap& mask) {
    TBitmap picture, colour;
    FrameToBitmap32(frame, picture);
    CaptureOnBlackAndWhite(picture, colour, mask);
    ReduceTo256Colors(colour, image, false, 1, false);
}

// The frame's 8-bit image with the GIF's own palette: entries no pixel uses become black, and
// black and white are added where they are missing, each only into an entry that no visible pixel
// uses, so that masked pixels find black and every visible pixel keeps its colour. False when
// masked pixels need black and no entry is free for it.
bool PaletteKeepingVisibleColours(const TFrameItem& frame, TBitmap& image) {
    const TBitmap& source = *frame.Bitmap;
    std::array<int, 256> all{}, visible{};
    bool masked = false;
    for (int y = 0; y < source.Height(); ++y) {
        const uint8_t* row = source.ScanLine(y);
        const uint8_t* m = frame.Mask->ScanLine(y);
        for (int x = 0; x < source.Width(); ++x) {
            ++all[row[x]];
            if (m[x]) masked = true;
            else ++visible[row[x]];
        }
    }
    std::vector<TColor> colours = source.PaletteColors();
    colours.resize(256, clBlack);
    for (size_t i = 0; i < 256; ++i)
        if (all[i] == 0) colours[i] = clBlack;
    for (const TColor wanted : {clBlack, clWhite}) {
        if (std::find(colours.begin(), colours.end(), wanted) != colours.end()) continue;
        // Entries no pixel uses first, then entries only masked pixels use (the other of black
        // and white kept while another entry serves).
        const TColor other = wanted == clBlack ? clWhite : clBlack;
        size_t at = 256;
        for (size_t i = 0; i < 256 && at == 256; ++i)
            if (all[i] == 0) at = i;
        for (size_t i = 0; i < 256 && at == 256; ++i)
            if (visible[i] == 0 && colours[i] != other) at = i;
        for (size_t i = 0; i < 256 && at == 256; ++i)
            if (visible[i] == 0) at = i;
        if (at == 256) {
            if (wanted == clBlack && masked) return false;
            continue;
        }
        colours[at] = wanted;
        all[at] = 1;
    }
    image.Assign(source);
    image.SetPaletteColors(colours);
    return true;
}

void AppendFrames(const TFrameList& frames, TIcon& icon) {
    for (const auto& frame : frames) {
        TBitmap image, mask;
        FrameImage(*frame, image, mask);
        icon.Images().AddBitmap(image, &mask);
    }
}

// A transparent 32-bit width x height image.
void TransparentCanvas(TBitmap& canvas, int width, int height) {
    canvas.SetPixelFormat(pf32bit);
    canvas.SetSize(width, height);
    for (int y = 0; y < height; ++y) std::fill_n(canvas.ScanLine(y), size_t(width) * 4, uint8_t(0));
}

// The straight-alpha picture stretched (nearest) into its placement on a transparent canvas,
// then captured as on black and white: 24-bit image and mask, the margins transparent.
void StretchAndCapture(const TBitmap& picture, int width, int height, bool keepAspect, TBitmap& image, TBitmap& mask) {
    TBitmap canvas;
    TransparentCanvas(canvas, width, height);
    TCanvas(canvas).StretchDraw(PicturePlacement(picture.Width(), picture.Height(), width, height, keepAspect), picture);
    CaptureOnBlackAndWhite(canvas, image, mask);
}

// The straight-alpha picture resampled with the filter (1..8) into its placement on a
// transparent width x height 32-bit image.
// A 32-bit picture resampled with the filter (1..8) into the placement on a transparent width x
// height image; copied as it is when it already has the placement's size.
void PutIntoPlacement(const TBitmap& picture, const TRect& place, int width, int height, int filter, TBitmap& canvas) {
    const int w = place.Right - place.Left, h = place.Bottom - place.Top;
    TBitmap scaled;
    const TBitmap* placed = &picture;
    if (picture.Width() != w || picture.Height() != h) {
        scaled.SetPixelFormat(pf32bit);
        scaled.SetSize(w, h);
        ResampleBitmap32(picture, scaled, filter);
        placed = &scaled;
    }
    TransparentCanvas(canvas, width, height);
    for (int y = 0; y < placed->Height(); ++y)
        std::copy_n(placed->ScanLine(y), size_t(placed->Width()) * 4, canvas.ScanLine(place.Top + y) + 4 * place.Left);
}

void ResampleIntoPlacement(const TBitmap& picture, int width, int height, bool keepAspect, int filter, TBitmap& canvas) {
    PutIntoPlacement(picture, PicturePlacement(picture.Width(), picture.Height(), width, height, keepAspect), width,
                     height, filter, canvas);
}

// A vector file drawn at its placement's size, not scaled from its own drawing: Inkscape, else
// our SVG drawing. Soft edges stay in a 32-bit image.
void AppendVectorFileSized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect) {
    TIcon natural;
    AppendVectorFile(natural, fileName);
    if (natural.Images().Count() == 0) return;
    const TRect place =
        PicturePlacement(natural.Images()[0]->GetWidth(), natural.Images()[0]->GetHeight(), width, height, keepAspect);
    const int w = place.Right - place.Left, h = place.Bottom - place.Top;
    TBitmap drawn;
    bool made = false;
    try {
        TBitmap image, mask;
        if (ConvertVectorFileToBitmap(fileName, image, mask, PictureAlphaThreshold, w, h)) {
            ImageMaskToBitmap32(image, &mask, drawn);
            made = true;
        }
    } catch (const Exception&) {
        // Inkscape's output could not be read: our own drawing follows.
    }
    if (!made) {
        try {
            RenderSvgToBitmap(fileName, w, h, drawn);
        } catch (const Exception&) {
            if (IsSvgFile(fileName)) throw;
            return;
        }
    }
    TBitmap canvas;
    PutIntoPlacement(drawn, place, width, height, 1, canvas);
    icon.Images().AddBitmap(canvas, nullptr);
}

} // namespace

// The image of a Mac icon file made for the size asked: one of that size as it is, else the
// smallest larger one (the largest when none is larger) converted to the size.
void AppendIcnsSized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect,
                     int threshold, int filter) {
    TIcon all;
    ImportIcnsFile(fileName, all);
    int pick = -1;
    for (int i = 0; i < all.Images().Count() && pick < 0; ++i)
        if (all.Images()[i]->GetWidth() == width && all.Images()[i]->GetHeight() == height) pick = i;
    if (pick >= 0) return icon.Images().TakeFrom(&all, pick);
    auto area = [&](int i) { return int64_t(all.Images()[i]->GetWidth()) * all.Images()[i]->GetHeight(); };
    auto covers = [&](int i) { return all.Images()[i]->GetWidth() >= width && all.Images()[i]->GetHeight() >= height; };
    for (int i = 0; i < all.Images().Count(); ++i) {
        if (pick < 0) pick = i;
        else if (covers(i) != covers(pick)) pick = covers(i) ? i : pick;
        else if (covers(i) ? area(i) < area(pick) : area(i) > area(pick)) pick = i;
    }
    if (pick < 0) return;
    TBitmap colour, mask, picture;
    all.Images()[pick]->Render(nullptr, &colour, 0, &mask);
    ImageMaskToBitmap32(colour, &mask, picture);
    AddGraphicResized(icon, picture, nullptr, width, height, keepAspect, threshold, filter);
}

// A metafile drawn by Inkscape at twice its placement's size, reduced with the filter, split at
// the threshold: metafiles hand over no transparency of their own.
void AppendMetafileSized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect,
                         int threshold, int filter) {
    TBitmap natural;
    LoadMetafileToBitmap32(fileName, 0, 0, natural);
    const TRect place = PicturePlacement(natural.Width(), natural.Height(), width, height, keepAspect);
    TBitmap large, canvas, image, mask;
    LoadMetafileToBitmap32(fileName, 2 * (place.Right - place.Left), 2 * (place.Bottom - place.Top), large);
    PutIntoPlacement(large, place, width, height, std::max(filter, 1), canvas);
    SplitBitmap32ToImageMask(canvas, image, &mask, false, threshold);
    icon.Images().AddBitmap(image, &mask);
}

namespace {

// Any picture's pixels as straight-alpha 32 bits (opaque formats fully opaque).
void OpaqueToBitmap32(TBitmap& picture) {
    if (picture.PixelFormat() == pf32bit) return;
    picture.SetPixelFormat(pf32bit);
    const int w = picture.Width();
    for (int y = 0; y < picture.Height(); ++y) {
        uint8_t* p = picture.ScanLine(y);
        for (int x = 0; x < w; ++x) p[4 * x + 3] = 255;
    }
}

// The picture of a registered format, loaded from the file.
std::unique_ptr<TGraphic> LoadRegisteredPicture(const QString& fileName, const QString& ext) {
    std::unique_ptr<TGraphic> graphic = CreateStillGraphic(ext);
    if (!graphic) throw EInvalidGraphic(QStringLiteral("Unknown file format"));
    graphic->LoadFromFile(fileName);
    return graphic;
}

// A plain bitmap: the bitmap picture itself, or a BMP file without an alpha channel.
const TBitmap* PlainBitmap(TGraphic& graphic) {
    if (typeid(graphic) == typeid(TBitmapGraphic)) return &static_cast<TBitmapGraphic&>(graphic).Bitmap();
    if (auto* bmp = dynamic_cast<TBitmapFix32*>(&graphic); bmp && bmp->Bitmap().PixelFormat() != pf32bit)
        return &bmp->Bitmap();
    return nullptr;
}

// The images a PSD file gives: with one layer that layer (or the composite when it is empty);
// with several the composite and then every non-empty layer.
std::vector<std::unique_ptr<TBitmap>> PsdImages(const TPSDImage& psd) {
    std::vector<std::unique_ptr<TBitmap>> layers;
    for (int i = 0; i < psd.LayerCount(); ++i) {
        auto layer = std::make_unique<TBitmap>();
        psd.GetLayerBitmap(i, *layer);
        if (!layer->Empty()) layers.push_back(std::move(layer));
    }
    std::vector<std::unique_ptr<TBitmap>> images;
    if (psd.LayerCount() != 1 || layers.empty()) {
        images.push_back(std::make_unique<TBitmap>());
        images.back()->Assign(psd.Bitmap());
    }
    for (auto& layer : layers) images.push_back(std::move(layer));
    return images;
}

// The last picture the filtered import decoded, so that an icon of several sizes made from one
// file decodes it once. A file changed since (size or time) is decoded again.
class TPictureCache {
public:
    std::shared_ptr<const TBitmap> Find(const QString& fileName) {
        const QFileInfo info(fileName);
        std::lock_guard<std::mutex> guard(lock_);
        if (!picture_ || info.absoluteFilePath() != path_ || info.size() != size_ || info.lastModified() != modified_)
            return nullptr;
        return picture_;
    }
    void Remember(const QString& fileName, std::shared_ptr<const TBitmap> picture) {
        const QFileInfo info(fileName);
        std::lock_guard<std::mutex> guard(lock_);
        path_ = info.absoluteFilePath();
        size_ = info.size();
        modified_ = info.lastModified();
        picture_ = std::move(picture);
    }

private:
    std::mutex lock_;
    QString path_;
    qint64 size_ = 0;
    QDateTime modified_;
    std::shared_ptr<const TBitmap> picture_;
};

TPictureCache& LastPicture() {
    static TPictureCache cache;
    return cache;
}

bool IsVector(const QString& ext) { return IsExt(ext, {"ai", "pdf", "svg"}); }

// The entry reading files of the extension at a size of its own; nullptr when none does.
const TFileFormat* SizedImport(const QString& ext) {
    const TFileFormat* format = FileFormatOfExtension(ext);
    return format && format->ImportByNameResized ? format : nullptr;
}

} // namespace

// A delay below 1 counts as 10 hundredths.
int GifDelayToRate(int delay) { return int(std::lround((delay < 1 ? 10 : delay) * 0.6)); }

void AddGifPicture(TIcon& icon, const TGIFImage& gif) {
    const TFrameList frames = GifFrames(gif, 1);
    const TFrameItem& frame = FirstFrame(frames);
    TBitmap image, mask;
    FrameMask(frame, mask);
    if (frame.Bitmap->PixelFormat() == pf8bit) {
        if (!PaletteKeepingVisibleColours(frame, image)) {
            // Every entry shows and none is black: 24 bits hold the colours and black under the mask.
            image.Assign(*frame.Bitmap);
            image.SetPixelFormat(pf24bit);
        }
    } else {
        TBitmap picture, colour;
        FrameToBitmap32(frame, picture);
        CaptureOnBlackAndWhite(picture, colour, mask);
        ReduceTo256Colors(colour, image, true, 1, false);
    }
    ApplyMaskToImage(image, mask, false);
    icon.Images().AddBitmap(image, &mask);
}

void AddGifImage(TIcon& icon, const QString& fileName, bool allowLarge, int& width, int& height) {
    TGIFImage gif;
    gif.LoadFromFile(fileName);
    width = gif.Width();
    height = gif.Height();
    if (IsLarge(width, height) && !allowLarge) return;
    AddGifPicture(icon, gif);
}

void AddGifImageSized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect) {
    CheckRequestedSize(width, height);
    TGIFImage gif;
    gif.LoadFromFile(fileName);
    if (gif.Width() == width && gif.Height() == height) return AddGifPicture(icon, gif);
    const TFrameList frames = GifFrames(gif, 1);
    TBitmap picture, colour, image, mask;
    FrameToBitmap32(FirstFrame(frames), picture);
    StretchAndCapture(picture, width, height, keepAspect, colour, mask);
    ReduceTo256Colors(colour, image, true, 1, false);
    ApplyMaskToImage(image, mask, false);
    icon.Images().AddBitmap(image, &mask);
}

void AddGifImageResized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect,
                        int threshold, int filter) {
    if (filter == 0) return AddGifImageSized(icon, fileName, width, height, keepAspect);
    CheckRequestedSize(width, height);
    TGIFImage gif;
    gif.LoadFromFile(fileName);
    if (gif.Width() == width && gif.Height() == height) return AddGifPicture(icon, gif);
    const TFrameList frames = GifFrames(gif, 1);
    TBitmap picture, canvas, image, mask;
    FrameToBitmap32(FirstFrame(frames), picture);
    ResampleIntoPlacement(picture, width, height, keepAspect, std::clamp(filter, 1, 8), canvas);
    ReduceTo256Colors(canvas, image, true, 1, false);
    MakeOpaqueMask(mask, width, height);
    SplitBitmap32ToImageMaskAny(canvas, image, &mask, true, threshold);
    icon.Images().AddBitmap(image, &mask);
}

void LoadGifToBitmap(const QString& fileName, TBitmap& image, TBitmap* mask) {
    const TFrameList frames = GifFrames(fileName, 1);
    TBitmap picture, difference;
    FrameToBitmap32(FirstFrame(frames), picture);
    CaptureOnBlackAndWhite(picture, image, mask ? *mask : difference);
}

void AddAnimatedGifFrames(const QString& fileName, TIcon& icon) { AppendFrames(GifFrames(fileName), icon); }

void LoadAnimatedGifToAniProject(const QString& fileName, TAniProject& project) {
    const TFrameList frames = GifFrames(fileName);
    TIcon frameIcon;
    AppendFrames(frames, frameIcon);
    project.EnsureRates();
    const int start = project.Icon().Images().Count();
    project.InsertFramesFrom(start, frameIcon);
    project.EnsureRates();
    for (int i = 0; i < int(frames.size()) && start + i < project.Rates.Count(); ++i)
        project.Rates.SetItem(start + i, GifDelayToRate(frames[size_t(i)]->Delay));
}

void AddPsdImage(TIcon& icon, const QString& fileName, bool allowLarge, int& width, int& height) {
    TPSDImage psd;
    psd.LoadFromFile(fileName);
    width = psd.Width();
    height = psd.Height();
    if (IsLarge(width, height) && !allowLarge) return;
    for (const auto& image : PsdImages(psd)) icon.Images().AddBitmap(*image, nullptr);
}

void AddPsdImageSized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect) {
    CheckRequestedSize(width, height);
    TPSDImage psd;
    psd.LoadFromFile(fileName);
    for (const auto& picture : PsdImages(psd)) {
        const TBitmap& image = *picture;
        TBitmap sized;
        sized.Assign(image);
        sized.SetSize(width, height);
        TCanvas canvas(sized);
        canvas.Brush.Color = clWhite;
        canvas.FillRect({0, 0, width, height});
        canvas.StretchDraw(PicturePlacement(image.Width(), image.Height(), width, height, keepAspect), image);
        icon.Images().AddBitmap(sized, nullptr);
    }
}

void AddPsdImageResized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect,
                        int threshold, int filter) {
    if (filter == 0) return AddPsdImageSized(icon, fileName, width, height, keepAspect);
    CheckRequestedSize(width, height);
    TPSDImage psd;
    psd.LoadFromFile(fileName);
    for (const auto& picture : PsdImages(psd)) {
        const TBitmap& image = *picture;
        TBitmap sized, mask;
        ConvertImage(image, nullptr, sized, &mask, image.PixelFormat(), width, height, 1, threshold, keepAspect, filter,
                     nullptr, false);
        icon.Images().AddBitmap(sized, &mask);
    }
}

TRect PicturePlacement(int pictureWidth, int pictureHeight, int width, int height, bool keepAspect) {
    if (!keepAspect || pictureWidth <= 0 || pictureHeight <= 0) return {0, 0, width, height};
    const double scale = std::min(double(width) / pictureWidth, double(height) / pictureHeight);
    const int w = std::max(1, int(std::lround(pictureWidth * scale)));
    const int h = std::max(1, int(std::lround(pictureHeight * scale)));
    const int left = int(std::lround((width - w) / 2.0)), top = int(std::lround((height - h) / 2.0));
    return {left, top, left + w, top + h};
}

void AddBitmapSized(TIcon& icon, const TBitmap& bitmap, const TBitmap* mask, int width, int height,
                    bool keepAspect) {
    AddGraphicResized(icon, bitmap, mask, width, height, keepAspect, PictureAlphaThreshold, 0);
}

void AddGraphicResized(TIcon& icon, const TBitmap& bitmap, const TBitmap* mask, int width, int height,
                       bool keepAspect, int threshold, int filter) {
    if (bitmap.Width() == width && bitmap.Height() == height) return icon.Images().AddBitmap(bitmap, mask);
    CheckRequestedSize(width, height);
    TBitmap sized, sizedMask;
    ConvertImage(bitmap, mask, sized, &sizedMask, bitmap.PixelFormat(), width, height, 1, threshold, keepAspect, filter,
                 nullptr, false);
    icon.Images().AddBitmap(sized, &sizedMask);
}

void AddWbmpImageResized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect,
                         int threshold, int filter) {
    TWapBitmap picture;
    picture.LoadFromFile(fileName);
    AddGraphicResized(icon, picture.Bitmap(), nullptr, width, height, keepAspect, threshold, filter);
}

void AddXpmImageResized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect,
                        int threshold, int filter) {
    TXPMImage picture;
    picture.LoadFromFile(fileName);
    TBitmap image, mask;
    picture.GetBitmapAndMask(image, mask);
    AddGraphicResized(icon, image, &mask, width, height, keepAspect, threshold, filter);
}

void LoadImageFileToIconSized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect,
                              TGraphic* decoded) {
    CheckRequestedSize(width, height);
    if (AddIconFileImages(icon, fileName)) return;
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (const TFileFormat* format = SizedImport(ext)) {
        format->ImportByNameResized(fileName, icon, width, height, keepAspect, PictureAlphaThreshold, 0);
    } else if (ext == QLatin1String("b64")) {
        int w = 0, h = 0;
        LoadImageFileToIcon(icon, fileName, true, w, h);
    } else if (IsVector(ext)) {
        AppendVectorFileSized(icon, fileName, width, height, keepAspect);
    } else {
        std::unique_ptr<TGraphic> read = decoded ? nullptr : LoadRegisteredPicture(fileName, ext);
        TGraphic& graphic = decoded ? *decoded : *read;
        TBitmap picture, image, mask;
        PictureImage(graphic, fileName, picture, width, height);
        if (picture.Empty()) return;
        OpaqueToBitmap32(picture);
        StretchAndCapture(picture, width, height, keepAspect, image, mask);
        icon.Images().AddBitmap(image, &mask);
    }
}

void LoadImageFileToIconResized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect,
                                int threshold, int filter, TGraphic* decoded) {
    if (filter == 0) return LoadImageFileToIconSized(icon, fileName, width, height, keepAspect, decoded);
    CheckRequestedSize(width, height);
    if (AddIconFileImages(icon, fileName)) return;
    filter = std::clamp(filter, 1, 8);
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (const TFileFormat* format = SizedImport(ext))
        return format->ImportByNameResized(fileName, icon, width, height, keepAspect, threshold, filter);
    if (ext == QLatin1String("b64")) {
        int w = 0, h = 0;
        return LoadImageFileToIcon(icon, fileName, true, w, h);
    }
    if (IsVector(ext)) return AppendVectorFileSized(icon, fileName, width, height, keepAspect);
    std::shared_ptr<const TBitmap> picture = decoded ? nullptr : LastPicture().Find(fileName);
    if (!picture) {
        std::unique_ptr<TGraphic> read = decoded ? nullptr : LoadRegisteredPicture(fileName, ext);
        TGraphic* graphic = decoded ? decoded : read.get();
        if (const TBitmap* plain = PlainBitmap(*graphic))
            return AddGraphicResized(icon, *plain, nullptr, width, height, keepAspect, threshold, filter);
        auto loaded = std::make_shared<TBitmap>();
        if (auto* gif = dynamic_cast<TGIFImage*>(graphic)) {
            const TFrameList frames = GifFrames(*gif, 1);
            FrameToBitmap32(FirstFrame(frames), *loaded);
        } else {
            PictureImage(*graphic, fileName, *loaded, width, height);
            OpaqueToBitmap32(*loaded);
        }
        if (loaded->Empty()) return;
        // Pictures of several sizes give another image for another size.
        if (!dynamic_cast<TIconProject*>(graphic) && !dynamic_cast<TExIconCursor*>(graphic))
            LastPicture().Remember(fileName, loaded);
        picture = loaded;
    }
    TBitmap canvas, image, mask;
    ResampleIntoPlacement(*picture, width, height, keepAspect, filter, canvas);
    // A picture with soft edges keeps them; one with hard edges is split as before.
    if (HasPartialAlpha(*picture)) return icon.Images().AddBitmap(canvas, nullptr);
    SplitBitmap32ToImageMask(canvas, image, &mask, false, threshold);
    icon.Images().AddBitmap(image, &mask);
}

} // namespace glint
