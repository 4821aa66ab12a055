#pragma once
// Animated cursors shown as animated GIF pictures: frames made from bitmaps with and without a
// transparency mask, a frame's picture replaced while its timing stays, the GIF of an animated
// cursor or of an animation project, and the picture class registered for "ANI".
#include "iconformats/gifimage.h"
#include <climits>

namespace glint {

class TBitmap;
class TStream;

// The frame's first graphic control extension, or nullptr.
TGIFGraphicControlExtension* FindGraphicControlExtension(const TGIFSubImage& frame);
// Adds a frame of the bitmap whose mask's white pixels are transparent; returns its index. An
// image that uses all 256 colours, some of them fewer times than the mask has transparent
// pixels, is quantised to 255 colours first, so the transparency gets an entry of its own.
int AddGifFrameWithMask(const TBitmap& bitmap, const TBitmap& mask, TGIFImage& gif);
// Adds an opaque frame (images deeper than 8 bits reduced to 256 colours); returns its index.
int AddGifFrame(const TBitmap& bitmap, TGIFImage& gif);
// Puts the picture into the frame; a frame with a graphic control extension keeps its delay and
// disposal and loses its transparency.
void CopyGifFrameWithTiming(const TBitmap& picture, TGIFSubImage& frame);

class TAnimatedCursor;
class TAniProject;

// An animated cursor as an animated GIF: one frame per step over the background colour
// (ColorNone: transparent frames), looping for ever. Saving writes GIF.
class TAniCursorImage : public TGIFImage {
public:
    TAniCursorImage();
    QString ClassName() const override { return QStringLiteral("TAniCursorImage"); }
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    int FrameCount = 0;  // frames of the last cursor read
    int BitDepth = 0;    // of the first image of frame 0; 0 without frames
    const TColor Background;
    // Frames made at most by a read: a caller that shows the first frame alone (a still picture)
    // makes no other. The screen keeps the size every step's image gives it.
    int MostFrames = INT_MAX;
};

// One frame per step of the cursor's sequence (a step whose frame has no image adds none), the
// rates in jiffies as hundredths, the title and artist as comments of the first frame. Only the
// first most frames are made; the logical screen holds the image of every step all the same.
void AnimatedCursorToGif(const TAnimatedCursor& cursor, TGIFImage& gif, TColor background, int most = INT_MAX);
// The same over the project's images and rates (rates kept as they are unless the unit is 60).
void BuildAniPreviewGif(const TAniProject& project, TGIFImage& gif, TColor background);

} // namespace glint
