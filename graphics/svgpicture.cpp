// SVG pictures through QSvgRenderer.
#include "graphics/svgpicture.h"
#include "platform/ColorMatch.h"
#include "platform/Exception.h"
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <vector>

namespace glint {

TSvgPicture::TSvgPicture(const QByteArray& data) : renderer_(std::make_unique<QSvgRenderer>()) {
    if (data.isEmpty() || !renderer_->load(data) || !renderer_->isValid())
        throw EInvalidGraphic(QStringLiteral("Invalid SVG picture"));
    const QSize size = renderer_->defaultSize();
    // Sizes beyond a bitmap's side carry no meaning here; negative ones none at all.
    width_ = std::clamp(size.width(), 0, TBitmap::MaxSide);
    height_ = std::clamp(size.height(), 0, TBitmap::MaxSide);
}

TSvgPicture::~TSvgPicture() = default;

void TSvgPicture::Draw(TBitmap& target, const TRect& rect) const {
    // Only the part of rect inside the target is painted; the renderer is offset accordingly.
    const int l = std::max(rect.Left, 0), t = std::max(rect.Top, 0);
    const int r = std::min(rect.Right, target.Width()), b = std::min(rect.Bottom, target.Height());
    if (l >= r || t >= b || rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
    const int w = r - l, h = b - t;
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) throw EOutOfResources(QStringLiteral("Out of memory drawing an SVG picture"));
    const TPixelFormat f = target.PixelFormat();
    std::vector<uint32_t> row(size_t(target.Width()));
    for (int y = 0; y < h; ++y) {
        ReadRowBGRA(target, t + y, row.data());
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) line[x] = 0xFF000000u | (row[size_t(l + x)] & 0xFFFFFF);
    }
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer_->render(&painter, QRectF(rect.Left - l, rect.Top - t, double(rect.Right) - rect.Left,
                                           double(rect.Bottom) - rect.Top));
    }
    // Back into the target's format; 32-bit pixels keep their alpha.
    TColorWriter writer(target);
    for (int y = 0; y < h; ++y) {
        uint8_t* out = target.ScanLine(t + y);
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint32_t bgr = line[x] & 0xFFFFFF;
            if (StorageBits(f) == 32)
                PutStored(out, l + x, f, bgr | (GetStored(out, l + x, f) & 0xFF000000u));
            else
                PutStored(out, l + x, f, writer.StoredFromBGR(bgr));
        }
    }
}

} // namespace glint
