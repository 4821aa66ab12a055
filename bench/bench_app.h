#pragma once
// What several benchmarks share: an offscreen Qt application and a 32-bit picture with varied
// colour and alpha.
#include "graphics/bitmapops.h"
#include "platform/bitmap.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstdint>
#include <memory>

namespace glint::bench {

// App is QGuiApplication or QApplication (widgets).
template <class App> void EnsureOffscreenApp()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new App(argc, argv);
    }
}

// A side x side picture whose colours and alpha change along both axes; k shifts it.
inline std::unique_ptr<TBitmap> RampPicture(int side, int k)
{
    auto b = std::make_unique<TBitmap>(side, side, pf32bit);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            SetPixel32(*b, x, y, uint32_t(255 - (x + k) % 64) << 24 | uint32_t(x * 5 + k) % 256 << 16 |
                                    uint32_t(y * 3) % 256 << 8 | uint32_t(x + y) % 256);
    return b;
}

} // namespace glint::bench
