#pragma once
// The editors' preview pane without widgets: its size rules, the picture it shows of the edited
// image, the frame times of animations and the frames the pane plays.
#include "graphics/bitmapops.h"
#include "platform/colors.h"

#include <QImage>
#include <QString>

#include <span>
#include <vector>

namespace glint {

class TAniProject;
class TBitmap;

// ---- Size rules of the pane ----
inline constexpr int PreviewPanelMinimum = 70;
inline constexpr int PreviewRoomAbove = 324;
// The splitter's rule: more than 324 pixels of the right panel left above the pane, or fewer when
// the pane shrinks; exactly 324 is refused.
bool PreviewHeightAccepted(int rightHeight, int oldHeight, int newHeight);
// The panel's own rule raises a height below the minimum.
inline int PreviewPanelHeight(int requested) { return requested < PreviewPanelMinimum ? PreviewPanelMinimum : requested; }
// "Fit to Icon Size": bestSide is the larger side of the icon's best image for 256 x 256.
int FitPreviewHeight(int bestSide, int rightHeight);

// ---- What the pane shows ----
enum class TPreviewLook {
    Layers,   // the visible layers composed over the background
    TabBar,   // the grey tile of tab-bar icons, 2 px larger
    SmallIcon, // up to 126 px: as the system draws icons
    Alpha,    // larger 32-bit images composited
    AndXor    // larger images below 32 bits: mask AND, then colour XOR
};
inline constexpr int PreviewSystemIconLimit = 126;
// The tab-bar look: tab-bar mode (1), square 20, 30, 40 or 60 px, 32-bit.
bool IsTabBarImage(int previewMode, int width, int height, int bits);
TPreviewLook ChoosePreviewLook(bool layerView, bool tabBar, int width, int height, int bits);

struct TPreviewBackground {
    int Pattern = 0; // 0 solid, 1..6 the patterns of the pane colour dialog
    TColor Color1 = 0x333333;
    TColor Color2 = 0xFFFFFF;
};

struct TPreviewSource {
    const TBitmap* Image = nullptr;  // the edited bitmap
    const TBitmap* Mask = nullptr;   // its 1-bit mask, set = transparent (below 32 bits)
    const TBitmap* Layers = nullptr; // in layer view: the visible layers composed, 32-bit
    bool TabBar = false;
    // Cursor layer view fills with the panel's colour instead of the pattern.
    TColor LayerFill = ColorNone;
};

// The 24-bit picture of the pane: the background, the image drawn by its look, cut to the pane
// less 4 in each direction (the top-left part stays; nothing is scaled). Empty without an image.
void RenderPreview(TBitmap& preview, const TPreviewSource& source, const TPreviewBackground& background,
                   int paneWidth, int paneHeight);
// The edited bitmap flattened onto one colour: a 32-bit image composited, others AND then XOR.
void FlattenForPreview(const TBitmap& image, const TBitmap* mask, TColor colour, TBitmap& target);

// ---- Frame times (jiffies, 1/60 s) ----
inline constexpr int MinFrameTime = 1;
inline constexpr int MaxFrameTime = 999;
// The time plus step when it stays within 1..999, else the time as it was.
int SteppedFrameTime(int time, int step);
// "%d jiffs = %g seconds" with the seconds rounded to hundredths, in the C locale.
QString TotalTimeText(std::span<const int> rates);

// ---- The frame player's pictures ----
struct TPreviewFrame {
    QImage Picture;
    int DelayMs = 0;
};
// The project's frames as the animated picture renders them over the panel colour, each with
// its delay.
std::vector<TPreviewFrame> BuildPreviewFrames(const TAniProject& project, TColor panel);
// The picture of one edited frame over the panel colour, for replacing a playing frame.
QImage PreviewFramePicture(const TBitmap& image, const TBitmap* mask, TColor panel);

} // namespace glint
