#pragma once
// The real main window with what the program registers at start (the editors and libraries as
// its document makers), in a fresh per-user folder, for tests that open documents and pick
// commands as the user does.
#include "editors/EditorHarness.h"
#include "program/wiring.h"

#include "canvas/pixelcanvas_widget.h"
#include "shell/mainwindow_open.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QSize>

#include <gtest/gtest.h>

#include <memory>

namespace glint::test {

// Shown at the size and made the active window, as the program's own main window is.
class MainWithEditors {
public:
    // Not shown: as at start-up, where the files named are opened before the window shows.
    explicit MainWithEditors(QSize size = QSize(1000, 760), bool shown = true)
    {
        main = std::make_unique<TMainWindow>(home.services, test::AppSettings());
        main->WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        main->resize(size);
        if (shown) {
            main->show();
            QApplication::setActiveWindow(main.get());
        }
        QCoreApplication::processEvents();
    }
    // Closing asks nothing: the documents a test changed count as saved.
    ~MainWithEditors()
    {
        for (int i = 0; i < main->GetDocumentCount(); ++i)
            main->GetDocument(i)->SetModified(false);
        main.reset();
        QCoreApplication::processEvents();
    }
    MainWithEditors(const MainWithEditors&) = delete;
    MainWithEditors& operator=(const MainWithEditors&) = delete;

    // Opened as File > Open opens it, with black and white as colours A and B; a scale above 0
    // zooms the canvas to it.
    TIconEditorWindow* Open(const QString& path, int scale = 0)
    {
        auto* editor = dynamic_cast<TIconEditorWindow*>(main->Opening().OpenDocument(path));
        EXPECT_TRUE(editor) << path.toStdString();
        if (editor) {
            editor->CanvasView()->SetColors(clBlack, clWhite, 255, 255);
            if (scale > 0)
                editor->Canvas().Box().Viewport().SetScale(scale);
        }
        Settle();
        return editor;
    }
    // A File > New command, made without the New Image question; the editor it opened.
    TIconEditorWindow* New(const char* action)
    {
        test::AppSettings().Images.ChooseInitalImageFormat = false;
        Trigger(action);
        return Active();
    }
    TIconEditorWindow* Active() { return dynamic_cast<TIconEditorWindow*>(main->ActiveChild.data()); }
    QAction* A(const char* name) { return main->Action(QLatin1String(name)); }
    // Whether the command is enabled once the idle pass has set the states, as the menus show it.
    bool Enabled(const char* name)
    {
        main->UpdateUIOnIdle();
        return A(name)->isEnabled();
    }
    // The command picked as the user reaches it: the idle pass has set the enabled states before
    // and sets the checked ones after.
    void Trigger(const char* name) { Pick(name, false); }
    // The same, failing when the command is disabled (the user could not pick it).
    void TriggerEnabled(const char* name) { Pick(name, true); }
    // The events are handled and the idle pass has run, as after each of the user's steps.
    void Settle()
    {
        QCoreApplication::processEvents();
        main->UpdateUIOnIdle();
    }

    EditorsHome home;
    std::unique_ptr<TMainWindow> main;

private:
    void Pick(const char* name, bool mustBeEnabled)
    {
        main->UpdateUIOnIdle();
        QAction* action = A(name);
        ASSERT_TRUE(action) << name;
        if (mustBeEnabled)
            ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
        Settle();
    }
};

} // namespace glint::test
