#pragma once
// Library window tests that write files: a folder of the test's own, the question whether to
// overwrite a file answered yes, and file dialogs answered with a name and a type entry.
#include "LibraryWindowTest.h"

#include "widgets/windowutils.h"
#include "libraries/librarywindow.h"
#include "shell/mainwindow_open.h"
#include "dialogs/iconfiledialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QTemporaryDir>

namespace glint::test {

// Answers a file dialog with a name in the folder and the type-list entry (1-based).
inline TDialogRunner ChooseFile(const QString& folder, const QString& name, int entry)
{
    return [=](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.setDirectory(folder);
        if (entry > 0)
            fd.selectNameFilter(fd.nameFilters().value(entry - 1));
        fd.selectFile(name);
        d.accept();
        return fd.result();
    };
}

class LibrarySaveTest : public LibraryWindowTest {
protected:
    void SetUp() override
    {
        LibraryWindowTest::SetUp();
        standardQuestion_ = OverwriteQuestion;
        OverwriteQuestion = [](const QString&) { return true; };
    }
    void TearDown() override
    {
        LibraryWindowTest::TearDown();
        OverwriteQuestion = standardQuestion_;
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Opened as File > Open opens it.
    TLibraryWindow* Open(const QString& path)
    {
        auto* lib = dynamic_cast<TLibraryWindow*>(main->Opening().OpenDocument(path));
        QCoreApplication::processEvents();
        return lib;
    }
    void Trigger(const char* action)
    {
        main->Action(QString::fromLatin1(action))->trigger();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir_;
    // The program's own question, asked as a box.
    std::function<bool(const QString&)> standardQuestion_;
};

} // namespace glint::test
