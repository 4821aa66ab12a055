/*
 * Drives the welcome and about dialogs without a user: clicks are sent to their buttons and
 * labels, then results, stored settings and label states are checked. The welcome cases work on
 * the one Program settings object from AppSettings, so a toggle made in one step is still there in
 * the next. The about cases swap process-wide state, the message texts and AboutUrlOpener, and put
 * it back before checking what was gathered.
 */
#include "appbase/model/settings.h"
#include "dialogs/about_dialog.h"
#include "appbase/model/texts.h"
#include "dialogs/welcome_dialog.h"
#include "support/GuiApp.h"

#include "ui_fmAbout.h"
#include "ui_fmWelcome.h"
#include "support/ProgramSettings.h"

#include <QClipboard>
#include <QMenu>
#include <QGuiApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace glint {
namespace {

TEST(Welcome, EachRowGivesItsCode)
{
    test::EnsureGuiApp();
    const std::pair<const char*, const char*> rows[] = {
        {"btNewIcon", "NI"}, {"btNewIconFromFile", "CI"}, {"btOpen", "O"},  {"btScanFolder", "F"},
        {"btScanComputer", "C"}, {"btDownload", "D"},     {"btClose", "H"},
    };
    for (const auto& [button, code] : rows) {
        // The callback gets the dialog, clicks one button and returns the result that click left.
        // ShowWelcome turns it into the code, so a click on btOpen has to come back as "O".
        const QString got = ShowWelcome(test::AppSettings().Program, [&](QDialog& d) {
            d.findChild<QToolButton*>(QLatin1String(button))->click();
            return d.result();
        });
        EXPECT_EQ(got, QLatin1String(code)) << button;
    }
}

TEST(Welcome, NextTimeTogglesAndEscOrCloseGiveNoCode)
{
    test::EnsureGuiApp();
    test::AppSettings().Program.Welcome = true;
    TWelcomeDialog form(test::AppSettings().Program);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Welcome to Glintmark"));
    // Image 8 goes with the setting on and 9 with it off, so the picture has to follow each click
    // along with the stored value.
    EXPECT_EQ(form.ui->bt8nt->ImageIndex, 8);
    form.ui->btNextTime->click();
    EXPECT_FALSE(test::AppSettings().Program.Welcome);
    EXPECT_EQ(form.ui->bt8nt->ImageIndex, 9);
    form.ui->btNextTime->click();
    EXPECT_TRUE(test::AppSettings().Program.Welcome);

    const QString esc = ShowWelcome(test::AppSettings().Program, [](QDialog& d) {
        // Welcome is on here after the two clicks above, so this single click turns it off. Escape
        // must drop the code but not undo the toggle.
        d.findChild<QToolButton*>(QStringLiteral("btNextTime"))->click();
        d.show();
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    });
    EXPECT_TRUE(esc.isEmpty());
    EXPECT_FALSE(test::AppSettings().Program.Welcome); // one toggle, then Esc: stored off
    const QString closed = ShowWelcome(test::AppSettings().Program, [](QDialog& d) {
        d.show();
        d.close();
        return d.result();
    });
    EXPECT_TRUE(closed.isEmpty());
    // The Escape case left the shared setting off; later tests in this process find it on again.
    test::AppSettings().Program.Welcome = true;
}

TEST(About, CaptionVersionAndHiddenLinks)
{
    test::EnsureGuiApp();
    // A language file's second message is the window's first word.
    LoadMessagesFromLines({QStringLiteral("[Messages]"), QStringLiteral("1=Keine"), QStringLiteral("2=Info")});
    TAboutDialog form;
    // The texts go back to normal before the title is checked, so the title must have been fixed
    // while the dialog was being built.
    ResetMessageTexts();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Info Brightvale Glintmark"));
    EXPECT_EQ(form.ui->lbVer->text(), QStringLiteral("Version 2019.1 (2019-Mar-24)"));
    EXPECT_TRUE(form.ui->lbProduct2->isHidden());
    // The program has no web site: no link is shown.
    for (QLabel* l : {form.ui->lbWWW, form.ui->lbSupport, form.ui->Label1, form.ui->Label4})
        EXPECT_TRUE(l->isHidden()) << l->objectName().toStdString();
}

TEST(About, LinksOpenOnlyWebAndMailAddressesAndCopyTheRightText)
{
    test::EnsureGuiApp();
    TAboutLinks links;
    links.HomePage = QStringLiteral("https://example.test");
    links.SupportPage = QStringLiteral("https://example.test/support");
    links.SupportMail = QStringLiteral("help@example.test");
    links.Products[0] = QStringLiteral("http://example.test/set1");
    links.ProductCaptions[0] = QStringLiteral("Set one");
    // A file address in the second product slot: clicking its label must open nothing.
    links.Products[1] = QStringLiteral("file:///etc/passwd");
    TAboutDialog form(links);
    EXPECT_FALSE(form.ui->lbWWW->isHidden());
    QList<QUrl> opened;
    AboutUrlOpener = [&](const QUrl& url) { opened << url; };
    for (QLabel* l : {form.ui->lbWWW, form.ui->Label1, form.ui->lbSupport, form.ui->Label2})
        QTest::mouseClick(l, Qt::LeftButton);
    // The opener captures the local list by reference, so it is removed before the ASSERT below,
    // which can leave the test early.
    AboutUrlOpener = nullptr;
    // Four clicks give three addresses. The check is fatal because the lines below index the list.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("https://example.test?prg=Glintmark"));
    EXPECT_EQ(opened[1].toString(), QStringLiteral("http://example.test/set1?prg=Glintmark"));
    EXPECT_EQ(opened[2].toString(), QStringLiteral("https://example.test/support"));
    // Copied and opened text can differ: support opens its page but copies the mail address, and
    // Label1 copies its link without the ?prg part.
    EXPECT_EQ(form.CopyAddressOf(form.ui->lbSupport), QStringLiteral("mailto:help@example.test"));
    EXPECT_EQ(form.CopyAddressOf(form.ui->lbWWW), QStringLiteral("https://example.test?prg=Glintmark"));
    EXPECT_EQ(form.CopyAddressOf(form.ui->Label1), QStringLiteral("http://example.test/set1"));
    EXPECT_FALSE(OpenAboutLink(QStringLiteral("javascript:alert(1)")));
}

} // namespace
} // namespace glint
