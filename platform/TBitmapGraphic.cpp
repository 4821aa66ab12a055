/*
 * Holds one TBitmap as a graphic; another TBitmapGraphic is assigned by its bitmap, while other
 * sources end in the base class's refusal.
 */
#include "platform/TBitmapGraphic.h"

namespace glint {

TBitmapGraphic::TBitmapGraphic() : bitmap_(std::make_unique<TBitmap>()) {}
TBitmapGraphic::~TBitmapGraphic() = default;

void TBitmapGraphic::Assign(const TGraphic& source) {
    if (auto* other = dynamic_cast<const TBitmapGraphic*>(&source)) {
        if (other != this) Assign(*other->bitmap_);
        return;
    }
    TGraphic::Assign(source);
}

} // namespace glint
