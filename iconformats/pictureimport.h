#pragma once
// Picture files into icon images: the dispatcher by extension, PNG data URIs, SVG drawing at the
// document's own size and the bridge that has Inkscape export vector files as PNG.
#include <QByteArray>
#include <memory>
#include <QSize>
#include <QString>
#include "platform/registry.h"
#include "platform/types.h"

namespace glint {

class TIcon;
class TBitmap;
class TGraphic;

// A side above this makes a picture large; large pictures are added only when allowed.
constexpr int LargePictureSide = 256;
constexpr int PictureAlphaThreshold = 80;
constexpr int DataUriAlphaThreshold = 96;

// Appends the images of a picture file by its extension; an icon, cursor or ANI file told by its
// head gives all its images. width and height get the picture's size where the format gives one
// (not icon files, icns, rsrc, b64, vectors). A large picture refused adds nothing; errors propagate.
// When refused is given, a picture decoded and then refused as large is handed back there, for
// the sized imports below to take rather than read the file again.
void LoadImageFileToIcon(TIcon& icon, const QString& fileName, bool allowLarge, int& width, int& height,
                         std::unique_ptr<TGraphic>* refused = nullptr);

// The readers the import by name takes for formats of their own (the entries' ImportByName):
// a wireless bitmap, an X pixmap with its mask, an X bitmap (always added, with its hot spot), the
// images of a Mac icon file. width and height receive the picture's size where it has one.
void AddWbmpImage(TIcon& icon, const QString& fileName, bool allowLarge, int& width, int& height);
void AddXpmImage(TIcon& icon, const QString& fileName, bool allowLarge, int& width, int& height);
void AddXbmImage(TIcon& icon, const QString& fileName, int& width, int& height);
void AddMacIconImages(TIcon& icon, const QString& fileName);
// The size in a PNG file's header; false when the file does not start as a PNG.
bool PeekPngSize(const QString& fileName, int& width, int& height);

// The PNG file as image and mask (white = transparent) at the alpha threshold.
void LoadPngToBitmapAndMask(const QString& fileName, int threshold, TBitmap& image, TBitmap& mask);

// A text file holding a PNG as a data URI, possibly split over lines and percent-escaped.
// Text that does not match adds nothing; "%" before non-hex digits raises EConvertError.
void LoadDataUriToIcon(const QString& fileName, int threshold, TIcon& icon);
// The PNG bytes of such a text, or empty.
QByteArray DecodeDataUri(const QByteArray& text);

// Draws the SVG file into a 32-bit bitmap; width or height 0 takes the drawing's own size. The
// whole view box is painted into the bitmap. Raises EInvalidGraphic for unreadable files and
// for sizes beyond a bitmap's limits.
void RenderSvgToBitmap(const QString& fileName, int width, int height, TBitmap& bitmap);
// The pixel size RenderSvgToBitmap gives the document (both sides at least 1; not capped).
QSize SvgRenderSize(const QByteArray& data, int width, int height);

// ---- Inkscape ----
// The Inkscape program of this machine (empty when none); remembered for the run.
QString FindInkscape();
// The accepted path named by a stored command text ("%1" placeholders, quotes and ",0" dropped).
QString InkscapeCommandPath(const QString& command);
// The accepted Inkscape path from one command registered in the key store, or empty.
QString ReadInkscapeCommand(HKEY root, const QString& keyPath);
// True when Inkscape wrote the PNG file, at width x height when both are given. The wait ends
// after timeoutMs, the process is killed.
bool RunInkscapeExport(const QString& sourceFile, const QString& pngFile, int width = 0, int height = 0);
// Image and mask of the vector file as exported by Inkscape (at width x height when both are
// given); false when that failed.
bool ConvertVectorFileToBitmap(const QString& sourceFile, TBitmap& image, TBitmap& mask, int threshold, int width = 0,
                               int height = 0);
// The export time limit (about a minute) and the search state, for tests.
void SetInkscapeTimeout(int milliseconds);
void ResetInkscapeSearch();
int InkscapeSearchCount();

} // namespace glint

