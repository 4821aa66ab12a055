// The "Add text" question driven through its controls: the two transparency boxes exclude each
// other, semi-transparency only for 32-bit images, the preview's colours, OK and Cancel. The
// window is kept for the run, so the steps run in order in one test.
#include "canvas/addtext_dialog.h"
#include "support/GuiApp.h"
#include "ui_fmAddText.h"

#include <QFontDialog>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

TColor LabelColor(const QLabel* label, QPalette::ColorRole role)
{
    const QColor c = label->palette().color(role);
    return TColor(c.red() | c.green() << 8 | c.blue() << 16);
}

TEST(AddTextDialog, SwitchesPreviewAndResults)
{
    test::EnsureGuiApp();
    QString text = QStringLiteral("unchanged");
    TFont font;
    font.Color = 0x123456;
    bool transparent = true, semi = true;
    // Below 32 bits: semi-transparency off and disabled; Cancel changes nothing.
    EXPECT_FALSE(ExecuteAddText(text, &font, transparent, semi, false, [](QDialog& d) {
        auto& form = static_cast<TAddTextDialog&>(d);
        form.show();
        EXPECT_FALSE(form.ui->cbSemiTrans->isEnabled());
        EXPECT_FALSE(form.ui->cbSemiTrans->isChecked());
        EXPECT_TRUE(form.ui->cbTransparent->isChecked());
        QTest::keyClicks(form.ui->edText1, QStringLiteral("Hello"));
        EXPECT_EQ(form.ui->lbPreview1->text(), QStringLiteral("Hello"));
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(text, QStringLiteral("unchanged"));
    EXPECT_EQ(font.Color, 0x123456u);
    EXPECT_TRUE(transparent);
    EXPECT_FALSE(semi); // taken back as "and allowed"

    // 32 bits: each box unchecks the other; a white font colour shows black text on white while
    // colours may not be chosen, then itself on grey once they may.
    semi = false;
    ASSERT_TRUE(ExecuteAddText(text, &font, transparent, semi, true, [](QDialog& d) {
        auto& form = static_cast<TAddTextDialog&>(d);
        form.show();
        EXPECT_TRUE(form.ui->cbSemiTrans->isEnabled());
        QTest::mouseClick(form.ui->cbSemiTrans, Qt::LeftButton);
        EXPECT_FALSE(form.ui->cbTransparent->isChecked());
        QTest::mouseClick(form.ui->cbTransparent, Qt::LeftButton);
        EXPECT_FALSE(form.ui->cbSemiTrans->isChecked());
        QTest::mouseClick(form.ui->cbSemiTrans, Qt::LeftButton);

        EXPECT_FALSE(form.ui->btColor->isEnabled());
        form.ColorRunner = [](QDialog& chooser) {
            chooser.accept();
            return int(QDialog::Accepted);
        };
        form.FontDialogColor = clWhite;
        form.ApplyFont();
        EXPECT_EQ(LabelColor(form.ui->lbPreview1, QPalette::WindowText), clBlack);
        EXPECT_EQ(LabelColor(form.ui->lbPreview1, QPalette::Window), 0xFFFFFFu);
        QTest::mouseClick(form.ui->cbAllowColorSelect, Qt::LeftButton);
        EXPECT_TRUE(form.ui->btColor->isEnabled());
        EXPECT_EQ(LabelColor(form.ui->lbPreview1, QPalette::WindowText), clWhite);
        EXPECT_EQ(LabelColor(form.ui->lbPreview1, QPalette::Window), 0x808080u);

        // The font dialog applies each font it shows; OK keeps the last.
        form.FontDialogRunner = [](QDialog& dialog) {
            auto& fd = static_cast<QFontDialog&>(dialog);
            fd.setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 20));
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(form.ui->btFont, Qt::LeftButton);
        EXPECT_EQ(form.ui->lbPreview1->font().pointSize(), 20);
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(text, QStringLiteral("Hello"));
    EXPECT_FALSE(transparent);
    EXPECT_TRUE(semi);
    EXPECT_EQ(font.Color, clWhite);
    EXPECT_EQ(font.Size, 20);

    // Colours off again: the font comes back with ColorNone (colour A stays); the text is kept.
    QString again;
    ASSERT_TRUE(ExecuteAddText(again, &font, transparent, semi, true, [](QDialog& d) {
        auto& form = static_cast<TAddTextDialog&>(d);
        form.show();
        QTest::mouseClick(form.ui->cbAllowColorSelect, Qt::LeftButton);
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(again, QStringLiteral("Hello"));
    EXPECT_EQ(font.Color, clNone);
}

} // namespace
} // namespace glint
