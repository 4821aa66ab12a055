/*
 * Clicks TImageButton with simulated mouse events and reads back pixels of its Render() to pin
 * down behaviour and look. A button takes its glyph from the list given to SetImages or, depending
 * on its state, from the global pointers DisabledImageList and HotImageList. Tests that aim those
 * globals at lists on their own stack must set them back to null before the lists die. A glyph
 * list is declared ahead of the buttons that point to it, so it outlives them.
 */
#include "appbase/imagebutton.h"
#include "support/Golden.h"
#include "support/GuiApp.h"

#include <QMenu>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glint {
namespace {

TEST(ImageButtonWidget, AClickFiresOnClickAndThenTheMenu)
{
    test::EnsureGuiApp();
    QWidget parent;
    auto* button = new TImageButton(&parent);
    QMenu menu;
    menu.addAction(QStringLiteral("item"));
    button->SetDropDownMenu(&menu);
    std::vector<const char*> order;
    button->OnClick = [&] { order.push_back("click"); };
    button->OnDropDown = [&] { order.push_back("menu"); };
    parent.show();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(order, (std::vector<const char*>{"click", "menu"}));
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

TEST(ImageButtonWidget, GroupButtonsOfOneParentReleaseEachOther)
{
    test::EnsureGuiApp();
    QWidget parent;
    auto* a = new TImageButton(&parent);
    auto* b = new TImageButton(&parent);
    b->move(30, 0);
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    parent.show();
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(a->IsDown());
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(b->IsDown());
    // Nothing was called on a: sharing index 1 under one parent lets the press of b release it.
    EXPECT_FALSE(a->IsDown());
}

TEST(ImageButtonWidget, GlyphTintAndMissingIndex)
{
    test::EnsureGuiApp();
    TGlyphList list;
    list.Width = list.Height = 8;
    QImage cell(8, 8, QImage::Format_ARGB32);
    cell.fill(qRgba(0, 0, 255, 255));
    list.Cells = {cell};
    TImageButton button;
    button.resize(23, 22);
    button.SetImages(&list);
    button.SetImageIndex(0);
    // Integer halves give (11, 11). An 8 x 8 glyph centred in 23 x 22 spans 7 to 14 both ways, so
    // this pixel belongs to the glyph, not to the button's face.
    const QPoint centre(23 / 2, 22 / 2);
    EXPECT_EQ(QColor(button.Render().pixel(centre)), QColor(0, 0, 255));
    button.SetGlyphColor(0xFFFF0000u); // opaque red covers the glyph
    EXPECT_EQ(QColor(button.Render().pixel(centre)), QColor(255, 0, 0));
    // The colour bits are set but the opacity byte is zero, so a non-zero tint value still must
    // not hide the blue.
    button.SetGlyphColor(0x00FF0000u | 0x00000001u); // alpha 0: the glyph on black
    EXPECT_EQ(QColor(button.Render().pixel(centre)), QColor(0, 0, 255));
    button.SetImageIndex(1); // the list's count: no glyph
    button.SetGlyphColor(0);
    EXPECT_NE(QColor(button.Render().pixel(centre)), QColor(0, 0, 255));
}

// A palette entry sits in a sunken well: a shadow line above and left with the highlight taking
// the far corners, a dark-shadow line inside it, the swatch untouched within; none while hot.
TEST(ImageButtonWidget, PaletteEntryWell)
{
    test::EnsureGuiApp();
    TImageButton button;
    button.resize(23, 22);
    button.SetDrawStyle(ibdsColored | ibdsPalEntry);
    button.Color = 0x0000FF; // red
    const QPalette& pal = button.palette();
    // Compared as 8-bit values: the palette keeps wider channels than a pixel holds.
    const QRgb shadow = pal.color(QPalette::Dark).rgb(), light = pal.color(QPalette::Light).rgb();
    const QRgb dark = pal.color(QPalette::Shadow).rgb(), red = qRgb(255, 0, 0);
    // The two rings can be told apart only if the palette gives them different colours; otherwise
    // the pixel table could not show which line is where.
    ASSERT_NE(shadow, dark);
    struct Pixel {
        int x, y;
        QRgb expected;
    };
    // In a 23 x 22 button the last column is 22 and the last row 21. The outer shadow stops one
    // pixel short, at (21, 0) and (0, 20), since (22, 0) and (0, 21) belong to the highlight; the
    // dark line starts at (1, 1) and the swatch at (2, 2).
    const Pixel pixels[] = {
        {0, 0, shadow},  {21, 0, shadow}, {0, 20, shadow}, {10, 0, shadow}, {0, 10, shadow},
        {22, 0, light},  {0, 21, light},  {22, 10, light}, {10, 21, light}, {22, 21, light},
        {1, 1, dark},    {21, 1, dark},   {1, 20, dark},   {10, 1, dark},   {1, 10, dark},
        {2, 2, red},     {20, 19, red},   {11, 11, red},
    };
    const QImage well = button.Render();
    for (const Pixel& px : pixels)
        EXPECT_EQ(well.pixel(px.x, px.y) | 0xFF000000u, px.expected) << px.x << "," << px.y;
    button.Model.Hot = true;
    const QImage hot = button.Render();
    EXPECT_NE(hot.pixel(10, 1) | 0xFF000000u, dark);
    EXPECT_NE(hot.pixel(10, 0) | 0xFF000000u, shadow);
}

} // namespace
} // namespace glint

