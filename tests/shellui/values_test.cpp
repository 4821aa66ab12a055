/*
 * Runs the value and size dialogs without a user. Each Ask function is given a runner, a callback
 * that receives the built dialog, works its widgets and returns the result code. An accepted
 * result writes the dialog's values back into the caller's variables, a rejected one leaves them
 * untouched. The GUI application has to exist first, since Qt cannot create widgets without it.
 */
#include "dialogs/value_dialogs.h"
#include "support/GuiApp.h"

#include "ui_fmCustomSize.h"
#include "ui_fmSelTrack.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

TEST(ValueDialogs, TrackValueOpensWithinItsLimits)
{
    test::EnsureGuiApp();
    int value = 300;
    // Both start at -1, outside the range 0 to 255, so a runner that was not called would show.
    int seenSlider = -1, seenBox = -1;
    QString label;
    ASSERT_TRUE(AskTrackValue(QStringLiteral("Opacity"), QString(), 0, 255, value, [&](QDialog& d) {
        auto& form = static_cast<TValueDialog&>(d);
        seenSlider = form.ui->trValue->value();
        seenBox = form.ui->edValue->value();
        label = form.ui->lbValue->text();
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(seenSlider, 255);
    EXPECT_EQ(seenBox, 255);
    EXPECT_EQ(value, 255);
    EXPECT_EQ(label, QStringLiteral("Opacity")); // an empty label shows the caption
}

TEST(ValueDialogs, TrackBarAndNumberBoxFollowEachOther)
{
    test::EnsureGuiApp();
    int value = 10;
    ASSERT_TRUE(AskTrackValue(QStringLiteral("Value"), QStringLiteral("Alpha"), 0, 100, value, [](QDialog& d) {
        auto& form = static_cast<TValueDialog&>(d);
        form.ui->edValue->setValue(40);
        EXPECT_EQ(form.ui->trValue->value(), 40);
        form.ui->trValue->setValue(60);
        EXPECT_EQ(form.ui->edValue->value(), 60);
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(value, 60);
    // The slider is moved to 90 before the rejection, so 33 surviving shows that moving it does
    // not write through.
    int kept = 33;
    EXPECT_FALSE(AskTrackValue(QStringLiteral("Value"), QString(), 0, 100, kept, [](QDialog& d) {
        static_cast<TValueDialog&>(d).ui->trValue->setValue(90);
        return int(QDialog::Rejected);
    }));
    EXPECT_EQ(kept, 33);
}

// Types into a size box and presses a key there; the dialog's own result comes back.
TDialogRunner TypeInto(const char* box, const QString& text, Qt::Key key)
{
    return [=](QDialog& d) {
        d.show();
        auto* edit = d.findChild<QSpinBox*>(QLatin1String(box))->findChild<QLineEdit*>();
        // Empties the box first, or the typed digits would join the old 16. With no text to type,
        // the key then meets an empty box.
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, key);
        return d.result();
    };
}

TEST(ValueDialogs, SizeBoxesTakeEnterAsOkAndEscAsCancel)
{
    test::EnsureGuiApp();
    struct Case {
        bool grid;
        const char* box;
        QString typed;
        Qt::Key key;
        bool ok;
        int width, height;
    };
    // Each case starts from 16 by 16. The same typed 0 tells the two dialogs apart: the grid size
    // accepts it, while the custom size raises it to its minimum of 1.
    const Case cases[] = {
        {false, "edW", QStringLiteral("48"), Qt::Key_Return, true, 48, 16},
        {false, "edH", QString(), Qt::Key_Enter, true, 16, 1},  // no number: the minimum
        {true, "edW", QStringLiteral("0"), Qt::Key_Return, true, 0, 16},
        {false, "edW", QStringLiteral("0"), Qt::Key_Return, true, 1, 16},
        {false, "edW", QStringLiteral("99"), Qt::Key_Escape, false, 16, 16},
    };
    for (const Case& c : cases) {
        int w = 16, h = 16;
        const TDialogRunner runner = TypeInto(c.box, c.typed, c.key);
        const bool ok = c.grid ? AskCustomGridSize(w, h, runner) : AskCustomSize(w, h, runner);
        EXPECT_EQ(ok, c.ok) << c.box << " " << c.typed.toStdString();
        EXPECT_EQ(w, c.width) << c.box << " " << c.typed.toStdString();
        EXPECT_EQ(h, c.height) << c.box << " " << c.typed.toStdString();
    }
    int w = 5, h = 6;
    QString caption;
    AskCustomGridSize(w, h, [&](QDialog& d) {
        caption = d.windowTitle();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(caption, QStringLiteral("Select Custom Grid Size"));
}

} // namespace
} // namespace glint