namespace glint {

class TAniProject;
class TGIFImage;

// ---- GIF, PSD and sized imports (pictureimport_sized.cpp) ----
// Sized imports take the requested width x height, keep aspect placing the picture centred with
// transparent margins. Filter 0..8 as ConvertImage; 0 hands the filtered imports to their
// unfiltered twins. A requested size beyond a bitmap's limits raises EInvalidGraphic.

// The GIF's first frame as an 8-bit image, transparent pixels black and masked.
void AddGifImage(TIcon& icon, const QString& fileName, bool allowLarge, int& width, int& height);
void AddGifPicture(TIcon& icon, const TGIFImage& gif);
void AddGifImageSized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect);
// Resampled, reduced to 8 bits and masked at the threshold.
void AddGifImageResized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect,
                        int threshold, int filter);
// The GIF's first frame on black as a 24-bit image of its size; with a mask, its transparent pixels.
void LoadGifToBitmap(const QString& fileName, TBitmap& image, TBitmap* mask);
// With one layer that layer (or the composite when it is empty); with several the composite and
// then every non-empty layer. Appended without a mask (32-bit ones keep their alpha).
void AddPsdImage(TIcon& icon, const QString& fileName, bool allowLarge, int& width, int& height);
// Each image stretched into its placement on white, in its own pixel format.
void AddPsdImageSized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect);
// Each image converted with a mask at the threshold.
void AddPsdImageResized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect,
                        int threshold, int filter);
// Every composed frame as an 8-bit image with its mask; nothing when the frames cannot be composed.
void AddAnimatedGifFrames(const QString& fileName, TIcon& icon);
// The frames added at the end of the project, each at round(delay x 0.6) jiffies (a delay below 1 counting as 10).
void LoadAnimatedGifToAniProject(const QString& fileName, TAniProject& project);
int GifDelayToRate(int delay);
// The largest rectangle of the picture's proportions centred in width x height (keep aspect),
// else the whole of it.
TRect PicturePlacement(int pictureWidth, int pictureHeight, int width, int height, bool keepAspect);
// The image and mask as they are when of the requested size, else converted in their own pixel
// format (threshold 80, no filter for AddBitmapSized).
void AddBitmapSized(TIcon& icon, const TBitmap& bitmap, const TBitmap* mask, int width, int height,
                    bool keepAspect);
void AddGraphicResized(TIcon& icon, const TBitmap& bitmap, const TBitmap* mask, int width, int height,
                       bool keepAspect, int threshold, int filter);
// The sized readers of the import by name (the entries' ImportByNameResized; filter 0 stretches):
// a wireless bitmap, an X pixmap, the image of a Mac icon file made for the size (one of that
// size as it is, else the smallest larger one converted), a metafile drawn at twice the size
// and reduced.
void AddWbmpImageResized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect,
                         int threshold, int filter);
void AddXpmImageResized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect,
                        int threshold, int filter);
void AppendIcnsSized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect,
                     int threshold, int filter);
void AppendMetafileSized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect,
                         int threshold, int filter);
// The picture stretched into its placement, transparency as drawn on black and on white. wbmp and
// xpm keep their pixel format; xbm, data URIs, icon and Mac icon files and vectors keep their own size.
// decoded: the file's picture as LoadImageFileToIcon refused it, taken in place of reading the file.
void LoadImageFileToIconSized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect,
                              TGraphic* decoded = nullptr);
// The picture resampled with the filter into its placement on a transparent width x height image,
// split at the threshold into image and mask.
void LoadImageFileToIconResized(TIcon& icon, const QString& fileName, int width, int height, bool keepAspect,
                                int threshold, int filter, TGraphic* decoded = nullptr);

} // namespace glint
