#pragma once
// A test of the real main window (MainHarness.h) in a scratch folder, with the messages and
// errors the program shows collected instead of shown.
#include "appbase/appexception.h"
#include "dialogs/iconfiledialogs.h"
#include "editors/MainHarness.h"
#include "support/MainModule.h"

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

    QTemporaryDir dir;
    QStringList errors;
    std::optional<MainWithEditors> window;
};

} // namespace glint::test
