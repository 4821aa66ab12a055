/*
 * Checks four small input pieces: the cursor hot spot dialog, the list selection dialog, the radio
 * group and the paste format dialog. Each dialog function passes its window to a callback that
 * types, clicks and returns a dialog result, after which the test compares the return value and
 * the reference arguments. The list test also catches warnings through the program-wide exception
 * handler, and the paste test follows the settings file from one row to the next.
 */
#include "platform/inifile.h"
#include "appbase/appexception.h"
#include "appbase/radiogroup.h"
#include "appbase/model/settings.h"
#include "dialogs/choice_dialogs.h"
#include "support/GuiApp.h"
#include "support/TempHome.h"

#include "ui_fmListBoxSelect.h"
#include "ui_fmSelPaste.h"
#include "ui_fmSetCursorHotSpot.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

// A hot spot is one 32-bit number with x in the low 16 bits and y in the high 16: x 5 and y 7 give
// 0x00070005.
TEST(HotSpotDialog, PacksXLowAndYHigh)
{
    test::EnsureGuiApp();
    struct Case {
        uint32_t in;
        int shownX, shownY;
        const char* x; // typed into edX, then Enter
        // nullptr leaves edY at the value the dialog opened with.
        const char* y;
        bool ok;
        uint32_t out;
    };
    const Case cases[] = {
        {0, 0, 0, "5", "7", true, 0x00070005},
        {MakeHotSpot(3, 9), 3, 9, "", nullptr, true, MakeHotSpot(0, 9)}, // an empty box reads as 0
        {MakeHotSpot(3, 9), 3, 9, "200", "8", false, MakeHotSpot(3, 9)},
    };
    for (const Case& c : cases) {
        uint32_t hotSpot = c.in;
        int shownX = -1, shownY = -1;
        const bool ok = AskCursorHotSpot(hotSpot, [&](QDialog& d) {
            auto& f = static_cast<THotSpotDialog&>(d);
            // QDialog passes Enter to its default button only while that button is visible, so the
            // dialog has to be shown first.
            d.show();
            shownX = f.ui->edX->value();
            shownY = f.ui->edY->value();
            if (c.y)
                f.ui->edY->setValue(QString::fromLatin1(c.y).toInt());
            // Typing goes to the line edit inside the spin box, because setValue could not produce
            // an empty box.
            QLineEdit* edit = f.ui->edX->findChild<QLineEdit*>();
            edit->selectAll();
            edit->del();
            QTest::keyClicks(edit, QString::fromLatin1(c.x));
            if (!c.ok)
                return int(QDialog::Rejected);
            QTest::keyClick(edit, Qt::Key_Return);
            // Nothing is forced here: the result is Accepted only if Enter really closed the
            // dialog with OK.
            return d.result();
        });
        EXPECT_EQ(ok, c.ok) << c.x;
        EXPECT_EQ(shownX, c.shownX) << c.x;
        EXPECT_EQ(shownY, c.shownY) << c.x;
        EXPECT_EQ(hotSpot, c.out) << c.x;
    }
    // -2 is stored in 16 bits as 0xFFFE; read back without its sign it would be 65534.
    EXPECT_EQ(HotSpotX(MakeHotSpot(-2, 7)), -2); // halves are signed
    EXPECT_EQ(HotSpotY(MakeHotSpot(5, -3)), -3);
}

