// Layer names, titles and artists in any script, given through the main window's dialogs, saved
// with File > Save As and opened again with File > Open: the struct-only scripts read them out of
// the files and the windows show them as they were given.
#include "editors/MainHarness.h"

#include "canvas/layer_dialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "editors/animationproperties_dialog.h"
#include "iconformats/aniproject.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "support/Oracle.h"
#include "support/QtPrint.h"
#include "support/ScriptNames.h"

#include "ui_fmNewLayer.h"
#include "ui_fmPropsAni.h"

#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Runs one of the Python tools beside the icon format tests and parses what it prints as a JSON
// object. A failed run or output that isn't a JSON object gives an empty object; looking up a key
// in it then yields empty arrays and strings, so the callers' comparisons fail instead of
// crashing.
QJsonObject Script(const char* tool, const QStringList& args)
{
    QByteArray out;
    if (!test::RunOracle(QStringLiteral("/usr/bin/python3"),
                         QStringList{QStringLiteral(GLINT_SOURCE_DIR "/tests/iconformats/") + QLatin1String(tool)} + args,
                         "python3-pil icoutils", &out))
        return {};
    return QJsonDocument::fromJson(out).object();
}

// The save dialog answered with the file and the type-list entry (0-based).
TDialogRunner SaveTo(const QString& path, int entry)
{
    // Captured by value: the runner is called only when the save dialog opens, after this function
    // has returned.
    return [=](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        // An entry past the end of the list gives an empty filter, not an out-of-range access.
        fd.selectNameFilter(fd.nameFilters().value(entry));
        fd.selectFile(path);
        return int(QDialog::Accepted);
    };
}

// Names in the order of the layer list, so comparing two results checks the order as well.
QStringList LayerNames(TIconEditorWindow& editor)
{
    QStringList names;
    const TIconLayersList& layers = *editor.Canvas().Box().Layers();
    for (int i = 0; i < layers.Count(); ++i)
        names << layers.GetLayer(i)->Name;
    return names;
}

