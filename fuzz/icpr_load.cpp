// Layered icon project files: load, render every image and every layer stack, save, and load
// the saved stream again with the same number of images; then the same input as an animated
// cursor project, which must come out with one rate per image.
#include "graphics/bitmapops.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include <cstdint>
#include <cstdlib>

using namespace glint;

void AsAnimation(const uint8_t* data, size_t size) {
    TAniProject project;
    try {
        TSpanStream in(data, int64_t(size));
        project.LoadFromStream(in);
    } catch (const Exception&) {
        return;
    }
    if (project.Rates.Count() != project.Icon().Images().Count()) abort();
    TMemoryStream saved;
    try {
        project.SaveToStream(saved);
    } catch (const Exception&) {
        return;
    }
    TAniProject again;
    saved.SetPosition(0);
    again.LoadFromStream(saved);
    if (again.Rates.Count() != project.Rates.Count()) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AsAnimation(data, size);
    TIconProject project;
    try {
        TSpanStream in(data, int64_t(size));
        project.LoadFromStream(in);
    } catch (const Exception&) {
        return 0;
    }
    const int images = project.Icon().Images().Count();
    if (project.StackCount() != images) abort();
    for (int i = 0; i < images; ++i) {
        const TIconImage& image = *project.Icon().Images()[i];
        // PNG records answer their depth from their unpacking, before anything draws them.
        (void)image.GetShortDescription();
        TBitmap flat, colour, mask;
        try {
            image.Render(&flat, &colour, clWhite, &mask);
        } catch (const Exception&) {
        }
    }
    for (int i = 0; i < project.StackCount(); ++i) {
        const TIconLayersList& stack = project.Stack(i);
        TBitmap out;
        stack.Render(out, ColorNone);
        (void)stack.PixelAt(0, 0);
    }
    TMemoryStream saved;
    try {
        project.SaveToStream(saved);
    } catch (const Exception&) {
        return 0; // an image record that cannot be packed
    }
    TIconProject again;
    saved.SetPosition(0);
    again.LoadFromStream(saved);
    if (again.Icon().Images().Count() != images) abort();
    return 0;
}
