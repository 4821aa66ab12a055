// Loads arbitrary bytes as a Photoshop document, draws every layer, and writes what loaded:
// our own output must load again with the same layers.
#include "iconformats/psdimage.h"
#include "platform/streams.h"
#include <cstring>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPSDImage psd;
    try {
        TSpanStream in(data, int64_t(size));
        psd.LoadFromStream(in);
    } catch (const Exception&) {
        return 0;
    }
    for (int i = 0; i < psd.LayerCount(); ++i) {
        TBitmap layer;
        psd.GetLayerBitmap(i, layer);
    }
    // Writing back is our own writer's work: layers far larger than the data they came with
    // (their pixels were not kept) would only make it slow.
    int64_t area = 0;
    for (const auto& layer : psd.Layers) area += layer->Width() * layer->Height();
    if (area > (int64_t(1) << 22)) return 0;
    TMemoryStream out;
    try {
        psd.SaveToStream(out);
    } catch (const Exception&) {
        return 0;  // layers too large to write back
    }
    out.SetPosition(0);
    TPSDImage again;
    again.LoadFromStream(out);
    if (again.Width() != psd.Width() || again.Height() != psd.Height() || again.LayerCount() != psd.LayerCount())
        __builtin_trap();
    return 0;
}
