#pragma once
// A main window in a fresh per-user folder with default settings and no document makers: the
// commands show as at start-up, but no document layer carries them out. Errors the program
// reports are collected instead of shown.
#include "program/wiring.h"
#include "appbase/appexception.h"
#include "appbase/documentwindow.h"
#include "appbase/services.h"
#include "shell/mainwindow.h"
#include "appbase/model/settings.h"
#include "support/GuiApp.h"
#include "support/TempHome.h"
#include "support/ProgramSettings.h"

#include <QDialog>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace glint::test {

// Services holding the commands' records as the program registers them at start-up, without any
// document maker or entry: a main window shows every command as the user sees it, and no document
// layer carries one out.
inline void RegisterCommandTexts(TProgramServices& services)
{
    TProgramServices registered;
    RegisterAll(registered, test::AppSettings());
    services = TProgramServices();
    services.Commands = registered.Commands.TextsOnly();
}

// The rules of a command's record (the main window's, a sub-menu's or a document layer's in the
// registry), none for a name without rules.
inline const TCommandRules* RulesOf(const TCommandRegistry& registry, const char* name)
{
    const QString wanted = QLatin1String(name);
    for (const TMainCommand& command : TMainWindow::Commands())
        if (wanted == QLatin1String(command.Text.Name))
            return &command.Rules;
    for (const auto& [menu, rules] : TMainWindow::MenuRules())
        if (wanted == menu)
            return &rules;
    for (const auto& [command, rules] : registry.Rules())
        if (wanted == command)
            return &rules;
    return nullptr;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGuiApp();
        home_ = std::make_unique<TempHome>();
        ResetConfigFileName();
        test::AppSettings() = TGeneralSettings();
        RegisterCommandTexts(services);
        SetExceptionHandler([this](const QString& m) { errors << m; });
        main = std::make_unique<TMainWindow>(services, test::AppSettings());
        main->WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    }
    void TearDown() override
    {
        main.reset();
        SetExceptionHandler({});
        ResetConfigFileName();
        home_.reset();
    }
    std::unique_ptr<TempHome> home_;
    // What the main window was made with; a test may add makers and entries.
    TProgramServices services;
    std::unique_ptr<TMainWindow> main;
    QStringList log, errors;
};

} // namespace glint::test
