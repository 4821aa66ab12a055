// Drawing colours as texts and back, and the clipboard's colour test.
#include "foundation/clipboard.h"
#include "graphics/bitmapops.h"
#include "iconformats/iconimage.h"
#include "support/GuiApp.h"
#include "support/ClipboardFixture.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace glint {
namespace {

// Replaces one of the image texts for a test, as a language file would.
class ReplacedText {
public:
    // The old text is copied before the body overwrites the original; the reference keeps pointing
    // at the shared text itself.
    ReplacedText(QString& text, const QString& value) : text_(text), old_(text) { text_ = value; }
    // Restoring in the destructor also works when an ASSERT leaves the test early, so later tests
    // see the usual texts.
    ~ReplacedText() { text_ = old_; }

private:
    // A reference, so the replaced text must outlive this object.
    QString& text_;
    QString old_;
};

// Each colour has three texts: one for display, one that is empty unless the colour has a name,
// and a value for settings.
TEST(ColorText, CodesToTexts) {
    struct Case {
        TColor color;
        const char* text;
        const char* ident;
        const char* value;
    };
    // A colour holds red in its lowest byte, web notation puts red first: 0x123456 becomes
    // "#563412". The settings value is the signed decimal number, so clBtnFace, 0x8000000F with
    // the top bit set, comes out as -2147483633.
    const Case cases[] = {
        {clRed, "Red", "Red", "255"},
        {0x123456, "#563412", "", "1193046"},
        {ColorTransparent, "Transparent", "Transparent", "Transparent"},
        {ColorInverted, "Inverted", "Inverted", "Inverted"},
        {clMoneyGreen, "MoneyGreen", "MoneyGreen", "12639424"},
        {clBtnFace, "BtnFace", "BtnFace", "-2147483633"},
        {0x0000A0, "#a00000", "", "160"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColorToText(c.color), QLatin1String(c.text));
        EXPECT_EQ(ColorToIdentText(c.color), QLatin1String(c.ident));
        EXPECT_EQ(ColorValueToText(c.color), QLatin1String(c.value));
        // The two special colours are left out, because their value text is a word and not a
        // number.
        if (c.color != ColorTransparent && c.color != ColorInverted)
            EXPECT_EQ(StringToColor(ColorValueToText(c.color)), c.color); // settings read it back
    }
}

TEST(ColorText, ColorWithAlphaToText) {
    struct Case {
        TColor color;
        int alpha;
        const char* text;
    };
    // Alpha goes in front as two hex digits, 128 giving "80". At 255 it is dropped and the usual
    // text is used, name included. The special colours ignore the alpha.
    const Case cases[] = {
        {clRed, 128, "#80ff0000"},
        {clRed, 255, "Red"},
        {0x123456, 0, "#00563412"},
        {0x7F0000FF, 255, "Red"}, // only the colour's low 24 bits count
        {ColorTransparent, 10, "Transparent"},
        {ColorInverted, 255, "Inverted"},
    };
    for (const Case& c : cases) EXPECT_EQ(ColorAlphaToText(c.color, uint8_t(c.alpha)), QLatin1String(c.text));
}

TEST(ColorText, KeyDigits) {
    // The digits end at the next character that isn't one, so keys may follow each other without a
    // space.
    EXPECT_EQ(GetKeyDigits(QStringLiteral("r=10g=20b=30"), u'g'), QStringLiteral("20"));
    EXPECT_EQ(GetKeyDigits(QStringLiteral("r=12ab"), u'r'), QStringLiteral("12"));
    // The digits must come directly behind the key's own "=". Here "g" follows, and the 5 further
    // on belongs to another key.
    EXPECT_EQ(GetKeyDigits(QStringLiteral("r=g=5"), u'r'), QString());
    // A key without "=" gives nothing, even with digits right behind it.
    EXPECT_EQ(GetKeyDigits(QStringLiteral("r5 g=5"), u'r'), QString());
    EXPECT_EQ(GetKeyDigits(QStringLiteral("r="), u'r'), QString());
}

TEST(ColorText, TextToColorNotations) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t color; // red in byte 0, alpha in byte 3
        bool inverted = false;
    };
    // Index 15 is the button face colour. It is looked up at run time because it depends on the
    // system, and then made opaque.
    const uint32_t btnFace = GetSysColor(15) | 0xFF000000;
    // Lists are separated by spaces, and a comma refuses them. The parts c, m, y and k run to 255;
    // h, s and l are on a scale of 240, so h=80 is a third of the circle, green. Percentages are
    // taken of 255: 50% is 127.5 and rounds to 128 (0x80), 30% is 76.5 and rounds to 76 (0x4C),
    // 10% is 25.5 and rounds to 26 (0x1A).
    const Case cases[] = {
        {"Inverted", true, 0, true},
        {"  TRANSPARENT ", true, 0},
        {"", false, 0},
        {"   ", false, 0},
        // names
        {"red", true, 0xFF0000FF},
        {"clRed", true, 0xFF0000FF},
        {"Money Green", true, 0xFFC0DCC0},
        {"reddish", false, 0},
        {"btnface", true, btnFace}, // a system colour resolved, not its flag under the alpha
        {"clWindow", true, GetSysColor(5) | 0xFF000000},
        // web and numeric forms
        {"#FF8000", true, 0xFF0080FF},
        {"#ff8000 (orange)", true, 0xFF0080FF},
        {"#ff8000 - orange", true, 0xFF0080FF},
        {"#80ff0000", true, 0x800000FF},
        {"#80FF00zz", false, 0},
        {"#gg0000", false, 0},
        {"$0000ff", true, 0xFF0000FF},
        {"255", true, 0xFF0000FF},
        {"0x00ff00", true, 0xFF00FF00},
        {"99999999999", false, 0},
        {"red!", false, 0},
        // lists
        {"R:10 G:20 B:30", true, 0xFF1E140A},
        {"R:10, G:20, B:30", false, 0},
        {"r=10 g=20 b=30 a=40", true, 0x281E140A},
        {"r=10 g=20", false, 0},
        {"r=300 g=0 b=0", false, 0},
        {"r=1 g=256 b=0", false, 0},
        {"r=1 g=2 b=3 a=256", false, 0},
        {"c=0 m=255 y=255 k=0", true, 0xFF0000FF},
        {"C:0 M:0 Y:0 K:255", true, 0xFF000000},
        {"c=0 m=0 y=0", false, 0},
        {"c=256 m=0 y=0 k=0", false, 0},
        {"c=0 m=0 y=0 k=300", false, 0},
        {"h=0 s=240 l=120", true, 0xFF0000FF},
        {"h=80 s=240 l=120", true, 0xFF00FF00},
        {"h=0 s=0 l=240", true, 0xFFFFFFFF},
        {"h=0 s=240", false, 0},
        // opacity percentages: halves to even
        {"50%red", true, 0x800000FF},
        {"30% blue", true, 0x4CFF0000},
        {"10%#000000", true, 0x1A000000},
        {"100%red", true, 0xFF0000FF},
        {"0%lime", true, 0x0000FF00},
        {"150%red", false, 0},
        {"101%red", false, 0},
        {"x5%red", true, 0xFF0000FF},        // not a number: opaque
        {"50%r=1 g=2 b=3 a=4", true, 0x80030201}, // the percentage decides
        {"12345%red", false, 0},              // a "%" further on is no percentage
        {"%50red", false, 0},
        {"50%", false, 0},                    // nothing left after the percentage
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both outputs start with wrong values, so a result that was never written can't pass for
        // the right one.
        uint32_t color = 0xDEADBEEF;
        bool inverted = !c.inverted;
        EXPECT_EQ(TextToColor(QString::fromLatin1(c.text), color, inverted), c.ok);
        // After a refusal the outputs are not looked at; the test makes no promise about them.
        if (!c.ok) continue;
        EXPECT_EQ(color, c.color) << std::hex << color;
        EXPECT_EQ(inverted, c.inverted);
    }
}

