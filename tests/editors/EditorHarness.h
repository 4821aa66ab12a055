#pragma once
// An editor window for the image and pane tests: made by its document maker, shown, with black
// and white as colours A and B; the animation's frame times; where the mouse hits an image pixel.
#include "canvas/model/pixelcanvas.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/iconeditor_panes.h"
#include "iconformats/aniproject.h"
#include "program/wiring.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"
#include "shell/mainwindow.h"
#include "appbase/model/settings.h"
#include "appbase/appwindows.h"
#include "appbase/commondialogs.h"
#include "appbase/services.h"
#include "dialogs/shareddialogs.h"
#include "support/ProgramSettings.h"

#include <QCoreApplication>
#include <QPoint>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace glint::test {

// The animation's frame times.
inline std::vector<int> RatesOf(TIconEditorWindow& window)
{
    std::vector<int> rates;
    const TAniProject* ani = window.AniProject();
    for (int i = 0; ani && i < ani->Rates.Count(); ++i)
        rates.push_back(ani->Rates.GetItem(i));
    return rates;
}

inline void SetRates(TIconEditorWindow& window, std::initializer_list<int> rates)
{
    TAniProject* ani = window.AniProject();
    ani->Rates.Clear();
    for (int r : rates)
        ani->Rates.Add(r);
}

// The middle of image pixel (x, y) on the canvas, in its viewport's coordinates.
inline QPoint CellCentre(const TPixelCanvas& box, int x, int y)
{
    const TPoint c = box.Viewport().ImageToClient(x, y);
    return QPoint(c.X + box.Viewport().Scale / 2, c.Y + box.Viewport().Scale / 2);
}

// A square PNG of one colour made by ImageMagick.
inline void MakePng(const QString& path, int side, const char* colour)
{
    ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {QStringLiteral("-size"), QStringLiteral("%1x%1").arg(side),
                           QStringLiteral("xc:%1").arg(QLatin1String(colour)), QStringLiteral("PNG32:") + path},
                          "imagemagick-6.q16"));
}

// An animated cursor of the variant ("full", "upper" or "bare") written as "f.ani" in the folder by
// the struct-only script, its three frames with hot spots (1, 2), (3, 4) and (5, 6); empty when the
// script failed.
inline QString MakeAni(const QTemporaryDir& dir, const char* variant)
{
    const QString ani = dir.filePath(QStringLiteral("f.ani"));
    const bool written = RunOracle(QStringLiteral("/usr/bin/python3"),
                                   {QStringLiteral(GLINT_SOURCE_DIR "/tests/iconformats/ani_tool.py"), QStringLiteral("write"),
                                    ani, dir.path(), QLatin1String(variant)},
                                   "python3-pil");
    EXPECT_TRUE(written) << variant;
    return written ? ani : QString();
}

// A fresh per-user folder with default settings and everything the program registers at start,
// for tests that drive the main window (made with services); the settings file is put back when
// it goes.
class EditorsHome {
public:
    EditorsHome() : app_((EnsureGuiApp(), true)) {
        ResetConfigFileName();
        test::AppSettings() = TGeneralSettings();
        RegisterAll(services, test::AppSettings());
    }
    ~EditorsHome() { ResetConfigFileName(); }
    EditorsHome(const EditorsHome&) = delete;
    EditorsHome& operator=(const EditorsHome&) = delete;

    TProgramServices services;

private:
    bool app_;
    TempHome home_;
};

// The environment of an editor window made without the main window: the data module and an owner
// of the windows made once, as the main window would hand them in; no status bar, commands or
// other documents.
class ModuleEnvironment final : public TDocumentEnvironment {
public:
    explicit ModuleEnvironment(TCommonDialogs& module) : module_(&module) {}
    // Without a data module: the windows made once only.
    ModuleEnvironment() = default;
    void SetStatusText(int, const QString&) override {}
    void UpdateStatusBar() override {}
    void RequestStatusRefresh() override {}
    QAction* Action(const QString&) const override { return nullptr; }
    void StopActiveDocument() override {}
    QList<TDocumentWindow*> Documents() const override { return {}; }
    void ShowFindDialog(int) override {}
    QWidget* MainWindow() const override { return nullptr; }
    QWidget* ToolbarPanel() const override { return nullptr; }
    TCommonDialogs* DataModule() const override { return module_; }
    TAppWindows& KeptWindows() const override { return windows_; }

private:
    TCommonDialogs* module_ = nullptr;
    mutable TAppWindows windows_{test::AppSettings()};
};

// The editors' makers and command records as the program registers them, for windows made
// without a main window.
struct EditorRegistration {
    EditorRegistration() { RegisterEditors(Makers, Commands, test::AppSettings()); }
    TDocumentMakers Makers;
    TCommandRegistry Commands;
};
inline const EditorRegistration& Editors()
{
    static const EditorRegistration registered;
    return registered;
}
inline const TDocumentMakers& EditorMakers() { return Editors().Makers; }

struct Editor {
    explicit Editor(TDocumentKind kind)
    {
        EnsureGuiApp();
        window = static_cast<TIconEditorWindow*>(EditorMakers().ForKind(kind)());
        window->SetEnvironment(&environment);
        window->resize(900, 700);
        window->show();
        window->CanvasView()->SetColors(clBlack, clWhite, 255, 255);
        QCoreApplication::processEvents();
    }
    ~Editor() { delete window; }
    TEditorPanes& panes() { return window->Panes(); }
    void open(const QString& path)
    {
        int result = -1;
        window->Open(path, 0, result, 0);
        ASSERT_EQ(result, 0);
        QCoreApplication::processEvents();
    }
    // The owner of the windows made once (New Image, the pickers), as a main window hands its own.
    ModuleEnvironment environment;
    TIconEditorWindow* window;
};

// An editor window without the main window, for tests that answer its questions themselves: a
// fresh per-user folder and settings file, the data module its file dialogs live in (handed to
// the window through its environment), and the window the maker makes (once the editors are
// registered), shown.
class LoneEditor {
    struct GuiFirst {
        GuiFirst() { EnsureGuiApp(); }
    };
    // The settings file is looked up once per home: each window's home is its own.
    struct OwnConfig {
        OwnConfig() { ResetConfigFileName(); }
        ~OwnConfig() { ResetConfigFileName(); }
    };

public:
    explicit LoneEditor(const std::function<TDocumentWindow*()>& make)
        : module(nullptr, *dialogs_, test::AppSettings())
    {
        window.reset(static_cast<TIconEditorWindow*>(make()));
        window->SetEnvironment(&environment_);
        window->resize(900, 700);
        window->show();
    }
    LoneEditor(const LoneEditor&) = delete;
    LoneEditor& operator=(const LoneEditor&) = delete;

private:
    GuiFirst app_;
    TempHome home_;
    OwnConfig config_;
    std::unique_ptr<TSharedDialogs> dialogs_ = MakeSharedDialogs(test::AppSettings().View);

public:
    TCommonDialogs module;

private:
    ModuleEnvironment environment_{module};

public:
    std::unique_ptr<TIconEditorWindow> window;
};

} // namespace glint::test
