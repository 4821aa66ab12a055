/*
 * Checks the search from a path up to a folder that exists, and the folder dialog built on
 * QFileDialog. Both tests work on real folders in a temporary directory. The dialog test passes a
 * callback that inspects and drives the dialog, and whose return value counts as the dialog's
 * result. The caller's string goes in as the starting folder and is replaced only when the result
 * is accepted and the chosen folder still exists.
 */
#include "dialogs/folderbrowser.h"
#include "support/GuiApp.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

TEST(FolderBrowser, NearestExistingFolder)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Data/Sub")));
    QString deep = root + QStringLiteral("/Data");
    // Builds /Data/m0/m1/.../m19, twenty levels of which none exists. Cutting off m19 leaves
    // nineteen missing levels, the longest climb that still finds /Data.
    for (int i = 0; i < 20; ++i)
        deep += QStringLiteral("/m%1").arg(i);
    struct Case {
        QString path;
        QString nearest;
    };
    const Case cases[] = {
        {root + QStringLiteral("/Data/Missing/Deeper"), root + QStringLiteral("/Data")},
        {root + QStringLiteral("/Data/Sub/"), root + QStringLiteral("/Data/Sub")},
        {root + QStringLiteral("/Data"), root + QStringLiteral("/Data")},
        {QString(), QString()},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("no-such-relative/part"), QString()},
        {deep, QString()},                                      // a 20th removal would be needed
        {deep.left(deep.lastIndexOf(u'/')), root + QStringLiteral("/Data")}, // 19 removals
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestExistingFolder(c.path), c.nearest) << c.path.toStdString();
}

TEST(FolderBrowser, StartsAtTheFolderAndReturnsTheChoice)
{
    test::EnsureGuiApp();
    QTemporaryDir tmp;
    const QString start = tmp.path() + QStringLiteral("/start");
    const QString chosen = tmp.path() + QStringLiteral("/chosen");
    ASSERT_TRUE(QDir().mkpath(start));
    ASSERT_TRUE(QDir().mkpath(chosen));

    QString folder = start + QStringLiteral("/");
    QString startedAt, title;
    // Starts as true so that the check for false below also proves the callback ran.
    bool help = true;
    ASSERT_TRUE(BrowseForFolder(folder, QStringLiteral("Source folder"), 0, [&](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        startedAt = f.directory().absolutePath();
        title = d.windowTitle();
        help = f.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help) != nullptr;
        f.selectFile(chosen);
        // Goes through the meta-object because QFileDialog makes accept protected. The direct
        // connection runs it at once, so the result is already set when the next line reads it.
        QMetaObject::invokeMethod(&f, "accept", Qt::DirectConnection);
        return d.result();
    }));
    EXPECT_EQ(startedAt, start);
    EXPECT_EQ(title, QStringLiteral("Source folder"));
    EXPECT_FALSE(help);
    EXPECT_EQ(folder, chosen); // no trailing '/'

    QString kept = start;
    // Passing 7 where the first call passed 0 brings the Help button.
    EXPECT_FALSE(BrowseForFolder(kept, QString(), 7, [&](QDialog& d) {
        help = static_cast<QFileDialog&>(d).findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help) != nullptr;
        return int(QDialog::Rejected);
    }));
    EXPECT_TRUE(help);
    EXPECT_EQ(kept, start);

    // A folder that went away while the dialog was open is no choice.
    const QString gone = tmp.path() + QStringLiteral("/gone");
    ASSERT_TRUE(QDir().mkpath(gone));
    // Returns Accepted without calling accept, so the refusal has to come from BrowseForFolder
    // itself.
    EXPECT_FALSE(BrowseForFolder(kept, QString(), 0, [&](QDialog& d) {
        auto& f = static_cast<QFileDialog&>(d);
        f.selectFile(gone);
        QDir(gone).removeRecursively();
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(kept, start);
}

} // namespace
} // namespace glint
