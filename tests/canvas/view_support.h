#pragma once
// A canvas bound to an image of an icon fixture, with a client size.
#include "canvas/model/pixelcanvas.h"

#include "iconformats/icon.h"
#include "iconformats/iconimage.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace glint::test {

inline QString CanvasFixture(const QString& name) { return QStringLiteral(GLINT_TEST_DATA "/canvas/") + name; }

struct BoundCanvas {
    TIcon icon;
    std::unique_ptr<TPixelCanvas> owned;
    TPixelCanvas& box;

    explicit BoundCanvas(const QString& fixture, TPixelCanvas* external = nullptr)
        : owned(external ? nullptr : std::make_unique<TPixelCanvas>()), box(external ? *external : *owned)
    {
        EXPECT_TRUE(icon.LoadFromFile(CanvasFixture(fixture))) << fixture.toStdString();
        if (icon.Images().Count() > 0)
            box.SetIconImage(icon.Images().Get(0));
    }
};

} // namespace glint::test
