/*
 * Copies pixels between TBitmap and QImage row by row, picking for each format a counterpart with
 * the same bit layout where there is one. Both directions address rows from the top through the
 * scan-line calls, which hides the bottom-up storage of TBitmap. Formats without a counterpart are
 * widened or converted first.
 */
#include "platform/bitmap_qt.h"
#include "platform/colormatch.h"
#include <cstring>

namespace glint {

namespace {

QList<QRgb> QtColorTable(const TBitmap& bitmap) {
    QList<QRgb> table;
    // A colour-table entry already has the QRgb order of red, green and blue; only the opaque
    // alpha has to be added.
    for (uint32_t entry : bitmap.ColorTable()) table.append(0xFF000000u | (entry & 0xFFFFFF));
    return table;
}

} // namespace

QImage BitmapToQImage(const TBitmap& bitmap) {
    if (bitmap.Empty()) return QImage();
    const int w = bitmap.Width(), h = bitmap.Height();
    QImage::Format format;
    switch (bitmap.PixelFormat()) {
    case pf1bit: format = QImage::Format_Mono; break;
    case pf4bit:
    case pf8bit: format = QImage::Format_Indexed8; break;
    case pf15bit: format = QImage::Format_RGB555; break;
    case pf16bit: format = QImage::Format_RGB16; break;
    case pf24bit: format = QImage::Format_BGR888; break;
    case pf32bit: format = QImage::Format_ARGB32; break;
    default: format = QImage::Format_RGB32; break;
    }
    QImage image(w, h, format);
    // QImage reports a failed allocation as a null image, which is handed back before any row is
    // touched.
    if (image.isNull()) return image;
    if (IsPaletteFormat(bitmap.PixelFormat())) image.setColorTable(QtColorTable(bitmap));
    // Only the bytes that carry pixels are copied, rounded up to whole bytes: 10 pixels at 1 bit
    // take 2.
    const size_t rowBytes = size_t((int64_t(w) * StorageBits(bitmap.PixelFormat()) + 7) / 8);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = bitmap.ScanLine(y);
        uchar* dst = image.scanLine(y);
        if (bitmap.PixelFormat() == pf4bit) {
            // Indexed8 needs a byte per pixel, so the two indices packed in each byte are spread
            // out.
            for (int x = 0; x < w; ++x) dst[x] = uchar(GetStored(src, x, pf4bit));
        } else if (bitmap.PixelFormat() == pfDevice) {
            for (int x = 0; x < w; ++x) {
                uint32_t v;
                std::memcpy(&v, src + 4 * x, 4);
                // The alpha byte of a device bitmap has no meaning, while RGB32 expects 0xFF
                // there.
                v |= 0xFF000000u;
                std::memcpy(dst + 4 * x, &v, 4);
            }
        } else {
            std::memcpy(dst, src, rowBytes);
        }
    }
    return image;
}

void QImageToBitmap(const QImage& source, TBitmap& bitmap) {
    // Cleared first, so a null source or a failed conversion leaves an empty bitmap.
    bitmap.Clear();
    if (source.isNull()) return;
    QImage image;
    TPixelFormat target;
    switch (source.format()) {
    case QImage::Format_Mono: image = source; target = pf1bit; break;
    case QImage::Format_MonoLSB: image = source.convertToFormat(QImage::Format_Mono); target = pf1bit; break;
    case QImage::Format_Indexed8: image = source; target = pf8bit; break;
    case QImage::Format_RGB555: image = source; target = pf15bit; break;
    case QImage::Format_RGB16: image = source; target = pf16bit; break;
    case QImage::Format_BGR888: image = source; target = pf24bit; break;
    case QImage::Format_RGB888: image = source.convertToFormat(QImage::Format_BGR888); target = pf24bit; break;
    case QImage::Format_RGB32: image = source; target = pf32bit; break;
    case QImage::Format_ARGB32: image = source; target = pf32bit; break;
    default: image = source.convertToFormat(QImage::Format_ARGB32); target = pf32bit; break;
    }
    if (image.isNull()) return;
    std::vector<uint32_t> table;
    if (target == pf1bit || target == pf8bit) {
        const auto colors = image.colorTable();
        const int cap = target == pf1bit ? 2 : 256;
        for (int i = 0; i < colors.size() && i < cap; ++i) table.push_back(colors[i] & 0xFFFFFF);
    }
    // This order matters: the format decides how many palette entries are kept, and changing it
    // while the bitmap is empty avoids a pixel conversion. The size comes last and allocates the
    // cleared block.
    bitmap.SetPixelFormat(target);
    bitmap.SetColorTable(table);
    bitmap.SetSize(image.width(), image.height());
    const size_t rowBytes = size_t((int64_t(image.width()) * StorageBits(target) + 7) / 8);
    const int rest = int((int64_t(image.width()) * StorageBits(target)) % 8);
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* dst = bitmap.ScanLine(y);
        std::memcpy(dst, image.constScanLine(y), rowBytes);
        // Clears the unused low bits of the last byte, which QImage may leave set. For 10 pixels
        // at 1 bit, rest is 2 and the mask is 0xC0.
        if (rest) dst[rowBytes - 1] &= uint8_t(0xFF00 >> rest);
        // The target is a format with real alpha, so the unused fourth byte of RGB32 is made
        // opaque.
        if (source.format() == QImage::Format_RGB32)
            for (int x = 0; x < image.width(); ++x) dst[4 * x + 3] = 0xFF;
    }
}

} // namespace glint
