#pragma once
// Icon images and bitmaps written as ordinary picture files (JPEG, GIF, PNG, PSD, XPM, XBM), and the
// flattening of images for formats without transparency. Every file is saved atomically.
#include "platform/colors.h"
#include <QString>
#include <cstdint>
#include <functional>

namespace glint {

class TIcon;
class TBitmap;
class TGIFImage;
class TGraphic;
class TIconImage;

// Quality 0 to 100. After any error the picture is saved once more at quality 70; an error of
// that attempt reaches the caller.
void SaveGraphicAsJpeg(const TGraphic& picture, int quality, const QString& fileName);
// Called with the quality before each JPEG save attempt; tests make an attempt fail through it.
extern std::function<void(int quality)> OnJpegSaveAttempt;

// A GIF without transparency: paletted bitmaps keep their colours, deeper ones are reduced to
// 256 colours.
void SaveBitmapAsGif(const TBitmap& bitmap, const QString& fileName);
// The mask's white pixels transparent (nullptr: none). A full 256-colour image some entry of
// which is rarer than the transparent pixels is requantised to 255 colours first.
void SaveBitmapAsGifWithMask(const TBitmap& bitmap, const TBitmap* mask, const QString& fileName);
// Appends the image as a frame: pixels with alpha at or below the threshold, or under the mask,
// become transparent; deeper images are reduced to at most 255 colours (256 without
// transparency). The caller saves the picture or adds further frames.
void IconImageToGif(const TIconImage& image, int threshold, TGIFImage& gif);

void SaveBitmapAsPng(const TBitmap& bitmap, const QString& fileName);
// The image as a PNG file: an untouched image's PNG bytes as read (TIconImage::StoredPng) when
// their depth is the one asked for (0: any), else the image's picture (TIconImage::AssignToPNG).
void SaveIconImageAsPng(const TIconImage& image, const QString& fileName, int depth = 0);
// The bytes SaveIconImageAsPng writes; safe on any thread for an image no other thread uses.
QByteArray IconImagePngBytes(const TIconImage& image, int depth = 0);
// The best image for 255 x 255 over white as the composite, every image a layer at 0, 0.
void SaveIconAsPsd(const TIcon& icon, const QString& fileName);
// The declaration type XPM arrays get in front of " char * " unless the settings choose another.
inline constexpr const char* kXpmDefaultCharType = "static const unsigned";
// index -1 takes the best image for 255 x 255; the picture is named after the file, its array
// declared with charType in front of " char * ".
void SaveIconAsXpm(const TIcon& icon, int index, int threshold, const QString& charType, const QString& fileName);
// hotSpot: x in the low 16 bits, y in the high 16, both signed; x below 0 writes none.
void SaveIconAsXbm(const TIcon& icon, int index, int32_t hotSpot, const QString& fileName);

// The image over the colour as an opaque 24-bit picture of its size, for formats without
// transparency: every transparent pixel takes the colour itself, whatever the image's palette
// holds; inverting pixels its complement, 32-bit pixels blended by their alpha.
void FlattenIconImage(const TIconImage& image, TBitmap& target, TColor color);
// The image over the colour in target; a paletted target lacking the colour keeps the image's
// pixels and gives the masked ones a palette entry of the colour.
void RenderIconImageOnColor(const TIconImage& image, TBitmap& target, TColor color);
// A 32-bit image onto a 24-bit target of its size: alpha 0 gives the key colour, others
// c + (a x p) div 255 - (a x c) div 255 per channel, c the colour's channel.
void FlattenBitmap32(const TBitmap& image, TBitmap& target, TColor color, TColor key);

} // namespace glint
