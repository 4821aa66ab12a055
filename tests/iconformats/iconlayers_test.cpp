// Layers and layer stacks: effects, compositing, naming and the layer record.
#include "foundation/binarystreams.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_replace.h"
#include "iconformats/iconproject.h"
#include "platform/streams.h"
#include "support/AllocWatch.h"
#include "tests/iconformats/icontestutil.h"
#include <gtest/gtest.h>

namespace glint {
namespace {

// A layer of w x h pixels, each the given BGRA value (blue in byte 0, alpha in byte 3).
std::unique_ptr<TIconLayer> Layer(int w, int h, uint32_t pixel, const QString& name = {}) {
    auto layer = std::make_unique<TIconLayer>();
    layer->Bitmap().SetSize(w, h);
    FillBitmap32(layer->Bitmap(), pixel);
    layer->Name = name;
    return layer;
}

// A stack of the given layers, top first.
template <typename... Layers>
std::unique_ptr<TIconLayersList> Stack(Layers... topFirst) {
    auto stack = std::make_unique<TIconLayersList>();
    // A comma fold runs left to right, so the first argument goes in at index 0, the top, and each
    // later one below it. The pointers come in by value: callers move their layers in and the
    // stack owns them. With no arguments the stack is returned empty.
    int i = 0;
    (stack->Insert(i++, std::move(topFirst)), ...);
    return stack;
}

std::unique_ptr<TIconImage> Image(int w, int h, int bits, uint32_t value, bool (*masked)(int, int) = nullptr) {
    return test::SolidImage(w, h, bits, value, masked ? std::function<bool(int, int)>(masked) : nullptr);
}

QByteArray RecordOf(TIconLayer& layer) {
    TMemoryStream s;
    layer.WriteToStream(s);
    return s.Bytes();
}

TEST(IconLayer, PlainLayerHasNoEffectiveBitmap) {
    auto layer = Layer(3, 2, 0xFF102030);
    layer->UpdateEffects();
    EXPECT_FALSE(layer->HasEffectiveBitmap());
    // The addresses are compared, not the pixels: without effects the layer hands out its own
    // bitmap, not a copy.
    EXPECT_EQ(&layer->GetEffectiveBitmap(), &layer->Bitmap());
}

TEST(IconLayer, TransparencyScalesAlpha) {
    struct Case {
        uint32_t pixel;
        uint8_t transparency;
        uint32_t alpha;
    };
    const Case cases[] = {
        {0xFF102030, 127, 128},        // by (255 - 127) / 255
        {0x64102030, 127, 50},         // 100 * 128 div 255
        {0xFF102030, 255, 0},
        {0xFF102030, 1, 254},
    };
    for (const Case& c : cases) {
        auto layer = Layer(2, 2, c.pixel);
        layer->Transparency = c.transparency;
        layer->UpdateEffects();
        // Needed before the next check, because a layer without effects would answer with its own
        // bitmap. Even transparency 255 yields a bitmap, one whose alpha is 0.
        ASSERT_TRUE(layer->HasEffectiveBitmap());
        EXPECT_EQ(GetPixel32(layer->GetEffectiveBitmap(), 1, 1) >> 24, c.alpha) << int(c.transparency);
        EXPECT_EQ(GetPixel32(layer->Bitmap(), 1, 1), c.pixel); // the layer's own pixels stay
    }
}

TEST(IconLayer, PositionsFromFilesNeverBreakRendering) {
    // Positions of -w (-h) or less leave no work area: the layer shows nothing.
    for (int position : {-4, -5, -1000000, int32_t(0x80000000)}) {
        auto layer = Layer(4, 4, 0xFF0000FF);
        // With 4 rows, -4 is the first position that moves the whole picture out. The last value
        // is -2147483648, whose negation does not fit an int, so code that flips the sign before
        // comparing would go wrong there.
        layer->PositionY = position;
        layer->UpdateEffects();
        EXPECT_EQ(layer->GetEffectiveBitmap().Width(), 4);
        EXPECT_EQ(GetPixel32(layer->GetEffectiveBitmap(), 0, 0), 0u) << position;
        auto stack = Stack();
        // The layer is null after this move, so its own bitmap is checked above.
        stack->Insert(0, std::move(layer));
        TBitmap out;
        stack->Render(out, ColorNone);
        EXPECT_EQ(out.Width(), 4);
    }
    // A shadow size out of its range is applied as the largest, not as 255 kernel steps.
    auto huge = Layer(6, 6, 0xFF00FF00);
    auto five = Layer(6, 6, 0xFF00FF00);
    // Both layers get the same shadow apart from its size, so only the size could make the results
    // differ.
    for (TIconLayer* l : {huge.get(), five.get()}) {
        l->ShadowOpacity = 200;
        l->ShadowShiftX = 150;
        l->ShadowShiftY = 250;
    }
    huge->ShadowSize = 255;
    five->ShadowSize = 5;
    huge->UpdateEffects();
    five->UpdateEffects();
    // Equal pictures show that 255 was drawn as 5, the upper limit.
    EXPECT_TRUE(SameBitmap32(huge->GetEffectiveBitmap(), five->GetEffectiveBitmap()));
    EXPECT_EQ(huge->ShadowSize, 255); // the stored value stays
}

TEST(IconLayer, FromImagesOfEachDepth) {
    // Other depths take their alpha from the mask.
    auto image = Image(3, 3, 8, 7, [](int x, int y) { return x == 1 && y == 2; });
    TIconLayer layer;
    layer.Assign(*image);
    ASSERT_EQ(layer.Bitmap().PixelFormat(), pf32bit);
    // The masked point is off the diagonal and not in the middle row, so exchanged coordinates or
    // flipped rows would miss it.
    EXPECT_EQ(GetPixel32(layer.Bitmap(), 1, 2) >> 24, 0u);
    // 7 * 0x050709 is 0x23313F, that is 35, 49 and 63 with no carry between the bytes, so
    // exchanged channels would show.
    EXPECT_EQ(GetPixel32(layer.Bitmap(), 0, 0), 0xFF000000u | (7 * 0x050709));
    auto image32 = Image(2, 2, 32, 0x80112233);
    // The same layer is assigned again: the 2 x 2 picture has to replace the 3 x 3 one, and at 32
    // bits the alpha 0x80 comes from the pixels.
    layer.Assign(*image32);
    EXPECT_EQ(GetPixel32(layer.Bitmap(), 1, 1), 0x80112233u);

    // Back into an image: the picture changes, the cursor's hot spot stays.
    auto target = Image(5, 5, 4, 1);
    target->HotSpotX = 3;
    target->HotSpotY = 4;
    layer.AssignTo(*target);
    EXPECT_EQ(target->GetWidth(), 2);
    EXPECT_EQ(target->GetBitsPerPixel(), 32);
    EXPECT_EQ(target->HotSpotX, 3);
    EXPECT_EQ(target->HotSpotY, 4);
}

TEST(IconLayer, AssignCopiesAllButShadowColourAndFlags) {
    auto source = Layer(2, 1, 0xFF445566, QStringLiteral("Source"));
    source->Transparency = 10;
    source->ShadowOpacity = 20;
    // Neither shift fits a byte: 300 cut to one would come back as 44.
    source->ShadowShiftX = 300;
    source->ShadowShiftY = -200;
    source->ShadowSize = 2;
    source->ShadowColor = 0x0000FF;
    source->PositionX = 1;
    source->PositionY = 2;
    source->Reserved = 77;
    source->Hidden = true;
    source->Changed = true;
    source->PictureLayer = true;
    TIconLayer copy;
    copy.Assign(*source);
    EXPECT_TRUE(SameBitmap32(copy.Bitmap(), source->Bitmap()));
    EXPECT_EQ(copy.Transparency, 10);
    EXPECT_EQ(copy.ShadowOpacity, 20);
    EXPECT_EQ(copy.ShadowShiftX, 300);
    EXPECT_EQ(copy.ShadowShiftY, -200);
    EXPECT_EQ(copy.ShadowSize, 2);
    EXPECT_EQ(copy.PositionX, 1);
    EXPECT_EQ(copy.PositionY, 2);
    EXPECT_EQ(copy.Name, QStringLiteral("Source"));
    EXPECT_EQ(copy.Reserved, 77);
    EXPECT_TRUE(copy.Hidden);
    EXPECT_EQ(copy.ShadowColor, 0u);
    EXPECT_FALSE(copy.Changed);
    EXPECT_FALSE(copy.PictureLayer);
    // UpdateEffects is called on neither layer here, yet the copy must have its effective bitmap
    // ready after Assign.
    EXPECT_TRUE(copy.HasEffectiveBitmap());
}

TEST(IconLayer, RecordLayout) {
    auto plain = Layer(2, 3, 0x80402010, QStringLiteral("ab"));
    plain->Transparency = 9;
    plain->PositionX = -7;
    plain->PositionY = 8;
    plain->Reserved = 0x01020304;
    plain->Hidden = true;
    const QByteArray record = RecordOf(*plain);
    // The 25 fixed bytes are the 10-byte head, transparency, shadow opacity, two 4-byte positions,
    // the 4-byte Reserved and the Hidden byte. The last 3 are the name's length byte and "ab".
    ASSERT_EQ(record.size(), 25 + 2 * 3 * 4 + 3);
    const QByteArray head("\x00\x20\x02\x00\x00\x00\x03\x00\x00\x00", 10);
    EXPECT_EQ(record.left(10), head);
    EXPECT_EQ(record.mid(10, 4), QByteArray("\x10\x20\x40\x80", 4)); // blue, green, red, alpha
    // The literal is split after \x02 because a hex escape takes in every hex digit that follows,
    // and "ab" would become part of the number. The length is given because the data holds zero
    // bytes. Position -7 is stored as F9 FF FF FF.
    const QByteArray tail("\x09\x00\xF9\xFF\xFF\xFF\x08\x00\x00\x00\x02"
                          "ab\x04\x03\x02\x01\x01",
                          18);
    EXPECT_EQ(record.mid(34), tail);

    auto shadowed = Layer(2, 3, 0, QStringLiteral("ab"));
    shadowed->ShadowOpacity = 0x33;
    shadowed->ShadowShiftX = 0x100;
    shadowed->ShadowShiftY = -1;
    shadowed->ShadowSize = 4;
    const QByteArray withShadow = RecordOf(*shadowed);
    // A shadow opacity other than 0 adds 9 bytes, two 4-byte shifts and the size, making 34
    // instead of 25. A reader has to look at the opacity before it knows where the positions
    // begin.
    ASSERT_EQ(withShadow.size(), 34 + 2 * 3 * 4 + 3);
    EXPECT_EQ(withShadow.mid(34, 11), QByteArray("\x00\x33\x00\x01\x00\x00\xFF\xFF\xFF\xFF\x04", 11));

    // Rows are stored bottom row first.
    auto rows = Layer(1, 2, 0);
    SetPixel32(rows->Bitmap(), 0, 0, 0x11111111); // top
    SetPixel32(rows->Bitmap(), 0, 1, 0x22222222);
    EXPECT_EQ(RecordOf(*rows).mid(10, 8), QByteArray("\x22\x22\x22\x22\x11\x11\x11\x11", 8));
}

TEST(IconLayer, DamagedRecordsAreRefusedBeforeAllocating) {
    auto layer = Layer(2, 2, 0xFF000000, QStringLiteral("x"));
    const QByteArray good = RecordOf(*layer);
    // Bytes are overwritten in a copy and the length stays the same, so each patched case differs
    // from a good record only in the named field.
    auto patched = [&](int at, const QByteArray& bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // Offset 0 is the version, 2 the width, 6 the height. Sizes must be computed in more than 32
    // bits: 2 x 0x40000000 pixels take 2^33 bytes, which wraps to 0, and 65535 x 65535 take
    // 17179344900, which wraps to a negative int. The last case lacks only the Hidden byte.
    const QByteArray cases[] = {
        patched(0, QByteArray("\x01", 1)),                // another version
        patched(2, QByteArray("\xFF\xFF\xFF\xFF", 4)),    // negative width
        patched(6, QByteArray("\x00\x00\x00\x40", 4)),    // rows far past the end
        patched(2, QByteArray("\xFF\xFF\x00\x00\xFF\xFF\x00\x00", 8)),
        good.left(good.size() - 1),
    };
    for (const QByteArray& bytes : cases) {
        TMemoryStream s(bytes);
        TIconLayer read;
        // Created after the stream and the layer, so that it covers the read alone. A buffer sized
        // from the damaged fields would far exceed the 1 MB limit.
        const test::AllocWatch watch;
        EXPECT_THROW(read.ReadFromStream(s), EReadError);
        EXPECT_LT(watch.Largest(), size_t(1) << 20);
    }
}

TEST(IconLayersList, RenderOrderHiddenAndBackground) {
    // Top: opaque blue left half; bottom: opaque red everywhere; a hidden green one between.
    auto top = Layer(2, 1, 0);
    // The right pixel stays 0, fully transparent, and lets the bottom layer through.
    SetPixel32(top->Bitmap(), 0, 0, 0xFF0000FF);
    auto hidden = Layer(2, 1, 0xFF00FF00);
    hidden->Hidden = true;
    auto stack = Stack(std::move(top), std::move(hidden), Layer(2, 1, 0xFFFF0000));
    TBitmap out;
    stack->Render(out, ColorNone);
    ASSERT_EQ(out.Width(), 2); // the top layer's size
    EXPECT_EQ(GetPixel32(out, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(GetPixel32(out, 1, 0), 0xFFFF0000u);
    // Bitmap pixels hold red in byte 2, PixelAt returns it in byte 0, so the red drawn as
    // 0xFFFF0000 reads as 0xFF0000FF here.
    EXPECT_EQ(stack->PixelAt(1, 0), 0xFF0000FFu); // colour order: red in byte 0
    EXPECT_EQ(stack->PixelAt(5, 5), 0u);

    // The blue layer goes to the bottom. The hidden one is now topmost and still not drawn, so red
    // covers both pixels.
    stack->MoveLayer(0, 2);
    stack->Render(out, ColorNone);
    EXPECT_EQ(GetPixel32(out, 0, 0), 0xFFFF0000u);

    // Over a background: transparent pixels show it, opaque.
    auto clear = Stack(Layer(2, 1, 0));
    SetPixel32(clear->GetLayer(0)->Bitmap(), 1, 0, 0xFF123456);
    TBitmap flat;
    clear->Render(flat, clLime);
    // Only the colour is compared; the mask drops the alpha byte.
    EXPECT_EQ(GetPixel32(flat, 0, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(GetPixel32(flat, 1, 0) & 0xFFFFFF, 0x123456u);

    TBitmap none;
    TIconLayersList().Render(none, ColorNone);
    EXPECT_EQ(none.Width(), 0);
}

TEST(IconLayersList, ReplacementStandsForAnyLayer) {
    auto top = Layer(3, 3, 0);
    SetPixel32(top->Bitmap(), 2, 2, 0xFFAABBCC);
    auto hidden = Layer(3, 3, 0xFF00FF00);
    hidden->Hidden = true;
    auto stack = Stack(std::move(top), std::move(hidden));
    TBitmap out;
    // The rectangle excludes its right and bottom edges, so the output is 2 x 2 and its (0, 0) is
    // the stack's (1, 1). Layer 1 is drawn as the colour although hidden, and the top layer's
    // pixel at (2, 2) covers it at output (1, 1).
    stack->RenderWithReplacement(out, 0xFF0000FF, TRect{1, 1, 3, 3}, ColorNone, 1);
    ASSERT_EQ(out.Width(), 2);
    EXPECT_EQ(GetPixel32(out, 0, 0), 0xFF0000FFu); // the hidden layer replaced by the colour
    EXPECT_EQ(GetPixel32(out, 1, 1), 0xFFAABBCCu);
    EXPECT_EQ(stack->PixelAtWithReplacement(0, 0, 0xFF0000FF, ColorNone, 1), 0xFF0000FFu); // pixel order
    // The replacement lasts for one call: the stack itself still has nothing visible here.
    EXPECT_EQ(stack->PixelAt(0, 0), 0u);
    // A transparent replacement lets the background through. clRed has red in byte 0, so it is
    // turned into pixel order on the way.
    EXPECT_EQ(stack->PixelAtWithReplacement(0, 0, 0, clRed, 1), 0xFFFF0000u);

    // Right and bottom lie before left and top. The bitmap still holds the 2 x 2 result from above
    // and has to be emptied.
    stack->RenderWithReplacement(out, 0xFF0000FF, TRect{2, 2, 1, 1}, ColorNone, 1);
    EXPECT_EQ(out.Width(), 0);
}

TEST(IconLayersList, Naming) {
    struct Case {
        const char* top;
        const char* duplicate;
        const char* next;
    };
    // A number at the end of the name is counted up as a number, so "v9" gives "v10"; a name
    // without one gets 1 appended, even when it is empty.
    const Case cases[] = {{"Layer 1", "Layer 2", "Layer 2"}, {"Back", "Back1", "Back1"}, {"", "1", "1"},
                          {"v9", "v10", "v10"}};
    for (const Case& c : cases) {
        auto stack = Stack(Layer(1, 1, 0, QString::fromLatin1(c.top)));
        stack->DuplicateLayer(0);
        ASSERT_EQ(stack->Count(), 2);
        // The duplicate goes in above its original, which moves to index 1.
        EXPECT_EQ(stack->GetLayer(0)->Name, QLatin1String(c.duplicate));
        EXPECT_EQ(stack->GetLayer(1)->Name, QLatin1String(c.top));
    }
    auto stack = Stack(Layer(1, 1, 0, QStringLiteral("Back")));
    TIcon icon;
    for (int w : {1, 2, 3}) icon.Images().Add(Image(w, 1, 24, 0));
    // Each image goes on top of the one before, and its name counts on from the layer then
    // topmost: Back, Back1, Back2, Back3. The last image, 3 wide, therefore ends at index 0.
    stack->AddIconLayers(icon);
    ASSERT_EQ(stack->Count(), 4);
    EXPECT_EQ(stack->GetLayer(0)->Name, QStringLiteral("Back3"));
    EXPECT_EQ(stack->GetLayer(0)->Bitmap().Width(), 3);
    EXPECT_EQ(stack->GetLayer(2)->Name, QStringLiteral("Back1"));
    TIconLayersList empty;
    empty.AddLayerFrom(*Layer(1, 1, 0, QStringLiteral("ignored")));
    EXPECT_EQ(empty.GetLayer(0)->Name, QStringLiteral("1"));
}

TEST(IconLayersList, StackRoundTrip) {
    auto a = Layer(2, 2, 0x80FF8040, QStringLiteral("Top"));
    a->ShadowOpacity = 100;
    a->ShadowShiftX = -250;
    a->ShadowShiftY = 400;
    a->ShadowSize = 3;
    a->ShadowColor = clRed;
    auto b = Layer(3, 1, 0xFF000000, QStringLiteral("Bottom"));
    // This layer has no shadow and the one before it has, so the stream holds both record lengths.
    // A wrong length for the first would spoil the reading of the second.
    b->Hidden = true;
    b->Transparency = 200;
    b->PositionX = -1;
    auto stack = Stack(std::move(a), std::move(b));
    TMemoryStream s;
    stack->SaveToStream(s);
    // Saving leaves the position at the end, so loading has to start again from 0.
    s.SetPosition(0);
    TIconLayersList back;
    back.LoadFromStream(s);
    // Loading must use up exactly what saving wrote.
    EXPECT_EQ(s.Position(), s.Size());
    ASSERT_EQ(back.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TIconLayer& x = *stack->GetLayer(i);
        const TIconLayer& y = *back.GetLayer(i);
        EXPECT_TRUE(SameBitmap32(x.Bitmap(), y.Bitmap()));
        EXPECT_EQ(y.Name, x.Name);
        EXPECT_EQ(y.Hidden, x.Hidden);
        EXPECT_EQ(y.Transparency, x.Transparency);
        EXPECT_EQ(y.ShadowOpacity, x.ShadowOpacity);
        EXPECT_EQ(y.ShadowShiftX, x.ShadowShiftX);
        EXPECT_EQ(y.ShadowShiftY, x.ShadowShiftY);
        EXPECT_EQ(y.ShadowSize, x.ShadowSize);
        EXPECT_EQ(y.PositionX, x.PositionX);
        // The colour is not part of the record: the first layer was saved with clRed and comes
        // back with 0.
        EXPECT_EQ(y.ShadowColor, 0u);
    }
    TMemoryStream again;
    back.SaveToStream(again);
    // Comparing the bytes also covers stored fields not compared above, such as PositionY and
    // Reserved.
    EXPECT_EQ(again.Bytes(), s.Bytes());

    // As a little-endian number these bytes are 2147483647, and no layer record follows them.
    TMemoryStream hostile(QByteArray("\xFF\xFF\xFF\x7F", 4));
    EXPECT_THROW(back.LoadFromStream(hostile), EReadError);
}

} // namespace
} // namespace glint
