#pragma once
// The real main window in a fresh per-user folder with everything the program registers at start;
// errors and messages the program reports are collected instead of shown.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "program/wiring.h"
#include "libraries/librarywindow.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/model/settings.h"
#include "support/GuiApp.h"
#include "support/IconListItems.h"
#include "support/TempHome.h"
#include "support/ProgramSettings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QDialog>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace glint::test {

// Runs the event loop as the program runs it, waiting between events, until done holds (a
// ceiling only catches a hang). Each wait lets the main window's idle pass run.
inline bool RunUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer ceiling;
    ceiling.setSingleShot(true);
    QObject::connect(&ceiling, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start();
    ceiling.start(60000);
    loop.exec();
    return done();
}

class LibraryWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGuiApp();
        home_ = std::make_unique<TempHome>();
        // Settings written by the windows go to this test's own file.
        ResetConfigFileName();
        test::AppSettings() = TGeneralSettings();
        services = TProgramServices();
        RegisterAll(services, test::AppSettings());
        SetExceptionHandler([this](const QString& m) { errors << m; });
        SetMessageHandler([this](const QString& m) { messages << m; });
        BeforeMainWindow();
        main = std::make_unique<TMainWindow>(services, test::AppSettings());
        main->WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        if (sized_)
            main->resize(900, 700);
        main->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        main.reset();
        QCoreApplication::processEvents();
        services = TProgramServices();
        SetExceptionHandler({});
        SetMessageHandler({});
        home_.reset();
        ResetConfigFileName();
    }
    // The window's item names in list order.
    static QStringList Names(const TLibraryWindow& lib) { return test::Names(lib.Items()); }
    // The indexes of the selected items.
    static std::vector<int> Selected(const TLibraryWindow& lib) { return test::Selected(lib.Items()); }
    // How many icon and animation editors the main window holds.
    int EditorCount() const
    {
        int n = 0;
        for (int i = 0; i < main->GetDocumentCount(); ++i)
            n += dynamic_cast<TIconEditorWindow*>(main->GetDocument(i)) != nullptr;
        return n;
    }
    // Opens path through the main window as File > Open does, errors going to the program's
    // handler, and lets the opened window take its first events.
    TDocumentWindow* OpenThroughMain(const QString& path)
    {
        TDocumentWindow* opened = nullptr;
        Guard([&] { opened = main->Opening().OpenDocument(path); })();
        QCoreApplication::processEvents();
        return opened;
    }
    // Settings and hooks the main window must find when it is made.
    virtual void BeforeMainWindow() {}

    bool sized_ = true; // false: the main window keeps its own size
    std::unique_ptr<TempHome> home_;
    // What the program registers at start, as the main window was made with.
    TProgramServices services;
    std::unique_ptr<TMainWindow> main;
    QStringList errors, messages;
};

} // namespace glint::test
