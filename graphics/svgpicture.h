#pragma once
// A vector picture read from SVG data and drawn by Qt's SVG renderer.
#include "graphics/bitmapops_composite.h"
#include <QByteArray>
#include <QString>
#include <memory>

class QSvgRenderer;

namespace glint {

// The SVG data as the renderer must be given it to draw gradients as SVG defines them: a radial
// gradient's centre and radius left out (SVG's default is 50%) and gradient positions given in
// percent are written out as numbers, which the renderer otherwise drops or misreads. What a
// gradient takes from the one it refers to (href, else xlink:href, through any chain) is written
// into its own tag: positions, units, transform and spread method, and for its stops an
// xlink:href straight to the gradient that has them. A gradient whose references loop loses its
// id and draws nothing. Data it cannot read, without such gradients, or that would grow many
// times over comes back as it is.
QByteArray SvgForRenderer(const QByteArray& data);

class TSvgPicture : public TVectorPicture {
public:
    // Raises EInvalidGraphic("Invalid SVG picture") for data the renderer cannot read.
    explicit TSvgPicture(const QByteArray& data);
    ~TSvgPicture() override;

    // The document's own size (width and height attributes, else its view box), in pixels.
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // Anti-aliased drawing into any bitmap format through a 32-bit image.
    void Draw(TBitmap& target, const TRect& rect) const override;

private:
    std::unique_ptr<QSvgRenderer> renderer_;
    int width_ = 0, height_ = 0;
};

} // namespace glint