// The parser compares with the current texts, ignoring case, and not with built-in words. Under
// replaced texts the English words are therefore unknown and refused.
TEST(ColorText, SpecialNamesFollowTheirReplaceableTexts) {
    const ReplacedText inv(SInverted, QStringLiteral("Umgekehrt"));
    const ReplacedText tr(STransparent, QStringLiteral("Durchsichtig"));
    uint32_t color;
    bool inverted;
    EXPECT_TRUE(TextToColor(QStringLiteral("UMGEKEHRT"), color, inverted));
    EXPECT_TRUE(inverted);
    EXPECT_TRUE(TextToColor(QStringLiteral("durchsichtig"), color, inverted));
    // Transparent is colour 0 with alpha 0, and inverted is reported through the flag alone, which
    // must be off here.
    EXPECT_EQ(color, 0u);
    EXPECT_FALSE(inverted);
    EXPECT_FALSE(TextToColor(QStringLiteral("inverted"), color, inverted));
    EXPECT_FALSE(TextToColor(QStringLiteral("transparent"), color, inverted));
    // The way back uses the same replaced text, so what is shown can also be typed in.
    EXPECT_EQ(ColorToText(ColorInverted), QStringLiteral("Umgekehrt"));
}

TEST(ColorText, RoundTrips) {
    // Two colours with names and two without, each with all 256 alpha values. With alpha 128,
    // 0x123456 is written as "#80563412" and must read back as 0x80123456.
    for (TColor c : {TColor(clRed), TColor(0x123456), TColor(clBlack), TColor(0xFEDCBA)}) {
        for (int alpha = 0; alpha <= 255; ++alpha) {
            uint32_t color = 0;
            bool inverted = true;
            const QString text = ColorAlphaToText(c, uint8_t(alpha));
            // An ASSERT, so a broken notation stops the test at its first text and doesn't repeat
            // the failure for the remaining values.
            ASSERT_TRUE(TextToColor(text, color, inverted)) << text.toStdString();
            EXPECT_EQ(color, (c & 0xFFFFFF) | uint32_t(alpha) << 24) << text.toStdString();
            EXPECT_FALSE(inverted);
        }
    }
    const TColor named[] = {clBlack, clMaroon, clGreen,  clOlive,      clNavy,    clPurple, clTeal,
                            clGray,  clSilver, clRed,    clLime,       clYellow,  clBlue,   clFuchsia,
                            clAqua,  clWhite,  clMoneyGreen, clSkyBlue, clCream,  clMedGray};
    for (TColor c : named) {
        const QString text = ColorToText(c);
        // Hex digits would survive the round trip as well, so a colour missing from the name table
        // would go unnoticed without this check.
        EXPECT_FALSE(text.startsWith(u'#')) << text.toStdString();
        uint32_t color = 0;
        bool inverted;
        ASSERT_TRUE(TextToColor(text, color, inverted)) << text.toStdString();
        EXPECT_EQ(color, c | 0xFF000000) << text.toStdString();
    }
}

