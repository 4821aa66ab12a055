#include "shell/aimagebutton.h"
#include "support/GuiApp.h"

#include <QMenu>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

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
    const QPoint centre(23 / 2, 22 / 2);
    EXPECT_EQ(QColor(button.Render().pixel(centre)), QColor(0, 0, 255));
    button.SetGlyphColor(0xFFFF0000u); // opaque red covers the glyph
    EXPECT_EQ(QColor(button.Render().pixel(centre)), QColor(255, 0, 0));
    button.SetGlyphColor(0x00FF0000u | 0x00000001u); // alpha 0: the glyph on black
    EXPECT_EQ(QColor(button.Render().pixel(centre)), QColor(0, 0, 255));
    button.SetImageIndex(1); // the list's count: no glyph
    button.SetGlyphColor(0);
    EXPECT_NE(QColor(button.Render().pixel(centre)), QColor(0, 0, 255));
}

} // namespace
} // namespace glint
