#pragma once
// A test of the real main window (MainHarness.h) in a scratch folder, with the messages and
// errors the program shows collected instead of shown.
#include "appbase/appexception.h"
#include "dialogs/iconfiledialogs.h"
#include "editors/MainHarness.h"
#include "support/MainModule.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace glint::test {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetExceptionHandler([this](const QString& m) { errors << m; });
        SetMessageHandler([this](const QString& m) { errors << m; });
        window.emplace();
    }
    void TearDown() override
    {
        // Runners capture a test's locals: none is left on the dialogs the module keeps.
        if (TCommonDialogs* module = MainModule()) {
            module->SaveIconDialog->Runner = {};
            module->SaveAnimationDialog->Runner = {};
            module->OpenIconDialog->Runner = {};
        }
        window.reset();
        SetExceptionHandler({});
        SetMessageHandler({});
    }

    // File > Save As of the active document: the entry of the dialog's type list (from 0) and
    // the name the user types; the file the type's extension gives.
    QString SaveAs(TFileDialogBase* dialog, int type, const QString& name, const char* ext)
    {
        dialog->Runner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.selectNameFilter(fd.nameFilters().value(type));
            fd.selectFile(dir.filePath(name));
            return int(QDialog::Accepted);
        };
        window->TriggerEnabled("aFileSaveAs");
        dialog->Runner = {};
        const QString path = dir.filePath(name + u'.' + QLatin1String(ext));
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString() << errors.join(u'\n').toStdString();
        return path;
    }

    QTemporaryDir dir;
    QStringList errors;
    std::optional<MainWithEditors> window;
};

} // namespace glint::test