#include "support/Oracle.h"

#include <QDir>
#include <QFile>

namespace glint {
namespace {

// One glyph: a blue square with a white cross on a transparent ground.
TGlyphList GoldenGlyphs()
{
    TGlyphList list;
    list.Width = list.Height = 16;
    QImage cell(16, 16, QImage::Format_ARGB32);
    cell.fill(0);
    // Running from 2 to 13 keeps a two-pixel transparent border. The cross is the two diagonals:
    // (2, 2) has x == y, (13, 2) has x == 15 - y, while (5, 3) meets neither and stays blue.
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x)
            cell.setPixel(x, y, (x == y || x == 15 - y) ? qRgb(255, 255, 255) : qRgb(40, 90, 220));
    list.Cells = {cell};
    return list;
}

// Renders of a button in each state, compared with pinned images (checked once by eye).
TEST(ImageButtonWidget, StatesMatchTheirGoldenImages)
{
    test::EnsureGuiApp();
    TGlyphList glyphs = GoldenGlyphs();
    TGlyphList grey;
    grey.Width = grey.Height = 16;
    grey.Cells = {TGlyphList::DisabledLook(glyphs.Cells[0])};
    DisabledImageList = &grey;
    QMenu menu;
    struct Case {
        const char* name;
        std::function<void(TImageButton&)> set;
    };
    const Case cases[] = {
        {"up", [](TImageButton&) {}},
        {"hot", [](TImageButton& b) { b.Model.Hot = true; }},
        {"down", [](TImageButton& b) { b.Model.State = TibState::Down; }},
        {"exclusive", [](TImageButton& b) {
             b.SetGroupIndex(1);
             b.SetDown(true);
         }},
        {"disabled", [](TImageButton& b) { b.setEnabled(false); }},
        {"dropdown", [&](TImageButton& b) { b.SetDropDownMenu(&menu); }},
        {"colored", [](TImageButton& b) {
             b.SetDrawStyle(ibdsColored);
             // The lowest byte is red: 0x00C0FF means red 255, green 192, blue 0.
             b.Color = 0x00C0FF;
             b.SetImageIndex(-1);
         }},
    };
    const QString folder = QStringLiteral(GLINT_TEST_DATA "/imagebutton");
    for (const Case& c : cases) {
        TImageButton button;
        button.resize(23, 22);
        button.SetImages(&glyphs);
        button.SetImageIndex(0);
        // The case runs after the common setup so that it can override it, as the colored one does
        // by replacing image index 0 with -1.
        c.set(button);
        test::ExpectGolden(button.Render(), folder, QLatin1String(c.name));
    }
    DisabledImageList = nullptr;
}

TEST(ImageButtonWidget, DisabledListOnlyWithTheSameGlyphWidth)
{
    test::EnsureGuiApp();
    TGlyphList glyphs = GoldenGlyphs();
    TGlyphList wide;
    wide.Width = wide.Height = 18;
    QImage red(18, 18, QImage::Format_ARGB32);
    red.fill(qRgb(255, 0, 0));
    wide.Cells = {red};
    TGlyphList same;
    same.Width = same.Height = 16;
    QImage green(16, 16, QImage::Format_ARGB32);
    green.fill(qRgb(0, 255, 0));
    same.Cells = {green};
    TImageButton button;
    button.resize(23, 22);
    button.SetImages(&glyphs);
    button.SetImageIndex(0);
    button.setEnabled(false);
    // This is (7, 8). With a 16 x 16 glyph centred from (3, 3) it hits cell pixel (4, 5), which is
    // blue and off both diagonals of the white cross; a centred 18 x 18 cell would cover it too.
    const QPoint inside(23 / 2 - 4, 22 / 2 - 3);
    DisabledImageList = &wide;
    const QColor withWide = QColor(button.Render().pixel(inside));
    DisabledImageList = &same;
    const QColor withSame = QColor(button.Render().pixel(inside));
    DisabledImageList = nullptr;
    EXPECT_NE(withWide, QColor(255, 0, 0)); // the list's own grey look instead
    EXPECT_EQ(withSame, QColor(0, 255, 0));
}

// A window that lets go of its glyph strip makes first the cells its buttons show: the cell made
// is the one the button's paint then draws, from its own, the grey or the hot list by its state.
TEST(ImageButtonWidget, TheGlyphShownIsMadeFromTheListThePaintDraws)
{
    test::EnsureGuiApp();
    struct TLists {
        // The destructor body runs before the members are destroyed, so the globals are cleared
        // while the lists still exist, even when the test is left early.
        ~TLists()
        {
            DisabledImageList = nullptr;
            HotImageList = nullptr;
        }
        TGlyphList own, grey, hot;
    } lists;
    std::vector<std::string> made;
    const auto deferred = [&made](TGlyphList& list, const char* name, QRgb colour) {
        list.Width = list.Height = 16;
        // Logs the list's name and the index, so cell 1 of own appears as own1. The log is
        // captured by reference, while name and colour are copied because deferred has returned by
        // the time this runs.
        list.MakeCell = [&made, name, colour](int index) {
            made.push_back(std::string(name) + std::to_string(index));
            QImage cell(16, 16, QImage::Format_ARGB32);
            cell.fill(colour);
            return cell;
        };
    };
    deferred(lists.own, "own", qRgb(0, 0, 255));
    deferred(lists.grey, "grey", qRgb(0, 255, 0));
    deferred(lists.hot, "hot", qRgb(255, 0, 0));
    DisabledImageList = &lists.grey;
    HotImageList = &lists.hot;
    const struct {
        const char* name;
        std::function<void(TImageButton&)> set;
        const char* cell;
    } cases[] = {
        {"up", [](TImageButton&) {}, "own1"},
        {"disabled", [](TImageButton& b) { b.setEnabled(false); }, "grey1"},
        {"exclusive", [](TImageButton& b) {
             // A button held down draws from the hot list although Model.Hot is not set here.
             b.SetGroupIndex(1);
             b.SetDown(true);
         }, "hot1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two null images per list make index 1 valid but not yet made, and undo what the previous
        // case produced.
        for (TGlyphList* list : {&lists.own, &lists.grey, &lists.hot})
            list->Cells = QList<QImage>(2);
        made.clear();
        TImageButton button;
        button.resize(23, 22);
        button.SetImages(&lists.own);
        button.SetImageIndex(1);
        c.set(button);
        button.MakeShownGlyph();
        // Comparing the whole log also catches an extra cell or one from the wrong list; the same
        // log after Render shows that the paint found its cell ready.
        EXPECT_EQ(made, std::vector<std::string>{c.cell});
        button.Render();
        EXPECT_EQ(made, std::vector<std::string>{c.cell}) << "the paint made another cell";
    }
}

} // namespace
} // namespace glint
