/*
 * Checks the text that a colour gets in the numbered formats, with and without opacity, and then
 * two cases in which the colour doesn't decide the text.
 */
#include "appbase/model/iconapputils.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

TEST(ColorText, TenFormatsWithTheOpacityPrefix)
{
    struct Case {
        uint32_t color;
        int format;
        const char* text;
    };
    // The colours are written alpha, blue, green, red, so 0xFF123456 reads #563412. An alpha of
    // 0x80 is 128 of 255, shown as 50%. Hue runs to 240 and not to 360, so green's 120 degrees
    // become 80.
    const Case cases[] = {
        {0xFF0000FFu, 0, "Red"},
        {0xFF0000FFu, 1, "#FF0000-Red"},
        {0xFF0000FFu, 2, "#FF0000"},
        {0xFF0000FFu, 3, "#FFFF0000"},
        {0xFF0000FFu, 4, "#0000FF"},
        {0xFF0000FFu, 6, "R:255 G:0 B:0"},
        {0xFF0000FFu, 7, "R:255 G:0 B:0 A:255"},
        {0xFF123456u, 1, "#563412"},
        {0xFFEFCDABu, 1, "#ABCDEF"}, // an unnamed colour gets no second copy of its hex text
        {0xFF123456u, 2, "#563412"},
        {0x80123456u, 2, "50% #563412"},
        {0x80123456u, 3, "#80563412"},  // no prefix: the alpha is in the text
        {0x80123456u, 7, "R:86 G:52 B:18 A:128"},
        {0x00FFFFFFu, 2, "0% #FFFFFF"}, // alpha 0 with a colour is not transparent
        {0x00000000u, 2, "Transparent"},
        {0xFFFFFFFFu, 8, "C:0 M:0 Y:0 K:0"},
        {0xFF00FF00u, 9, "H:80 S:240 L:120"},
    };
    for (const Case& c : cases) {
        QString text = QStringLiteral("unchanged");
        ColorToDisplayText(c.color, false, c.format, text);
        EXPECT_EQ(text, QLatin1String(c.text)) << std::hex << c.color << " format " << std::dec << c.format;
    }
    // Format 10 lies past the last one and leaves the text as it was; the inverted flag replaces
    // the colour's text altogether.
    QString text = QStringLiteral("kept");
    ColorToDisplayText(0xFF0000FFu, false, 10, text);
    EXPECT_EQ(text, QStringLiteral("kept"));
    ColorToDisplayText(0xFF0000FFu, true, 2, text);
    EXPECT_EQ(text, QStringLiteral("Inverted"));
}

} // namespace
} // namespace glint
