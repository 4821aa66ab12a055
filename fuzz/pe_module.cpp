// PE resource modules: decoding, every item's payload getters, and encoding what was read, which
// must decode again.
#include "iconformats/iconpicture.h"
#include "iconformats/pemodule.h"
#include "iconformats/resourcegraphics.h"

using namespace glint;

// Decodes the bytes as a module, calls the getters of its graphics and group items, then encodes
// the module and decodes the result. Input that is refused with an Exception ends the run quietly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPEResourceModule module;
    try {
        module.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const Exception&) {
        return 0;
    }
    for (int i = 0; i < module.GetResourceCount(); ++i) {
        TResourceDetails* item = module.GetResourceDetails(i);
        if (auto* g = dynamic_cast<TGraphicsResourceDetails*>(item)) {
            // One try covers all four getters, so the first that throws skips the rest for this
            // item, and the loop goes on.
            try {
                g->GetWidth();
                g->GetHeight();
                g->GetPixelFormat();
                g->GetImage();
            } catch (const Exception&) {
            }
        }
        if (auto* group = dynamic_cast<TIconCursorGroupResourceDetails*>(item))
            for (int k = 0; k < group->GetImageCount(); ++k) group->GetImage(k);
    }
    QByteArray encoded;
    try {
        encoded = module.Encode();
    } catch (const EPEException&) {
        return 0;
    }
    TPEResourceModule again;
    // Stands outside any try, so an exception on the module's own output escapes and fails the
    // run.
    again.LoadFromBytes(encoded);
    return 0;
}