TEST(ListDialog, SelectFromListCases)
{
    test::EnsureGuiApp();
    QStringList errors;
    // The handler holds a reference to the local errors list, so it must be removed before this
    // test returns.
    SetExceptionHandler([&](const QString& m) { errors << m; });
    struct Case {
        const char* name;
        QStringList lines;
        int preselected;
        // "none-ok" has no branch of its own and ends in the same OK click as "ok"; the
        // preselection of -1 makes the difference.
        const char* action; // "ok", "cancel", "none-ok", "dblclick"
        int result;
        bool warned;
    };
    const QStringList two{QStringLiteral("alpha"), QStringLiteral("beta")};
    // OK without a selection warns and keeps the dialog open if there are items, but an empty list
    // closes quietly with -1.
    const Case cases[] = {
        {"ok", two, 1, "ok", 1, false},
        {"cancel", two, 1, "cancel", -1, false},
        {"nothing selected", two, -1, "none-ok", -1, true},
        {"empty list", {}, 0, "ok", -1, false},
        {"double click", two, 0, "dblclick", 1, false},
    };
    for (const Case& c : cases) {
        errors.clear();
        bool stayedOpen = false;
        int labelHeight = 0;
        QString caption;
        const int result = SelectFromList(QString(), QString(), c.lines, c.preselected, [&](QDialog& d) {
            auto& f = static_cast<TListSelectDialog&>(d);
            d.show();
            labelHeight = f.ui->lbText->height();
            caption = d.windowTitle();
            const QLatin1String action(c.action);
            if (action == QLatin1String("cancel"))
                return int(QDialog::Rejected);
            if (action == QLatin1String("dblclick")) {
                // Row 0 is preselected, so a result of 1 proves that the double-clicked row
                // counts. Emitting the signal does not move the selection, hence setCurrentItem
                // first.
                QListWidgetItem* item = f.ui->ListBox->item(1);
                f.ui->ListBox->setCurrentItem(item);
                Q_EMIT f.ui->ListBox->itemDoubleClicked(item);
                return d.result();
            }
            f.ui->btOk->click();
            stayedOpen = d.isVisible();
            // A dialog that refused OK still needs an answer, so the callback cancels it and
            // SelectFromList gives -1.
            return stayedOpen ? int(QDialog::Rejected) : d.result();
        });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(!errors.isEmpty(), c.warned) << c.name;
        if (c.warned) {
            EXPECT_TRUE(stayedOpen) << c.name;
            EXPECT_EQ(errors.value(0), QStringLiteral("List item not selected"));
        }
        EXPECT_EQ(labelHeight, 12) << c.name; // an empty prompt shrinks the label
        EXPECT_EQ(caption, QStringLiteral("Select from list")) << c.name;
    }
    SetExceptionHandler({});
    QString caption;
    SelectFromList(QStringLiteral("Window selection"), QStringLiteral("Pick"), {QStringLiteral("a")}, 0, [&](QDialog& d) {
        caption = d.windowTitle();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(caption, QStringLiteral("Window selection"));
}

TEST(RadioGroup, ItemIndexClampsToTheLastItem)
{
    test::EnsureGuiApp();
    TRadioGroup group;
    group.AddItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(group.ItemIndex(), -1);
    // One group serves all pairs in turn: 7 is past the three items and selects index 2, and -1
    // comes after 0 to show that it clears an existing selection.
    const int cases[][2] = {{1, 1}, {7, 2}, {0, 0}, {-1, -1}, {2, 2}};
    for (const auto& c : cases) {
        group.SetItemIndex(c[0]);
        EXPECT_EQ(group.ItemIndex(), c[1]) << c[0];
    }
    EXPECT_EQ(group.Items(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

// The rows depend on their order, since each one's preselection is what the row before left in the
// settings file. Item 0 is the metafile and item 1 the bitmap, and the stored text is the item's
// index.
TEST(PasteChoice, RemembersTheLastChoiceInTheSettingsFile)
{
    test::EnsureGuiApp();
    test::TempHome home;
    ResetConfigFileName();
    struct Case {
        const char* name;
        int choose;  // item to select, -1 keeps the preselection
        bool tick;
        bool ok;
        int preselected;
        bool asMetafile;
        // Starts at 5. OK without the tick leaves it, OK with the tick sets 1 for metafile or 2
        // for bitmap, and Cancel sets 0 even when the box is ticked.
        int remembered;
        const char* stored;
    };
    const Case cases[] = {
        {"first use, bitmap", 1, false, true, 0, false, 5, "1"},
        {"bitmap again, ticked", -1, true, true, 1, false, 2, "1"},
        {"metafile ticked", 0, true, true, 1, true, 1, "0"},
        {"cancel", 1, true, false, 0, true, 0, "0"},
    };
    for (const Case& c : cases) {
        bool asMetafile = true;
        int remembered = 5;
        // -1 is a real ItemIndex, meaning nothing selected, so -2 marks a callback that never ran.
        int preselected = -2;
        const bool ok = AskPasteFormat(asMetafile, remembered, [&](QDialog& d) {
            auto& f = static_cast<TPasteChoiceDialog&>(d);
            preselected = f.ui->rg->ItemIndex();
            if (c.choose >= 0)
                f.ui->rg->SetItemIndex(c.choose);
            f.ui->cbFuture->setChecked(c.tick);
            if (!c.ok)
                return int(QDialog::Rejected);
            f.ui->btOk->click();
            return d.result();
        });
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(preselected, c.preselected) << c.name;
        EXPECT_EQ(asMetafile, c.asMetafile) << c.name;
        EXPECT_EQ(remembered, c.remembered) << c.name;
        // Opened anew for each row, so the value comes from the file as the dialog left it; a
        // missing entry falls back to a null string and fails the comparison.
        const TIniFile ini(GetConfigFileName());
        EXPECT_EQ(ini.ReadString(QStringLiteral("Last"), QStringLiteral("PasteAsBMP"), QString()), QLatin1String(c.stored))
            << c.name;
    }
    ResetConfigFileName();
}

} // namespace
} // namespace glint
