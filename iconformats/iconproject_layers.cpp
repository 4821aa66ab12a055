// Layers: effects, the layer record, and compositing a stack.
#include "iconformats/iconproject.h"

#include "foundation/strings.h"
#include "foundation/binarystreams.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_effects.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_replace.h"
#include "platform/streams.h"
#include <algorithm>
#include <atomic>
#include <cstring>

namespace glint {

namespace {

[[noreturn]] void InvalidStream() { throw EReadError(QStringLiteral("Invalid stream format")); }

TRect WholeRect(const TBitmap& b) { return TRect{0, 0, b.Width(), b.Height()}; }

// A 32-bit bitmap of the size, every pixel 0.
void Setup32(TBitmap& b, int width, int height) {
    b.SetPixelFormat(pf32bit);
    b.SetSize(width, height);
    FillBitmap32(b, 0);
}

int32_t NextLayerId() {
    static std::atomic<int32_t> next{0};
    return ++next;
}

} // namespace

// ---- TIconLayer ----------------------------------------------------------------------------

TIconLayer::TIconLayer() : id_(NextLayerId()), bitmap_(std::make_unique<TBitmap>()) {
    bitmap_->SetPixelFormat(pf32bit);
}

TIconLayer::~TIconLayer() = default;

void TIconLayer::Assign(const TIconImage& image) {
    TBitmap colour, mask;
    if (image.GetBitsPerPixel() == 32) {
        image.Render(nullptr, &colour, 0, nullptr);
        colour.SetPixelFormat(pf32bit);
        bitmap_->Swap(colour);
        return;
    }
    image.Render(nullptr, &colour, 0, &mask);
    colour.SetPixelFormat(pf32bit);
    SetAlpha32(colour, &mask, 255);
    bitmap_->Swap(colour);
}

void TIconLayer::Assign(const TIconLayer& source) {
    if (&source == this) return;
    bitmap_->Assign(*source.bitmap_);
    Transparency = source.Transparency;
    ShadowOpacity = source.ShadowOpacity;
    ShadowShiftY = source.ShadowShiftY;
    ShadowShiftX = source.ShadowShiftX;
    ShadowSize = source.ShadowSize;
    PositionX = source.PositionX;
    PositionY = source.PositionY;
    Name = source.Name;
    Reserved = source.Reserved;
    Hidden = source.Hidden;
    UpdateEffects();
}

void TIconLayer::AssignTo(TIconImage& target) {
    UpdateEffects();
    ReplaceImagePicture(target, GetEffectiveBitmap(), nullptr);
}

void TIconLayer::UpdateEffects() {
    if (PositionX == 0 && PositionY == 0 && Transparency == 0 && ShadowOpacity == 0) {
        effective_.reset();
        return;
    }
    const int w = bitmap_->Width(), h = bitmap_->Height();
    if (!effective_) effective_ = std::make_unique<TBitmap>();
    // The effective pixels follow the bitmap's size.
    Setup32(*effective_, w, h);

    const bool shadow = ShadowOpacity != 0;
    const int size = std::min<int>(ShadowSize, MaxShadowSize);
    const int dx = ShadowShiftX / 100, dy = ShadowShiftY / 100;
    int64_t workW = w, workH = h;
    if ((shadow && PositionX < 0) || PositionY < 0) {
        workW = int64_t(w) + PositionX;
        workH = int64_t(h) + PositionY;
    }
    // Positions come from files: no work side beyond what the shadow can reach.
    workW = std::min<int64_t>(workW, int64_t(w) + size + std::abs(int64_t(dx)));
    workH = std::min<int64_t>(workH, int64_t(h) + size + std::abs(int64_t(dy)));
    if (workW > 0 && workH > 0) {
        TBitmap work;
        Setup32(work, int(workW), int(workH));
        CopyRect32(*bitmap_, work, TRect{0, 0, w, h}, 0, 0);
        if (Transparency != 0) FadeAlpha32(work, Transparency);
        if (shadow) {
            TBitmap shadowed;
            AddDropShadow(work, shadowed, size, dx, dy, ShadowOpacity, ShadowColor);
            CopyRect32(shadowed, *effective_, TRect{0, 0, w, h}, 0, 0);
        } else {
            CopyRect32(work, *effective_, TRect{0, 0, w, h}, 0, 0);
        }
    }
    Changed = false;
}

void TIconLayer::ReadFromStream(TStream& stream) {
    if (stream.ReadU8() != 0) InvalidStream();
    stream.ReadU8(); // bits per pixel: always 32
    const int32_t w = stream.ReadI32LE(), h = stream.ReadI32LE();
    if (w < 0 || h < 0 || int64_t(w) * h > stream.Remaining() / 4) InvalidStream();  // no overflow for any sides
    Setup32(*bitmap_, w, h);
    if (int64_t(w) * h > 0) stream.ReadBuffer(bitmap_->Bits(), int64_t(w) * h * 4);
    Transparency = stream.ReadU8();
    ShadowOpacity = stream.ReadU8();
    if (ShadowOpacity != 0) {
        ShadowShiftX = stream.ReadI32LE();
        ShadowShiftY = stream.ReadI32LE();
        ShadowSize = stream.ReadU8();
    }
    PositionX = stream.ReadI32LE();
    PositionY = stream.ReadI32LE();
    Name = ReadCompactString(stream);
    Reserved = stream.ReadI32LE();
    Hidden = stream.ReadU8() != 0;
}

void TIconLayer::WriteToStream(TStream& stream) {
    if (bitmap_->PixelFormat() != pf32bit) bitmap_->SetPixelFormat(pf32bit);
    const int w = bitmap_->Width(), h = bitmap_->Height();
    stream.WriteU8(0);
    stream.WriteU8(32);
    stream.WriteI32LE(w);
    stream.WriteI32LE(h);
    // Rows of a 32-bit bitmap need no padding: the block is the rows bottom-up.
    if (int64_t(w) * h > 0) stream.WriteBuffer(bitmap_->Bits(), int64_t(w) * h * 4);
    stream.WriteU8(Transparency);
    stream.WriteU8(ShadowOpacity);
    if (ShadowOpacity != 0) {
        stream.WriteI32LE(ShadowShiftX);
        stream.WriteI32LE(ShadowShiftY);
        stream.WriteU8(ShadowSize);
    }
    stream.WriteI32LE(PositionX);
    stream.WriteI32LE(PositionY);
    WriteCompactString(stream, Name);
    stream.WriteI32LE(Reserved);
    stream.WriteU8(Hidden ? 1 : 0);
}

// ---- TIconLayersList -----------------------------------------------------------------------

TIconLayersList::TIconLayersList() = default;
TIconLayersList::~TIconLayersList() = default;

void TIconLayersList::Assign(const TIconImage& image) {
    Clear();
    auto layer = std::make_unique<TIconLayer>();
    layer->Assign(image);
    layers_.push_back(std::move(layer));
}

void TIconLayersList::Assign(const TIconLayersList& source) {
    if (&source == this) return;
    Clear();
    for (const auto& l : source.layers_) {
        auto layer = std::make_unique<TIconLayer>();
        layer->Assign(*l);
        layers_.push_back(std::move(layer));
    }
}

void TIconLayersList::AssignTo(TIconImage& target) const {
    TBitmap bitmap;
    Render(bitmap, ColorNone);
    ReplaceImagePicture(target, bitmap, nullptr);
}

void TIconLayersList::Insert(int index, std::unique_ptr<TIconLayer> layer) {
    index = std::clamp(index, 0, Count());
    layers_.insert(layers_.begin() + index, std::move(layer));
}

void TIconLayersList::DeleteLayer(int i) {
    if (i >= 0 && i < Count()) layers_.erase(layers_.begin() + i);
}

void TIconLayersList::MoveLayer(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
    auto layer = std::move(layers_[size_t(from)]);
    layers_.erase(layers_.begin() + from);
    layers_.insert(layers_.begin() + to, std::move(layer));
}

void TIconLayersList::DuplicateLayer(int i) {
    if (i < 0 || i >= Count()) return;
    auto copy = std::make_unique<TIconLayer>();
    copy->Assign(*layers_[size_t(i)]);
    copy->Name = IncrementName(layers_[size_t(i)]->Name);
    Insert(i, std::move(copy));
}

void TIconLayersList::AddLayerFrom(const TIconImage& image) {
    auto layer = std::make_unique<TIconLayer>();
    layer->Assign(image);
    layer->Name = IncrementName(TopName());
    Insert(0, std::move(layer));
}

void TIconLayersList::AddLayerFrom(const TIconLayer& source) {
    auto layer = std::make_unique<TIconLayer>();
    layer->Assign(source);
    layer->Name = IncrementName(TopName());
    Insert(0, std::move(layer));
}

void TIconLayersList::AddIconLayers(const TIcon& icon) {
    for (const auto& image : icon.Images()) AddLayerFrom(*image);
}

void TIconLayersList::Composite(TBitmap& target, const TRect& rect, std::optional<uint32_t> colour, int index) const {
    bool first = true;
    for (int i = Count() - 1; i >= 0; --i) {
        TIconLayer& layer = *layers_[size_t(i)];
        if (colour && i == index) {
            if (first) FillBitmap32(target, *colour);
            else BlendColorIntoRect(*colour, target, WholeRect(target));
            first = false;
            continue;
        }
        if (layer.Hidden) continue;
        layer.UpdateEffects();
        const TBitmap& source = layer.GetEffectiveBitmap();
        if (first) {
            // Cleared only where the copy leaves something uncovered.
            const bool covers = rect.Left >= 0 && rect.Top >= 0 && source.Width() >= rect.Right &&
                                source.Height() >= rect.Bottom && rect.Right - rect.Left >= target.Width() &&
                                rect.Bottom - rect.Top >= target.Height();
            if (!covers) FillBitmap32(target, 0);
            CopyRect32(source, target, rect, 0, 0);
        } else {
            DrawBitmap32RectOver32(source, target, rect, 0, 0);
        }
        first = false;
    }
}

void TIconLayersList::Render(TBitmap& bitmap, TColor background) const {
    if (layers_.empty()) return;
    bitmap.SetPixelFormat(pf32bit);
    if (bitmap.Width() == 0) {
        const TBitmap& top = layers_.front()->Bitmap();
        bitmap.SetSize(top.Width(), top.Height());
    }
    const TRect whole = WholeRect(bitmap);
    if (background == ColorNone) {
        Composite(bitmap, whole, std::nullopt, -1);
        return;
    }
    TBitmap layers;
    Setup32(layers, bitmap.Width(), bitmap.Height());
    Composite(layers, whole, std::nullopt, -1);
    FillRect32(bitmap, ColorToPixel(background) | 0xFF000000, whole);
    DrawBitmap32OnColor(layers, bitmap, background);
}

void TIconLayersList::RenderWithReplacement(TBitmap& bitmap, uint32_t colour, const TRect& rect, TColor background,
                                            int index) const {
    const int w = std::max(0, rect.Right - rect.Left), h = std::max(0, rect.Bottom - rect.Top);
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(w, h);
    if (w == 0 || h == 0) return;
    if (background == ColorNone) {
        Composite(bitmap, rect, colour, index);
        return;
    }
    TBitmap layers;
    Setup32(layers, w, h);
    Composite(layers, rect, colour, index);
    FillRect32(bitmap, ColorToPixel(background) | 0xFF000000, WholeRect(bitmap));
    DrawBitmap32OnColor(layers, bitmap, background);
}

uint32_t TIconLayersList::PixelAt(int x, int y) const {
    uint32_t result = 0;
    for (int i = Count() - 1; i >= 0; --i) {
        const TIconLayer& layer = *layers_[size_t(i)];
        if (!layer.Hidden) result = BlendPixelOver(GetPixel32(layer.GetEffectiveBitmap(), x, y), result);
    }
    return SwapRedBlueKeepAlpha(result);
}

uint32_t TIconLayersList::PixelAtWithReplacement(int x, int y, uint32_t colour, TColor background, int index) const {
    uint32_t result = background == ColorNone ? 0 : ColorToPixel(background) | 0xFF000000;
    for (int i = Count() - 1; i >= 0; --i) {
        const TIconLayer& layer = *layers_[size_t(i)];
        if (i == index) result = BlendPixelOver(colour, result);
        else if (!layer.Hidden) result = BlendPixelOver(GetPixel32(layer.GetEffectiveBitmap(), x, y), result);
    }
    return result;
}

bool TIconLayersList::HasChangedLayers() const {
    return std::any_of(layers_.begin(), layers_.end(), [](const auto& l) { return l->Changed; });
}

void TIconLayersList::LoadFromStream(TStream& stream) {
    Clear();
    const int32_t count = stream.ReadI32LE();
    // Each record takes more than 25 bytes: a count beyond that is a damaged file.
    if (count < 0 || int64_t(count) * 25 > stream.Remaining()) InvalidStream();
    for (int32_t i = 0; i < count; ++i) {
        auto layer = std::make_unique<TIconLayer>();
        layer->ReadFromStream(stream);
        layers_.push_back(std::move(layer));
    }
}

void TIconLayersList::SaveToStream(TStream& stream) const {
    stream.WriteI32LE(Count());
    for (const auto& layer : layers_) layer->WriteToStream(stream);
}

} // namespace glint
