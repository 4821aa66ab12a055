/*
 * Keeps a picture's image in one owned TBitmap and gives callers a black-and-white view of a
 * bitmap, copying it only when its format or palette differs.
 */
#include "platform/bitmapgraphic.h"
#include "platform/paintcanvas.h"

namespace glint {

TBitmapGraphic::TBitmapGraphic() : bitmap_(std::make_unique<TBitmap>()) {}
TBitmapGraphic::~TBitmapGraphic() = default;

void TBitmapGraphic::Assign(const TGraphic& source) {
    if (auto* other = dynamic_cast<const TBitmapGraphic*>(&source)) {
        // The bitmap overload is virtual, so a derived class's override also sees images that come
        // from another picture.
        if (other != this) Assign(*other->bitmap_);
        return;
    }
    TGraphic::Assign(source);
}

const TBitmap& BlackWhiteBitmap(const TBitmap& bitmap, std::unique_ptr<TBitmap>& holder) {
    if (bitmap.PixelFormat() == pf1bit && bitmap.PaletteSize() >= 2 && bitmap.PaletteColor(0) == 0 &&
        bitmap.PaletteColor(1) == 0xFFFFFF)
        return bitmap;
    holder = std::make_unique<TBitmap>(bitmap.Width(), bitmap.Height(), pf1bit);
    const TColor blackWhite[] = {0x000000, 0xFFFFFF};
    holder->SetPaletteColors(blackWhite);
    holder->Canvas().Draw(0, 0, bitmap);
    // The result refers to holder's bitmap, so holder must outlive its use.
    return *holder;
}

} // namespace glint
