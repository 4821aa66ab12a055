/*
 * Runs the file mask editor through a table of small scripts. Each case opens the dialog on the
 * same starting text, performs its steps, and records the list and the edit field before the
 * dialog ends. The text handed back is then compared, which shows both the clean-up of masks and
 * that a cancel leaves the text alone.
 */
#include "dialogs/filetypes_dialog.h"
#include "support/GuiApp.h"

#include "ui_fmEditFileTypes.h"

#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

QStringList Items(const TFileTypesDialog& f)
{
    QStringList out;
    for (int i = 0; i < f.ui->lb->count(); ++i)
        out << f.ui->lb->item(i)->text();
    return out;
}

TEST(FileTypesEditor, EditsTheMaskList)
{
    test::EnsureGuiApp();
    using Step = std::function<void(TFileTypesDialog&)>;
    // Builds a step and does not run it: the dialog arrives only when the case is played.
    const auto type = [](const char* text) {
        return [=](TFileTypesDialog& f) {
            f.ui->edMask->setText(QString::fromLatin1(text));
            QTest::keyClick(f.ui->edMask, Qt::Key_Return); // adds; the dialog stays open
        };
    };
    const auto click = [](const char* button) {
        return [=](TFileTypesDialog& f) { f.findChild<QPushButton*>(QLatin1String(button))->click(); };
    };
    const auto select = [](int row) { return [=](TFileTypesDialog& f) { f.ui->lb->setCurrentRow(row); }; };
    // shown and edit describe the dialog after the last step; ok and result describe what the
    // caller gets.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QStringList shown;
        QString edit;
        bool ok;
        QString result;
    };
    // Capitals and a doubled separator are there on purpose: an accepted dialog gives back
    // "*.ico;*.cur", a cancelled one this very text.
    const QString start = QStringLiteral("*.ICO;;*.cur");
    const Case cases[] = {
        {"unchanged", {}, {"*.ico", "*.cur"}, "*.ico", true, "*.ico;*.cur"},
        {"existing in another case", {type("*.CUR")}, {"*.ico", "*.cur"}, "*.cur", true, "*.ico;*.cur"},
        {"new goes on top as typed", {type("  *.Png ")}, {"*.Png", "*.ico", "*.cur"}, "*.Png", true, "*.Png;*.ico;*.cur"},
        {"empty adds nothing", {type("   ")}, {"*.ico", "*.cur"}, "   ", true, "*.ico;*.cur"},
        {"delete the last", {select(1), click("btDel")}, {"*.ico"}, "*.ico", true, "*.ico"},
        {"delete the first", {click("btDel")}, {"*.cur"}, "*.cur", true, "*.cur"},
        {"default", {click("btDel"), click("ntDef")}, {"*.icl", "*.exe"}, "*.icl", true, "*.icl;*.exe"},
        {"cancel", {click("btDel")}, {"*.cur"}, "*.cur", false, start},
    };
    for (const Case& c : cases) {
        QString text = start;
        QStringList shown;
        QString edit;
        const bool ok = EditFileMasks(text, u';', QStringLiteral("*.ICL;*.EXE"), [&](QDialog& d) {
            auto& f = static_cast<TFileTypesDialog&>(d);
            // Shown for real, because the check after the steps uses visibility to notice a Return
            // key that closed the dialog.
            d.show();
            for (const Step& s : c.steps)
                s(f);
            // Read inside the runner, since the dialog is only guaranteed to exist during this
            // call.
            shown = Items(f);
            edit = f.ui->edMask->text();
            if (d.result() == QDialog::Accepted || !d.isVisible())
                ADD_FAILURE() << c.name << ": closed by a step";
            return c.ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(edit, c.edit) << c.name;
        EXPECT_EQ(text, c.result) << c.name;
    }
}

} // namespace
} // namespace glint