class ClipboardColor : public test::ClipboardFixture {
protected:
    // Replaces the clipboard's contents, so a test can call it several times in a row.
    static void Put(const QString& text) { QGuiApplication::clipboard()->setText(text); }
};

// The length is judged on the raw text, before trimming: 23 characters pass and 24 do not. The
// 30-character case would be a valid colour once trimmed and is refused all the same.
TEST_F(ClipboardColor, ShortColourTextsOnly) {
    struct Case {
        const char* text;
        bool colour;
    };
    const Case cases[] = {
        {"  Red \n", true},
        {"r=100 g=200 b=100 a=255", true},   // 23 characters
        {"r=100 g=200 b=100  a=255", false}, // 24
        {"r=1 g=2 b=3                   ", false}, // 30, though it trims to a colour
        {"   ", false},
        {"no colour", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Put(QString::fromLatin1(c.text));
        EXPECT_EQ(ClipboardHasColor(), c.colour);
    }
    // An image without text must answer no as well, after the clipboard held texts before.
    QGuiApplication::clipboard()->setImage(QImage(2, 2, QImage::Format_ARGB32));
    EXPECT_FALSE(ClipboardHasColor());
}

TEST_F(ClipboardColor, FailedTextIsRefusedWithoutParsing) {
    // This text parses as no colour, and the check remembers that it failed.
    Put(QStringLiteral("Foo"));
    EXPECT_FALSE(ClipboardHasColor());
    // Now "foo" would parse, but the remembered failure answers first.
    const ReplacedText tr(STransparent, QStringLiteral("foo"));
    EXPECT_FALSE(ClipboardHasColor());
    // Another failing text follows, so "foo" is no longer the last one refused.
    Put(QStringLiteral("bar"));
    EXPECT_FALSE(ClipboardHasColor());
    // Judged afresh, the text now matches the replaced word; leading space and case make no
    // difference.
    Put(QStringLiteral(" FOO"));
    EXPECT_TRUE(ClipboardHasColor());
}

} // namespace
} // namespace glint
