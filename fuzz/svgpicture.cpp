// SVG pictures: reading any bytes, then rendering with alpha at a small size.
#include "graphics/bitmapops_composite.h"
#include "graphics/svgpicture.h"
#include "platform/exception.h"
#include <QGuiApplication>
#include <QtGlobal>

using namespace glint;

namespace {
void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Text in a picture needs fonts, which need an application object.
bool Setup() {
    qInstallMessageHandler(Quiet);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_svgpicture";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return true;
}
} // namespace

// fontconfig keeps caches it fills at the first text for the life of the process; left
// unsuppressed, the leak check would stop the fuzzer at the first input with text, however it
// is started.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    (void)ready;
    try {
        TSvgPicture picture(QByteArray(reinterpret_cast<const char*>(data), int(size)));
        TBitmap out;
        RenderMetafile32(picture, out, 8, 8);
        if (out.Width() != 8 || out.Height() != 8 || out.PixelFormat() != pf32bit) __builtin_trap();
    } catch (const Exception&) {
    }
    return 0;
}
