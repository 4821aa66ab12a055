#pragma once
// Mac icons: ICNS files, bare resource forks and AppleDouble files read into icons, and icons
// written as ICNS files.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace glint {

class TIcon;
class TBitmap;
class TStream;

// Parallel lists of decoded or to-be-written elements: a bitmap, its mask (null when it has
// none) and its element type name. Read names are lower case, "il32/l8mk" for an image with the
// mask it took, "il32/?" for one without; written names are empty where size and depth decide.
struct TIcnsImages {
    std::vector<std::unique_ptr<TBitmap>> Images;
    std::vector<std::unique_ptr<TBitmap>> Masks;
    QStringList Types;

    int Count() const { return int(Images.size()); }
    void Clear();
    void Add(std::unique_ptr<TBitmap> image, std::unique_ptr<TBitmap> mask, const QString& type);
};

// ---- reading ----
// The images of a Mac icon file: an ICNS container, or the resources of a resource fork or
// AppleDouble file. A damaged PNG or JPEG 2000 element is skipped; its error is raised only when
// nothing at all could be read. Errors of opening the file pass on.
void ReadMacIconFile(const QString& fileName, TIcnsImages& images);
void ReadMacIconData(const QByteArray& data, TIcnsImages& images);
// One ICNS container: the stream is positioned after its "icns" magic. The container ends at the
// magic plus its total length, or at the end of the stream when that comes first.
void ReadIcnsElements(TStream& stream, TIcnsImages& images);

// The icon's images become those of the Mac icon file, marked as Mac images (the
// double-resolution types also as such), those above 255 pixels flagged to be stored
// PNG-compressed, sorted for ICNS. When types is given it receives each image's element type
// name, in the icon's final order.
void ImportIcnsFile(const QString& fileName, TIcon& icon, QStringList* types = nullptr);
void ImportIcnsData(const QByteArray& data, TIcon& icon, QStringList* types = nullptr);

// ---- writing ----
// The element type of a Mac-marked 32-bit image of this width: "icp5", "ic11", ...; empty when
// the width has none.
QString IcnsTypeForSize(int width, bool doubleResolution);
// Writes the icon as an ICNS file. The Mac marks of its 32-bit images are brought in line first
// (of two images of one size and mark, the first becomes plain, the second double resolution)
// and stay on the icon. Each element kind and size is written once, from the best image for it.
// An icon none of whose images an ICNS file holds is refused with an exception naming them, and
// no file is written.
void ExportIcnsFile(TIcon& icon, const QString& fileName);
QByteArray ExportIcnsData(TIcon& icon);
// The images an ICNS file cannot hold, which the writer leaves out: one line each, the image's
// description and why ("20x20, 32 bpp: a Mac icon has no image of this size"). Images without an
// element of their own depth (24-bit, or 8-bit of 256 pixels) are written as 32-bit ones; of
// several images for one element, those not written are named with the one that is.
QStringList IcnsLeftOut(const TIcon& icon);
// Writes prepared lists; the bitmaps may be changed while they are written.
void WriteIcnsFile(TIcnsImages& images, const QString& fileName);
QByteArray WriteIcnsData(TIcnsImages& images);

// Run-length coding of one channel, as the 24-bit and mask-less elements hold it.
QByteArray IcnsPackChannel(const uint8_t* samples, int count);
// Decodes one channel of `count` samples from data at pos into samples (step bytes apart);
// returns the position after the channel. Samples the data lacks are left as they are.
size_t IcnsUnpackChannel(const uint8_t* data, size_t size, size_t pos, uint8_t* samples, int count, int step);

} // namespace glint
