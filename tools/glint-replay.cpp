// glint-replay ICON SCRIPT -o DIR [--image N]: plays a tool script (canvas/model/icoreplay.h) on one
// image of an icon or cursor file through the canvas tools and writes the edited file as
// DIR/NAME.ico (or .cur) and that image as DIR/NAME.png (straight RGBA), so that a reviewer can
// look at the strokes.
#include "canvas/model/pixelcanvas.h"
#include "canvas/model/icoreplay.h"
#include "canvas/model/canvastools.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/pngimage.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace glint;

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: glint-replay ICON SCRIPT -o DIR [--image N]\n");
    return 2;
}

// The canvas's image as a 32-bit picture: a white mask bit makes the pixel transparent.
void Picture(const TPixelCanvas& box, TBitmap& out)
{
    const TBitmap& image = *box.Image();
    out.Assign(image);
    out.SetPixelFormat(pf32bit);
    if (image.PixelFormat() == pf32bit || !box.Mask())
        return;
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            const bool clear = (ReadColor(*box.Mask(), x, y) & 0xFFFFFF) != 0;
            SetPixel32(out, x, y, clear ? 0 : GetPixel32(out, x, y) | 0xFF000000u);
        }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QStringList files;
    QString outDir;
    int index = 0;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-o") && i + 1 < args.size())
            outDir = args[++i];
        else if (args[i] == QLatin1String("--image") && i + 1 < args.size())
            index = args[++i].toInt();
        else
            files << args[i];
    }
    if (files.size() != 2 || outDir.isEmpty())
        return Usage();
    try {
        const bool cursor = files[0].endsWith(QLatin1String(".cur"), Qt::CaseInsensitive);
        TIcon icon;
        if (!(cursor ? icon.LoadFromCursorFile(files[0]) : icon.LoadFromFile(files[0]))) {
            std::fprintf(stderr, "glint-replay: cannot read %s\n", qPrintable(files[0]));
            return 1;
        }
        if (index < 0 || index >= icon.Images().Count()) {
            std::fprintf(stderr, "glint-replay: no image %d\n", index);
            return 1;
        }
        QFile scriptFile(files[1]);
        if (!scriptFile.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "glint-replay: cannot read %s\n", qPrintable(files[1]));
            return 1;
        }
        TPixelCanvas box;
        TEditHistory history(box);
        box.SetIconImage(icon.Images().Get(index));
        TCanvasTools tools(box);
        tools.CircleShapeFile = QCoreApplication::applicationDirPath() + QStringLiteral("/../data/circles.shp");
        PlayToolScript(tools, QString::fromUtf8(scriptFile.readAll()));
        if (!QDir().mkpath(outDir)) {
            std::fprintf(stderr, "glint-replay: cannot make %s\n", qPrintable(outDir));
            return 1;
        }
        const QString base = outDir + QLatin1Char('/') + QFileInfo(files[0]).completeBaseName();
        // A cursor is written as a cursor so that its hot spots survive.
        if (cursor)
            icon.SaveToCursorFile(base + QStringLiteral(".cur"));
        else
            icon.SaveToFile(base + QStringLiteral(".ico"));
        TBitmap picture;
        Picture(box, picture);
        SavePngFile(picture, base + QStringLiteral(".png"));
        std::printf("%s: %d undo steps\n", qPrintable(base), history.ChangeCount());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "glint-replay: %s\n", e.what());
        return 1;
    }
    return 0;
}
