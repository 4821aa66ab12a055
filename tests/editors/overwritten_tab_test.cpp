// A save over a file that another tab holds: that tab shows what the file no longer holds. One
// without changes closes; one with changes stays, and its next save asks before it writes over
// the other save.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/MainHarness.h"

#include "dialogs/iconfiledialogs.h"
#include "iconformats/icon.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "appbase/model/settings.h"
#include "support/Oracle.h"
#include "support/SolidIcon.h"
#include "support/ProgramSettings.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace glint {
namespace {

// The image widths icotool lists for the file, e.g. "32".
QString Widths(const QString& path)
{
    QByteArray listing;
    EXPECT_TRUE(test::RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), path}, "icoutils", &listing));
    QStringList widths;
    for (const QByteArray& line : listing.split('\n')) {
        const int at = int(line.indexOf("--width="));
        if (at >= 0)
            widths << QString::fromLatin1(line.mid(at + 8, line.indexOf(' ', at) - at - 8));
    }
    return widths.join(QLatin1Char(','));
}

class OverwrittenTab : public ::testing::Test {
protected:
    void SetUp() override
    {
        files = dir.filePath(QStringLiteral("files.ico"));
        test::SolidIcon({32}, 0xFFFF0000u)->SaveToFile(files);
        ASSERT_EQ(Widths(files), QStringLiteral("32"));
        standardQuestion_ = OverwriteQuestion;
        OverwriteQuestion = [](const QString&) { return true; };
    }
    void TearDown() override
    {
        OverwriteQuestion = standardQuestion_;
        if (test::MainModule())
            test::MainModule()->SaveIconDialog->Runner = {};
    }
    // A new 48 x 48 icon saved as files.ico through Save As, answering Yes to the overwrite.
    TIconEditorWindow* SaveNewIconOverFiles()
    {
        test::AppSettings().Images.NewIconW = test::AppSettings().Images.NewIconH = 48;
        TIconEditorWindow* made = m.New("aFileNewIcon");
        EXPECT_TRUE(made);
        test::MainModule()->SaveIconDialog->Runner = [this](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.selectFile(files);
            d.accept(); // through the dialog's overwrite question
            return d.result();
        };
        m.TriggerEnabled("aFileSaveAs");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m.Settle();
        return made;
    }
    void CtrlS(TIconEditorWindow* editor)
    {
        editor->ShowAndActivate();
        m.Settle();
        QTest::keyClick(editor->Canvas().viewport(), Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m.Settle();
    }
    int Tabs() const { return m.main->GetDocumentCount(); }

    test::MainWithEditors m;
    QTemporaryDir dir;
    QString files;

private:
    std::function<bool(const QString&)> standardQuestion_;
};

TEST_F(OverwrittenTab, WithoutChangesItClosesAndTheSavedTabHoldsTheFile)
{
    // A library tab first: the tab shown after the close is the one that saved, not the first.
    m.TriggerEnabled("aFileNewIconLib");
    TIconEditorWindow* opened = m.Open(files);
    ASSERT_TRUE(opened);
    ASSERT_FALSE(opened->GetModified());
    TIconEditorWindow* made = SaveNewIconOverFiles();
    ASSERT_EQ(Widths(files), QStringLiteral("48"));
    ASSERT_EQ(Tabs(), 2) << "the tab of the old content is still open";
    EXPECT_EQ(m.main->GetDocument(1), made);
    EXPECT_EQ(m.main->ActiveChild, made) << "the tab that saved is no longer shown";
    EXPECT_EQ(made->FileName, files);
    EXPECT_FALSE(made->GetModified());
    // Opening the file again finds the tab that holds it.
    EXPECT_EQ(m.main->Opening().OpenDocument(files), made);
    EXPECT_EQ(Tabs(), 2);
}

TEST_F(OverwrittenTab, WithChangesItStaysAndItsNextSaveAsksBeforeWritingOverTheOtherSave)
{
    TIconEditorWindow* opened = m.Open(files);
    ASSERT_TRUE(opened);
    m.TriggerEnabled("mnEffectsInvertOpacity");
    ASSERT_TRUE(opened->GetModified());
    TIconEditorWindow* made = SaveNewIconOverFiles();
    ASSERT_EQ(Widths(files), QStringLiteral("48"));
    ASSERT_EQ(Tabs(), 2) << "the changes were dropped";
    EXPECT_TRUE(opened->GetModified());
    EXPECT_TRUE(opened->FileReplaced);

    QStringList asked;
    int answer = QMessageBox::No;
    opened->DialogRunner = [&](QDialog& d) {
        asked << d.objectName();
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            EXPECT_TRUE(box->text().contains(files)) << box->text().toStdString();
        return answer;
    };
    // No: the other save stays, and so do the changes.
    CtrlS(opened);
    EXPECT_EQ(asked, QStringList{QStringLiteral("FileReplacedQuestion")});
    EXPECT_EQ(Widths(files), QStringLiteral("48"));
    EXPECT_TRUE(opened->GetModified());
    EXPECT_EQ(Tabs(), 2);
    // Yes: written; now the other tab, without changes, shows what the file no longer holds.
    answer = QMessageBox::Yes;
    CtrlS(opened);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(Widths(files), QStringLiteral("32"));
    EXPECT_FALSE(opened->GetModified());
    EXPECT_FALSE(opened->FileReplaced);
    ASSERT_EQ(Tabs(), 1);
    EXPECT_EQ(m.main->GetDocument(0), opened);
    // A further save asks nothing.
    m.TriggerEnabled("mnEffectsInvertOpacity");
    CtrlS(opened);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(opened->GetModified());
    (void)made;
}

// File > Export > Current Image over the file of another tab tells that tab as a save does: one
// without changes closes, one with changes asks before its next save writes over the export.
TEST_F(OverwrittenTab, AnExportOverTheFileTellsItsTab)
{
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        test::SolidIcon({32}, 0xFFFF0000u)->SaveToFile(files);
        TIconEditorWindow* opened = m.Open(files);
        ASSERT_TRUE(opened);
        if (changed)
            m.TriggerEnabled("mnEffectsInvertOpacity");
        ASSERT_EQ(opened->GetModified(), changed);
        test::AppSettings().Images.NewIconW = test::AppSettings().Images.NewIconH = 48;
        TIconEditorWindow* made = m.New("aFileNewIcon");
        ASSERT_TRUE(made);
        const int tabs = Tabs();
        test::MainModule()->SaveIconDialog->Runner = [this](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            for (const QString& f : fd.nameFilters())
                if (f.contains(QStringLiteral("*.ico")))
                    fd.selectNameFilter(f);
            fd.selectFile(files);
            d.accept();
            return d.result();
        };
        m.TriggerEnabled("mnExportImage");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m.Settle();
        ASSERT_EQ(Widths(files), QStringLiteral("48"));
        if (!changed) {
            EXPECT_EQ(Tabs(), tabs - 1) << "the tab of the old content is still open";
            continue;
        }
        ASSERT_EQ(Tabs(), tabs);
        EXPECT_TRUE(opened->FileReplaced);
        QStringList asked;
        opened->DialogRunner = [&](QDialog& d) {
            asked << d.objectName();
            return int(QMessageBox::No);
        };
        CtrlS(opened);
        EXPECT_EQ(asked, QStringList{QStringLiteral("FileReplacedQuestion")});
        EXPECT_EQ(Widths(files), QStringLiteral("48"));
    }
}

