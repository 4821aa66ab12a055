/*
 * Runs ExecuteImportImageList over given picture sizes and checks the item size it proposes, the
 * count it shows and what it returns. The last argument is a callback that receives the dialog,
 * works its controls in place of a user and returns a result code. Label texts are copied out
 * inside the callback, while the item size comes back through two reference arguments.
 */
#include "dialogs/importimagelist_dialog.h"
#include "support/GuiApp.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

TEST(ImportImageList, ProposalsCountsAndTheSquareBox)
{
    test::EnsureGuiApp();
    struct Case {
        int w, h;
        TPixelFormat format;
        int itemW, itemH;
        bool square;
        const char* amount;
        const char* format_text;
    };
    // The amount is whole items across times whole items down: 100 x 30 in items of 50 x 15 gives
    // 2 * 2 = 4, and 37 / 4 = 9 gives 9 * 9 = 81 with the remainder dropped. 288 x 48 cut into 16s
    // would give 54 instead of 6.
    const Case cases[] = {
        {256, 32, pf32bit, 32, 32, true, "8", "256x32x32b"}, // a 32-high strip
        {160, 16, pf8bit, 16, 16, true, "10", nullptr},      // multiples of 16
        {72, 24, pf24bit, 24, 24, true, "3", nullptr},       // a 24-high strip
        {288, 48, pf24bit, 48, 48, true, "6", nullptr},      // a 48-high strip (also multiples of 16: order matters)
        {100, 30, pf24bit, 50, 15, false, "4", nullptr},     // largest divisors
        {37, 37, pf4bit, 4, 4, true, "81", nullptr},         // prime sides
        {96, 72, pf24bit, 24, 24, true, "12", nullptr},      // 24s before 32s
    };
    for (const Case& c : cases) {
        int itemW = 0, itemH = 0;
        QString amount, format;
        bool square = false, heightEnabled = true;
        ASSERT_TRUE(ExecuteImportImageList(QString(), c.w, c.h, c.format, itemW, itemH, [&](QDialog& d) {
            auto& f = static_cast<TImportImageListDialog&>(d);
            d.show();
            amount = f.lbAmount->text();
            format = f.lbSS->text();
            square = f.cbSquare->isChecked();
            heightEnabled = f.edHeight->isEnabled();
            QTest::mouseClick(f.btOk, Qt::LeftButton);
            return d.result();
        })) << c.w << "x" << c.h;
        EXPECT_EQ(itemW, c.itemW) << c.w << "x" << c.h;
        EXPECT_EQ(itemH, c.itemH) << c.w << "x" << c.h;
        EXPECT_EQ(square, c.square) << c.w << "x" << c.h;
        // A ticked square box locks the height, which then follows the width.
        EXPECT_EQ(heightEnabled, !c.square) << c.w << "x" << c.h;
        EXPECT_EQ(amount, QString::fromLatin1(c.amount)) << c.w << "x" << c.h;
        if (c.format_text)
            EXPECT_EQ(format, QString::fromLatin1(c.format_text));
    }
}

TEST(ImportImageList, ZeroSideOpensNoWindow)
{
    test::EnsureGuiApp();
    for (const auto& [w, h] : {std::pair{0, 32}, std::pair{32, 0}}) {
        int itemW = -1, itemH = -1;
        bool shown = false;
        // The callback would accept, so a false result cannot come from a cancelled window.
        EXPECT_FALSE(ExecuteImportImageList(QString(), w, h, pf24bit, itemW, itemH, [&](QDialog&) {
            shown = true;
            return int(QDialog::Accepted);
        }));
        EXPECT_FALSE(shown);
        EXPECT_EQ(itemW, -1);
    }
}

TEST(ImportImageList, TypingKeepsSquareAndCountsAndEnterConfirms)
{
    test::EnsureGuiApp();
    for (const auto key : {Qt::Key_Return, Qt::Key_Escape}) {
        int itemW = 0, itemH = 0;
        QStringList amounts;
        const bool ok = ExecuteImportImageList(QStringLiteral("Strip"), 256, 32, pf32bit, itemW, itemH, [&](QDialog& d) {
            auto& f = static_cast<TImportImageListDialog&>(d);
            d.show();
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Strip"));
            f.edWidth->setValue(16);
            EXPECT_EQ(f.edHeight->value(), 16); // square: copied
            amounts << f.lbAmount->text();
            f.cbSquare->setChecked(false);
            EXPECT_TRUE(f.edHeight->isEnabled());
            f.edHeight->setValue(32);
            EXPECT_EQ(f.edWidth->value(), 16);
            amounts << f.lbAmount->text();
            // The keys go to the spin box's inner line edit; selecting its text first makes 64
            // replace the 16 instead of joining it.
            QLineEdit* edit = f.edWidth->findChild<QLineEdit*>();
            edit->selectAll();
            QTest::keyClicks(edit, "64");
            amounts << f.lbAmount->text();
            QTest::keyClick(edit, key);
            return d.result();
        });
        // For the 256 x 32 strip, 16 x 16 items make 16 * 2 = 32, 16 x 32 items 16 * 1 = 16, and
        // 64 x 32 items 4 * 1 = 4.
        EXPECT_EQ(amounts, (QStringList{"32", "16", "4"}));
        EXPECT_EQ(ok, key == Qt::Key_Return);
        if (ok) {
            EXPECT_EQ(itemW, 64);
            EXPECT_EQ(itemH, 32);
        }
    }
}

} // namespace
} // namespace glint
