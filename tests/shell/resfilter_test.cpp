/*
 * Checks which images of an icon survive a filter on size and depth, and which ones are generated
 * to meet it. The tests build small icons in memory, describe the filter with plain lists of
 * numbers and let the functions change the icon in place. The result is read back as width, height
 * and bit depth in image order, so both the choice and the order can be compared.
 */
#include "appbase/model/commondialogs_filter.h"

#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace glint {
namespace {

void AddImage(TIcon& icon, int w, int h, TPixelFormat format)
{
    TBitmap b(w, h, format);
    // Keeping the depth matters: the filter judges the stored bit depth, so a conversion on adding
    // would spoil the cases. The pixels themselves don't matter here.
    icon.Images().AddBitmapKeepDepth(b, nullptr);
}

std::vector<std::tuple<int, int, int>> Formats(const TIcon& icon)
{
    std::vector<std::tuple<int, int, int>> out;
    for (int i = 0; i < icon.Images().Count(); ++i) {
        const TIconImage* s = icon.Images()[i];
        out.emplace_back(s->GetWidth(), s->GetHeight(), s->GetBitsPerPixel());
    }
    return out;
}

TResolutionFilter Only(std::vector<int> sizes, std::vector<int> depths, bool keepOne)
{
    TResolutionFilter f;
    // An empty list means no restriction, which isn't the same as naming every depth, as the
    // 16-bit test shows.
    f.AllSizes = sizes.empty();
    f.AllDepths = depths.empty();
    for (int s : sizes)
        for (size_t i = 0; i < kFilterSizes.size(); ++i)
            f.Sizes[i] = f.Sizes[i] || kFilterSizes[i] == s;
    for (int d : depths)
        for (size_t i = 0; i < kFilterDepths.size(); ++i)
            f.Depths[i] = f.Depths[i] || kFilterDepths[i] == d;
    f.KeepOne = keepOne;
    return f;
}

TEST(ResolutionFilter, KeepOneStopsAtTheFirstImage)
{
    TIcon icon;
    AddImage(icon, 16, 16, pf24bit);
    AddImage(icon, 48, 48, pf24bit);
    // Neither image is 32 pixels wide or has a chosen depth, so both would go. With KeepOne the
    // first one stays although it doesn't match.
    RemoveFilteredIconFormats(icon, Only({32}, {8, 32}, true));
    EXPECT_EQ(Formats(icon), (std::vector<std::tuple<int, int, int>>{{16, 16, 24}}));
    TIcon none;
    AddImage(none, 16, 16, pf24bit);
    AddImage(none, 48, 48, pf24bit);
    RemoveFilteredIconFormats(none, Only({32}, {8, 32}, false));
    EXPECT_EQ(none.Images().Count(), 0);
}

TEST(ResolutionFilter, SizeAndDepthPasses)
{
    TIcon icon;
    AddImage(icon, 32, 32, pf8bit);
    AddImage(icon, 32, 16, pf32bit); // not square: never kept by the size pass
    AddImage(icon, 48, 48, pf32bit);
    AddImage(icon, 32, 32, pf32bit);
    // The 8-bit image has a chosen size but the wrong depth, so an image must pass both tests.
    // Those left keep their order, 48 before 32.
    RemoveFilteredIconFormats(icon, Only({32, 48}, {32}, false));
    EXPECT_EQ(Formats(icon), (std::vector<std::tuple<int, int, int>>{{48, 48, 32}, {32, 32, 32}}));
}

TEST(ResolutionFilter, SixteenBitImagesSurviveOnlyAllDepthsOrAsTheLastOne)
{
    auto icon16 = [] {
        auto icon = std::make_unique<TIcon>();
        AddImage(*icon, 32, 32, pf15bit); // stored as a 16-bit icon image
        AddImage(*icon, 32, 32, pf32bit);
        return icon;
    };
    auto a = icon16();
    RemoveFilteredIconFormats(*a, Only({32}, {}, false));
    EXPECT_EQ(a->Images().Count(), 2);
    auto b = icon16();
    // All three listed depths are chosen, yet the 16-bit image goes, because none of them is 16.
    RemoveFilteredIconFormats(*b, Only({}, {8, 24, 32}, false));
    EXPECT_EQ(Formats(*b), (std::vector<std::tuple<int, int, int>>{{32, 32, 32}}));
    auto c = std::make_unique<TIcon>();
    AddImage(*c, 32, 32, pf15bit);
    // Here the 16-bit image is the only one, and KeepOne saves it from leaving the icon empty.
    RemoveFilteredIconFormats(*c, Only({}, {32}, true));
    EXPECT_EQ(c->Images().Count(), 1);
}

TEST(ResolutionFilter, GeneratesTheAskedFormatsFromTheLargerImage)
{
    TIcon icon;
    TBitmap big(48, 48, pf24bit);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            uint8_t* p = big.ScanLine(y) + 3 * x;
            // Bytes run blue, green, red. One flat colour means that scaling can't change it,
            // whatever the resampling method.
            p[0] = 200, p[1] = 100, p[2] = 50;
        }
    icon.Images().AddBitmapKeepDepth(big, nullptr);
    TResolutionFilter f = Only({16, 32}, {32}, false);
    f.Generate = true;
    AddFilteredIconFormats(icon, f);
    // A set, because the test asks only whether the wanted formats exist, not in what order or
    // beside which others.
    std::set<std::tuple<int, int, int>> got;
    for (const auto& t : Formats(icon))
        got.insert(t);
    EXPECT_TRUE(got.count({16, 16, 32}));
    EXPECT_TRUE(got.count({32, 32, 32}));
    const TIconImage* small = icon.FindExactImage(16, 16, 32);
    ASSERT_NE(small, nullptr);
    TBitmap colour;
    small->Render(nullptr, &colour, 0, nullptr);
    // Four bytes per pixel in the 32-bit result; pixel (8, 8) is near the middle, away from the
    // edges.
    const uint8_t* p = colour.ScanLine(8) + 4 * 8;
    EXPECT_NEAR(p[0], 200, 2); // resampled from the 48 x 48 picture
    EXPECT_NEAR(p[2], 50, 2);
    TIcon untouched;
    AddImage(untouched, 48, 48, pf24bit);
    // With Generate off the same filter adds nothing, although the 16 and 32 pixel images are
    // missing.
    f.Generate = false;
    AddFilteredIconFormats(untouched, f);
    EXPECT_EQ(untouched.Images().Count(), 1);
}

} // namespace
} // namespace glint
