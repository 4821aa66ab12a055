// Gradient records: the stream form is read, prepared and sampled at a few pixels.
#include "iconformats/gradients.h"
#include "platform/exception.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSpanStream stream(data, int64_t(size));
    TGradient g;
    try {
        g.LoadFromStream(stream);
        g.Prepare();
        for (int x : {-1, 0, 7, 1000})
            for (int y : {-3, 0, 5}) (void)g.ColorAt(x, y);
        g.Reverse();
        g.RotateBy(33.3);
        g.MoveCenterBy(10000, -10000);
        g.Prepare();
    } catch (const Exception&) {
    }
    return 0;
}