// A file changed, replaced or removed outside the program after it was opened: Ctrl+S says so
// first. No writes nothing and keeps the changes; Yes writes; the next save asks nothing.
TEST_F(OverwrittenTab, AFileChangedOrRemovedOutsideIsToldBeforeTheSave)
{
    const QString png = dir.filePath(QStringLiteral("other.png"));
    const QString other = dir.filePath(QStringLiteral("other.ico"));
    ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                {QStringLiteral("-size"), QStringLiteral("16x16"), QStringLiteral("xc:blue"),
                                 QStringLiteral("PNG32:") + png},
                                "imagemagick-6.q16"));
    ASSERT_TRUE(test::RunOracle(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("-o"), other, png},
                                "icoutils"));
    const struct {
        const char* Label;
        std::function<void()> Outside;
        QString Widths; // what the file holds after No
        QString Question;
    } cases[] = {
        {"replaced", [&] { ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(files).constData()), 0); },
         QStringLiteral("16"), QStringLiteral("%1 was changed outside the program after it was opened here. Save over it?")},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(files)); }, QString(),
         QStringLiteral("%1 was deleted or moved outside the program after it was opened here. Save it again?")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        test::SolidIcon({32}, 0xFFFF0000u)->SaveToFile(files);
        TIconEditorWindow* opened = m.Open(files);
        ASSERT_TRUE(opened);
        m.TriggerEnabled("mnEffectsInvertOpacity");
        ASSERT_TRUE(opened->GetModified());
        c.Outside();
        QStringList asked;
        int answer = QMessageBox::No;
        opened->DialogRunner = [&](QDialog& d) {
            asked << d.objectName();
            if (auto* box = qobject_cast<QMessageBox*>(&d)) {
                EXPECT_EQ(box->windowTitle(), QStringLiteral("Warning"));
                EXPECT_EQ(box->text(), c.Question.arg(files));
            }
            return answer;
        };
        CtrlS(opened);
        EXPECT_EQ(asked, QStringList{QStringLiteral("FileChangedQuestion")});
        if (c.Widths.isEmpty())
            EXPECT_FALSE(QFile::exists(files));
        else
            EXPECT_EQ(Widths(files), c.Widths);
        EXPECT_TRUE(opened->GetModified());
        answer = QMessageBox::Yes;
        CtrlS(opened);
        EXPECT_EQ(asked.size(), 2);
        EXPECT_EQ(Widths(files), QStringLiteral("32"));
        EXPECT_FALSE(opened->GetModified());
        m.TriggerEnabled("mnEffectsInvertOpacity");
        CtrlS(opened);
        EXPECT_EQ(asked.size(), 2);
        EXPECT_FALSE(opened->GetModified());
        ASSERT_TRUE(opened->CloseDocument());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m.Settle();
    }
}

} // namespace
} // namespace glint
