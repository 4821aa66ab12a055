#pragma once
// A picture whose image is one TBitmap, as the class library's bitmap picture: the picture
// classes of bitmap formats derive from it, and callers take the image through Bitmap().
#include "platform/bitmap.h"
#include "platform/graphic.h"
#include <memory>

namespace glint {

class TBitmapGraphic : public TGraphic {
public:
    TBitmapGraphic();
    ~TBitmapGraphic() override;

    bool Empty() const override { return bitmap_->Empty(); }
    int Width() const override { return bitmap_->Width(); }
    int Height() const override { return bitmap_->Height(); }
    void SetWidth(int width) override { bitmap_->SetWidth(width); }
    void SetHeight(int height) override { bitmap_->SetHeight(height); }

    // From another bitmap picture its image is copied; other pictures are refused.
    void Assign(const TGraphic& source) override;
    virtual void Assign(const TBitmap& source) { bitmap_->Assign(source); }

    TBitmap& Bitmap() { return *bitmap_; }
    const TBitmap& Bitmap() const { return *bitmap_; }

protected:
    std::unique_ptr<TBitmap> bitmap_;
};

// bitmap itself when it is 1-bit with black at entry 0 and white at entry 1, the formats of
// black-and-white files; otherwise a copy drawn onto such a bitmap, kept in holder.
const TBitmap& BlackWhiteBitmap(const TBitmap& bitmap, std::unique_ptr<TBitmap>& holder);

} // namespace glint