void CloseActive(test::MainWithEditors& m)
{
    m.Trigger("aFileClose");
    // Objects waiting on deleteLater are destroyed here, as the test itself runs no event loop.
    // Treat pointers to the closed editor as dangling afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ScriptNamesWindow, LayerNamesComeBackFromAProject)
{
    test::MainWithEditors m;
    QTemporaryDir dir;
    TIconEditorWindow* editor = m.New("aFileNewIcon");
    ASSERT_TRUE(editor);
    m.TriggerEnabled("aViewLayers");
    ASSERT_TRUE(editor->LayerView());
    for (const auto& n : test::ScriptNames()) {
        // Replaced for each name, and before the action that opens the dialog, since the runner
        // refers to the current n.
        editor->DialogRunner = [&](QDialog& d) {
            auto& form = static_cast<TNewLayerDialog&>(d);
            form.ui->edName->setText(n.text);
            form.ui->cbDup->setChecked(false);
            // Ends the dialog through its own done(), then hands back the result it recorded.
            form.done(QDialog::Accepted);
            return form.result();
        };
        m.TriggerEnabled("aDrawNew");
    }
    const QStringList before = LayerNames(*editor);
    // One more than the names given, for the layer a new icon starts with: six names make seven
    // layers.
    ASSERT_EQ(before.size(), qsizetype(test::ScriptNames().size()) + 1);
    for (const auto& n : test::ScriptNames())
        EXPECT_TRUE(before.contains(n.text)) << n.what;

    const QString path = dir.filePath(QStringLiteral("layers.icpr"));
    // The entry is a position in the dialog's filter list, so 13 is the fourteenth filter;
    // reordering the filters means changing it.
    test::MainModule()->SaveIconDialog->Runner = SaveTo(path, 13); // Icon Project
    m.TriggerEnabled("aFileSaveAs");
    ASSERT_TRUE(QFileInfo::exists(path));
    QStringList inFile;
    // Only the first stack is read, each of its layers giving one name.
    for (const auto& layer : Script("icpr_tool.py", {QStringLiteral("read"), path})["stacks"].toArray().at(0).toArray())
        inFile << layer.toObject()[QStringLiteral("name")].toString();
    EXPECT_EQ(inFile, before);

    // Closed first, so that the names compared below come from the file; before is a copy and
    // outlives the editor.
    CloseActive(m);
    TIconEditorWindow* reopened = m.Open(path);
    ASSERT_TRUE(reopened);
    m.TriggerEnabled("aViewLayers");
    ASSERT_TRUE(reopened->LayerView());
    EXPECT_EQ(LayerNames(*reopened), before);
}

TEST(ScriptNamesWindow, TitleAndArtistComeBackFromAnAniAndAnAnimationProject)
{
    test::MainWithEditors m;
    QTemporaryDir dir;
    const QString title = test::ScriptNames()[4].text;  // Cyrillic and CJK
    // Two entries joined by a space put more than one sample in a single field; index 5 needs at
    // least six entries.
    const QString artist = test::ScriptNames()[1].text + QLatin1Char(' ') + test::ScriptNames()[5].text;
    TIconEditorWindow* editor = m.New("aFileNewAni");
    ASSERT_TRUE(editor);
    editor->DialogRunner = [&](QDialog& d) {
        auto& form = static_cast<TAnimationPropertiesDialog&>(d);
        form.ui->edTitle->setText(title);
        form.ui->edArtist->setText(artist);
        return int(QDialog::Accepted);
    };
    m.TriggerEnabled("aFileProps");
    // Cleared so that no dialog opened during the saves is cast to the properties dialog.
    editor->DialogRunner = {};

    const QString ani = dir.filePath(QStringLiteral("anim.ani"));
    const QString project = dir.filePath(QStringLiteral("anim.icpr"));
    test::MainModule()->SaveAnimationDialog->Runner = SaveTo(project, 5); // Icon Project
    m.TriggerEnabled("aFileSaveAs");
    test::MainModule()->SaveAnimationDialog->Runner = SaveTo(ani, 0); // Animated Cursor
    m.TriggerEnabled("aFileSaveAs");
    ASSERT_TRUE(QFileInfo::exists(ani));
    ASSERT_TRUE(QFileInfo::exists(project));

    QStringList info;
    // The info texts must be exactly the title and then the artist; a missing, extra or swapped
    // one fails.
    for (const auto& chunk : Script("ani_tool.py", {QStringLiteral("read"), ani, dir.path()})["info"].toArray())
        info << chunk.toObject()[QStringLiteral("text")].toString();
    EXPECT_EQ(info, QStringList({title, artist}));
    const QJsonObject fields = Script("icpr_tool.py", {QStringLiteral("read"), project});
    EXPECT_EQ(fields["title"].toString(), title);
    EXPECT_EQ(fields["artist"].toString(), artist);

    CloseActive(m);
    for (const QString& file : {ani, project}) {
        SCOPED_TRACE(file.toStdString());
        TIconEditorWindow* reopened = m.Open(file);
        ASSERT_TRUE(reopened);
        // Filled only by the runner: if the dialog never opens, both stay empty and the
        // comparisons fail.
        QString shownTitle, shownArtist;
        reopened->DialogRunner = [&](QDialog& d) {
            auto& form = static_cast<TAnimationPropertiesDialog&>(d);
            shownTitle = form.ui->edTitle->text();
            shownArtist = form.ui->edArtist->text();
            // The dialog is only read, so it is dismissed without accepting its values.
            return int(QDialog::Rejected);
        };
        m.TriggerEnabled("aFileProps");
        EXPECT_EQ(shownTitle, title);
        EXPECT_EQ(shownArtist, artist);
        // Closed within the pass, because the editor's runner refers to this pass's local strings.
        CloseActive(m);
    }
}

} // namespace
} // namespace glint
