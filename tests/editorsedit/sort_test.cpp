// The image orders of the sort commands on the cases a user meets.
#include "editors/model/iconeditor_sort.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

// "WxHxB" per image, for readable expectations; B is both bit count and depth here.
std::vector<TSortKey> Keys(std::initializer_list<std::array<int, 3>> list)
{
    // The third number goes into both the bit count and the depth, so these tests can't tell which
    // of the two a sort reads.
    std::vector<TSortKey> keys;
    for (const auto& k : list)
        keys.push_back({k[0], k[1], k[2], k[2]});
    return keys;
}

// Writes the images in the order given. Each entry of the order is an index into the keys and must
// be valid, as it isn't checked here.
std::string Shapes(const std::vector<TSortKey>& keys, const std::vector<int>& order)
{
    std::string text;
    for (const int i : order) {
        const TSortKey& k = keys[size_t(i)];
        if (!text.empty())
            text += ' ';
        text += std::to_string(k.Width);
        text += 'x';
        text += std::to_string(k.Height);
        text += 'x';
        text += std::to_string(k.BitCount);
    }
    return text;
}

// By size, the smaller side comes first and equal sides go by depth, so 32x32x1 precedes 32x32x4.
// By depth, the bit count decides first, which moves 16x16x32 to the end. ReversedOrder needs only
// the number of images.
TEST(ImageSort, BySizeAndByDepth)
{
    const auto keys = Keys({{16, 16, 32}, {48, 48, 8}, {32, 32, 4}, {32, 32, 1}});
    EXPECT_EQ(Shapes(keys, OrderBySize(keys)), "16x16x32 32x32x1 32x32x4 48x48x8");
    EXPECT_EQ(Shapes(keys, OrderByDepth(keys)), "32x32x1 32x32x4 48x48x8 16x16x32");
    EXPECT_EQ(ReversedOrder(3), (std::vector<int>{2, 1, 0}));
}

// The order follows a fixed table of depths 4, 8 and 32, each from the largest side down, and
// images outside the table go to the end. Here 32x32x32 is found, so the message lists the other
// eight required formats, and 256x256x32 causes the sentence about non-standard ones.
TEST(ImageSort, WindowsXPOrderAndItsMessage)
{
    QString message;
    const auto keys = Keys({{256, 256, 32}, {32, 32, 32}});
    EXPECT_EQ(Shapes(keys, OrderForXP(keys, false, message)), "32x32x32 256x256x32");
    EXPECT_EQ(message, "Not found: 48x48x4bpp, 32x32x4bpp, 16x16x4bpp, 48x48x8bpp, 32x32x8bpp, 16x16x8bpp, "
                       "48x48x32bpp, 16x16x32bpp formats.\nNon-standard formats exists.");

    // A full set in mixed order: table order, no message; 24 px rows are placed but never missed.
    const auto full = Keys({{16, 16, 32}, {48, 48, 4}, {32, 32, 8}, {24, 24, 8}, {32, 32, 4}, {16, 16, 4},
                            {48, 48, 8}, {16, 16, 8}, {48, 48, 32}, {32, 32, 32}});
    // The same message variable still holds the earlier text, so the function has to clear it when
    // there is nothing to report.
    EXPECT_EQ(Shapes(full, OrderForXP(full, false, message)),
              "48x48x4 32x32x4 16x16x4 48x48x8 32x32x8 24x24x8 16x16x8 48x48x32 32x32x32 16x16x32");
    EXPECT_EQ(message, "");

    // The cursor window has no 24 px rows: such an image is non-standard there.
    const auto cursor = Keys({{24, 24, 8}, {48, 48, 4}, {32, 32, 4}, {16, 16, 4}, {48, 48, 8}, {32, 32, 8},
                              {16, 16, 8}, {48, 48, 32}, {32, 32, 32}, {16, 16, 32}});
    // The flag selects the cursor rules. All nine required formats are present, so only the second
    // sentence of the message remains, and 24x24x8 moves behind the table.
    EXPECT_EQ(Shapes(cursor, OrderForXP(cursor, true, message)),
              "48x48x4 32x32x4 16x16x4 48x48x8 32x32x8 16x16x8 48x48x32 32x32x32 16x16x32 24x24x8");
    EXPECT_EQ(message, "Non-standard formats exists.");
}

// The groups are 4, 8 and 32 bits, each sorted from the largest side down. What doesn't fit a
// group follows in its original order, as 48x48x24 before 32x32x1 shows. The flag reports whether
// the order really differs from the input, so a list that is already sorted gives false.
TEST(ImageSort, WindowsVistaOrder)
{
    struct Case {
        const char* what;
        std::vector<TSortKey> keys;
        const char* expected;
        bool changed;
    };
    const Case cases[] = {
        {"depth groups, each from its largest side",
         Keys({{16, 16, 32}, {48, 48, 4}, {256, 256, 32}, {32, 32, 8}, {48, 48, 32}}),
         "48x48x4 32x32x8 256x256x32 48x48x32 16x16x32", true},
        {"a second copy of a size goes after the groups", Keys({{32, 32, 32}, {16, 16, 32}, {32, 32, 32}}),
         "32x32x32 16x16x32 32x32x32", false},
        {"a side of 512 takes part, 768 does not", Keys({{16, 16, 32}, {768, 768, 32}, {512, 512, 32}}),
         "512x512x32 16x16x32 768x768x32", true},
        {"one format throughout: left alone", Keys({{32, 32, 8}, {32, 32, 8}}), "32x32x8 32x32x8", false},
        {"none as high as the first is wide: left alone", Keys({{32, 16, 8}, {48, 48, 32}}), "32x16x8 48x48x32", false},
        {"1- and 24-bit images after the groups", Keys({{48, 48, 24}, {32, 32, 1}, {16, 16, 4}}),
         "16x16x4 48x48x24 32x32x1", true},
    };
    for (const Case& c : cases) {
        // Starts with the opposite of the expected value, so a call that never sets the flag
        // fails.
        bool changed = !c.changed;
        EXPECT_EQ(Shapes(c.keys, OrderForVista(c.keys, changed)), c.expected) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
    }
}

} // namespace
} // namespace glint
