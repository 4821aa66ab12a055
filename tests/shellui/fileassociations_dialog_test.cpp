/*
 * Drives the file associations dialog against a temporary home, from one bound type to all bound
 * and then to none. Each round opens the dialog through a runner that presses its buttons, and
 * afterwards the bindings are read back from outside the dialog. The rounds build on each other,
 * so their order matters.
 */
#include "appbase/model/desktopbinding.h"
#include "dialogs/fileassociations_dialog.h"
#include "support/GuiApp.h"
#include "support/TempHome.h"

#include "ui_fmFileAss.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace glint {
namespace {

TEST(FileAssociationsDialog, BoxesShowTheBindingsAndOkAppliesThem)
{
    test::EnsureGuiApp();
    test::TempHome home;
    const QString program = home.Path() + QStringLiteral("/glintmark");
    // A link to a harmless program gives the bindings an existing executable to name.
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/true"), program));
    SetAssociationProgram(program);
    SetFileAssociation(true, true, true, QStringLiteral("cur"), QLatin1String(GlintDesktopId), QString(), QString(), -1);

    // Opening shows cur ticked only; Check all and OK bind all eight.
    QStringList ticked;
    ASSERT_TRUE(ShowFileAssociations([&](QDialog& d) {
        auto& f = static_cast<TFileAssociationsDialog&>(d);
        for (QCheckBox* box : f.findChildren<QCheckBox*>())
            if (box->isChecked())
                ticked << box->objectName();
        f.ui->btCheckAll->click();
        f.ui->btOk->click();
        // The click on OK has already closed the dialog with its result, which is passed on as the
        // runner's answer.
        return d.result();
    }));
    EXPECT_EQ(ticked, QStringList{QStringLiteral("cbCUR")});
    for (const TFileAssociation& a : FileAssociations)
        EXPECT_TRUE(IsFileAssociated(QLatin1String(a.Ext), QLatin1String(GlintDesktopId))) << a.Ext;

    // Cancel applies nothing; Remove all and OK unbind every type.
    ShowFileAssociations([&](QDialog& d) {
        static_cast<TFileAssociationsDialog&>(d).ui->btRemoveAll->click();
        // Remove all was pressed, yet the answer is a cancel, so the bindings of the first round
        // have to survive.
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(IsFileAssociated(QStringLiteral("ico"), QLatin1String(GlintDesktopId)));
    ASSERT_TRUE(ShowFileAssociations([&](QDialog& d) {
        auto& f = static_cast<TFileAssociationsDialog&>(d);
        f.ui->btRemoveAll->click();
        f.ui->btOk->click();
        return d.result();
    }));
    for (const TFileAssociation& a : FileAssociations)
        EXPECT_FALSE(IsFileAssociated(QLatin1String(a.Ext), QLatin1String(GlintDesktopId))) << a.Ext;
    EXPECT_FALSE(QFile::exists(home.DataHome() + QStringLiteral("/applications/glintmark.desktop")));
    // The program path is kept outside the dialog and would still point into the deleted home.
    SetAssociationProgram(QString());
}

} // namespace
} // namespace glint
