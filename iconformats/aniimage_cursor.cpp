#include "graphics/bitmapops.h"
#include "iconformats/fileformats.h"
#include "iconformats/pictureclasses.h"
#include "iconformats/animatedcursor.h"
#include "iconformats/aniimage.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconimage.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include <algorithm>
#include <cmath>

namespace glint {

namespace {

// One icon image as a frame: transparent where its mask is white, or flattened over the colour.
int AddImageFrame(const TIconImage& image, TGIFImage& gif, TColor background) {
    if (background == ColorNone) {
        TBitmap colour, mask;
        image.Render(nullptr, &colour, 0, &mask);
        return AddGifFrameWithMask(colour, mask, gif);
    }
    const TColor back = ColorToRGB(background);
    auto flat = NewBitmap(pf24bit, image.GetWidth(), image.GetHeight(), back);
    DrawIconImage(flat->Canvas(), 0, 0, back, image);
    return AddGifFrame(*flat, gif);
}

// Loops for ever from the first frame; every frame waits `delay` and restores the background.
// Transparency stays as the writer set it: on when the mask showed transparent pixels.
void SetFrameTiming(TGIFImage& gif, int index, int delay) {
    TGIFSubImage& frame = gif.Images(index);
    if (index == 0) frame.InsertExtension(0, std::make_unique<TGIFAppExtNSLoop>());
    TGIFGraphicControlExtension* gce = FindGraphicControlExtension(frame);
    if (!gce) {
        frame.AddExtension(std::make_unique<TGIFGraphicControlExtension>());
        gce = FindGraphicControlExtension(frame);
    }
    gce->Delay = delay;
    gce->Disposal = 2;
}

// A GIF delay is a 16-bit count; rates from a file can be anything.
int JiffiesToHundredths(int32_t rate) {
    return int(std::clamp(std::nearbyint(rate * 1.6666666666666667), 0.0, 65535.0));
}

void AddTexts(TGIFImage& gif, const QString& title, const QString& artist) {
    if (gif.Empty()) return;
    for (const QString& line : {title.isEmpty() ? QString() : "Title: " + title,
                                artist.isEmpty() ? QString() : "Artist: " + artist}) {
        if (line.isEmpty()) continue;
        auto comment = std::make_unique<TGIFCommentExtension>();
        comment->Text = QStringList{line};
        gif.Images(0).AddExtension(std::move(comment));
    }
}

// The logical screen holds the largest frame, and at least w x h.
void FitScreen(TGIFImage& gif, int w = 0, int h = 0) {
    for (int i = 0; i < gif.ImageCount(); ++i) {
        w = std::max(w, gif.Images(i).Width());
        h = std::max(h, gif.Images(i).Height());
    }
    gif.SetWidth(w);
    gif.SetHeight(h);
}

} // namespace

void AnimatedCursorToGif(const TAnimatedCursor& cursor, TGIFImage& gif, TColor background, int most) {
    gif.Clear();
    // The steps left unmade still size the screen, as their frames would.
    int w = 0, h = 0;
    for (int step = 0; step < cursor.Sequence.Count(); ++step) {
        const TIcon* frame = cursor.GetStepFrame(step);
        if (!frame || frame->Images().Count() == 0) continue;
        const TIconImage& image = *frame->Images()[0];
        if (gif.ImageCount() >= most) {
            w = std::max(w, image.GetWidth());
            h = std::max(h, image.GetHeight());
            continue;
        }
        const int rate = step < cursor.Rates.Count() ? cursor.Rates.GetItem(step) : int32_t(cursor.Header.iDispRate);
        const int index = AddImageFrame(image, gif, background);
        SetFrameTiming(gif, index, JiffiesToHundredths(rate));
    }
    FitScreen(gif, w, h);
    AddTexts(gif, cursor.Title, cursor.Artist);
}

void BuildAniPreviewGif(const TAniProject& project, TGIFImage& gif, TColor background) {
    gif.Clear();
    const TIconImageList& images = project.Icon().Images();
    for (int i = 0; i < images.Count(); ++i) {
        const int32_t rate = i < project.Rates.Count() ? project.Rates.GetItem(i) : project.DefaultRate;
        const int index = AddImageFrame(*images[i], gif, background);
        SetFrameTiming(gif, index, project.RateUnit == TAniProject::Jiffies ? JiffiesToHundredths(rate) : rate);
    }
    FitScreen(gif);
    AddTexts(gif, project.Title, project.Artist);
}

TAniCursorImage::TAniCursorImage() : Background(clBtnFace) {}

void TAniCursorImage::LoadFromStream(TStream& stream) {
    TAnimatedCursor cursor;
    cursor.LoadFromStream(stream);
    FrameCount = cursor.GetFrameCount();
    const TIconImage* first = cursor.GetFrameImage(0);
    BitDepth = first ? first->GetBitsPerPixel() : 0;
    AnimatedCursorToGif(cursor, *this, Background, MostFrames);
}

void TAniCursorImage::SaveToStream(TStream& stream) { TGIFImage::SaveToStream(stream); }

void RegisterAniPictures() {
    RegisterPictureClass(QStringLiteral("Animated cursor"), QStringLiteral("ANI"), QStringLiteral("Animated cursor"),
                                 [] { return std::make_unique<TAniCursorImage>(); });
}

} // namespace glint
