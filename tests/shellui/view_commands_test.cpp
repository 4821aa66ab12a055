// The View menu through the main window: zoom and grids reach the canvas, the library view
// items show the active library's grid look, the Controls items reach every open document.
#include "shellui/MainWindowTest.h"
#include "recording.h"

#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "appbase/model/settings.h"
#include "support/GuiApp.h"
#include "support/TempHome.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QDialog>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::TRecordingDocument;

// The zoom and grid commands are the editors' entries; the stand-in's (registered by the test)
// change these, and the main window's rules read them.
class TViewCanvas : public test::TTestCanvas {
public:
    QStringList* Log = nullptr;
    bool Auto = false, Large = false;
    bool AutoScale() const override { return Auto; }
    bool LargeGrid() const override { return Large; }
};

// Only the grid's look matters here (and its preview style, which the stand-in's entries set).
class TViewGrid : public test::TRecordingLibrary {
public:
    TGridLook Look;
    int PreviewStyle = 0;
    TGridLook GridLook() const override { return Look; }
};

class TViewDoc : public TRecordingDocument {
public:
    TViewDoc(TDocumentKind kind, const QString& label, QStringList* log) : TRecordingDocument(kind, label, log), log_(log)
    {
        canvas_.Log = log;
        grid_.Log = log;
        images_.Label = label;
        images_.Log = log;
    }
    TCanvasView* CanvasView() override { return IsEditorKind(Kind()) ? &canvas_ : nullptr; }
    TLibraryView* LibraryView() override { return IsLibraryKind(Kind()) ? &grid_ : nullptr; }
    TEditorImages* EditorImages() override { return IsEditorKind(Kind()) ? &images_ : nullptr; }
    void SetLocalToolbarVisible(bool visible) override { *log_ << objectName() + QStringLiteral(" toolbar %1").arg(visible); }
    TViewCanvas canvas_;
    TViewGrid grid_;
    test::TRecordingImages images_;
    // An editor's preview look (0 usual, 1 tab bar).
    int PreviewMode = 0;

private:
    QStringList* log_;
};

class ViewCommands : public test::MainWindowTest {
protected:
    TViewDoc* Open(TDocumentKind kind, const char* label)
    {
        auto* d = new TViewDoc(kind, QLatin1String(label), &log);
        d->ShowAndActivate();
        main->UpdateUIOnIdle();
        return d;
    }
    QAction* A(const char* name) { return main->Action(QLatin1String(name)); }
    void Trigger(const char* name)
    {
        main->UpdateUIOnIdle();
        A(name)->trigger();
        main->UpdateUIOnIdle();
    }
};

TEST_F(ViewCommands, ZoomLimitsAndGrids)
{
    auto add = [this](const char* name, std::function<void(TViewCanvas&)> run) {
        services.Commands.Add(QLatin1String(name), {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation},
                              TCommandRegistry::On<TViewDoc>([run](TViewDoc& d) { run(d.canvas_); }));
    };
    add("aDisplayZoomIn", [](TViewCanvas& c) { c.Zoom *= 2, *c.Log << QStringLiteral("in"); });
    add("aDisplayZoomOut", [](TViewCanvas& c) { c.Zoom /= 2, *c.Log << QStringLiteral("out"); });
    add("mnScale1", [](TViewCanvas& c) { c.Zoom = 1; });
    add("mnScale16", [](TViewCanvas& c) { c.Zoom = 16; });
    add("aDisplayAutoZoom", [](TViewCanvas& c) { c.Auto = !c.Auto; });
    add("aDisplayLargeGrid", [](TViewCanvas& c) { c.Large = !c.Large; });
    TViewDoc* doc = Open(TDocumentKind::Icon, "icon");
    doc->canvas_.Zoom = 64;
    main->UpdateUIOnIdle();
    EXPECT_FALSE(A("aDisplayZoomIn")->isEnabled());
    A("aDisplayZoomIn")->trigger();
    EXPECT_EQ(doc->canvas_.Zoom, 64);
    Trigger("aDisplayZoomOut");
    EXPECT_EQ(doc->canvas_.Zoom, 32);
    Trigger("mnScale1");
    EXPECT_EQ(doc->canvas_.Zoom, 1);
    EXPECT_FALSE(A("aDisplayZoomOut")->isEnabled());
    A("aDisplayZoomOut")->trigger();
    EXPECT_EQ(doc->canvas_.Zoom, 1);
    EXPECT_EQ(log, QStringList{QStringLiteral("out")});
    Trigger("mnScale16");
    EXPECT_EQ(doc->canvas_.Zoom, 16);
    Trigger("aDisplayAutoZoom");
    EXPECT_TRUE(doc->canvas_.Auto);
    EXPECT_TRUE(A("aDisplayAutoZoom")->isChecked());

    // The grid items show the settings: off in one editor, unchecked in the next one too.
    ASSERT_TRUE(A("aDisplayGrid")->isChecked());
    test::AppSettings().View.Grid = false;
    Open(TDocumentKind::Cursor, "cursor");
    EXPECT_FALSE(A("aDisplayGrid")->isChecked());
    Trigger("aDisplayLargeGrid");
    EXPECT_TRUE(A("aDisplayLargeGrid")->isChecked());
    // A library registers none of them.
    Open(TDocumentKind::IconLibrary, "lib");
    for (const char* name : {"aDisplayZoomIn", "aDisplayAutoZoom", "mnScale16", "aDisplayLargeGrid"})
        EXPECT_FALSE(A(name)->isEnabled()) << name;
}

TEST_F(ViewCommands, LibraryMarksFollowTheGridAndItsCommandsAreTheLibrarysOwn)
{
    // The marks come from the grid's look; what the items do is the library windows' entries,
    // which this stand-in does not register: the items are there but do nothing.
    TViewDoc* lib = Open(TDocumentKind::CursorLibrary, "clib");
    lib->grid_.Look.ViewSize = 48;
    lib->grid_.Look.Captions = true;
    main->UpdateUIOnIdle();
    EXPECT_TRUE(A("aDisplayIcon48")->isChecked());
    EXPECT_FALSE(A("aDisplayIcon32")->isChecked());
    EXPECT_TRUE(A("aDisplayIconCaptions")->isChecked());
    const bool captions = test::AppSettings().IconGrid.grCaption;
    log.clear();
    Trigger("aDisplayIconWinSize");
    Trigger("aDisplayIconCaptions");
    Trigger("aDisplayDefault");
    EXPECT_EQ(lib->grid_.Look.ViewSize, 48);
    EXPECT_EQ(test::AppSettings().IconGrid.grCaption, captions);
    EXPECT_TRUE(log.isEmpty()) << log.join(';').toStdString();
    // An editor: every library mark off.
    Open(TDocumentKind::Icon, "icon");
    EXPECT_FALSE(A("aDisplayIcon48")->isChecked());
    EXPECT_FALSE(A("aDisplayIconCaptions")->isChecked());
}

TEST_F(ViewCommands, PreviewItemsAndControlsOverEveryDocument)
{
    // The preview entries as the layers register them: the look on icon libraries and icon
    // editors, marked by their own style; on cursor libraries without a look of their own; the
    // pane colour on every editor.
    for (const auto& [name, style] : {std::pair{"mnPreviewUsualView", 0}, std::pair{"mnPreviewiOSTabBar", 1}}) {
        TDocumentCommand look = TCommandRegistry::On<TViewDoc>([style = style](TViewDoc& d) {
            if (d.Kind() == TDocumentKind::IconLibrary)
                d.grid_.PreviewStyle = style;
            else if (d.Kind() == TDocumentKind::Icon)
                d.PreviewMode = style, *d.images_.Log << d.objectName() + QStringLiteral(" mode %1").arg(style);
        });
        services.Commands.Add(QLatin1String(name), {TDocumentKind::CursorLibrary}, look);
        look.Checked = [style = style](TDocumentWindow& d) {
            auto* v = dynamic_cast<TViewDoc*>(&d);
            return v && (v->Kind() == TDocumentKind::Icon ? v->PreviewMode : v->grid_.PreviewStyle) == style;
        };
        services.Commands.Add(QLatin1String(name), {TDocumentKind::IconLibrary, TDocumentKind::Icon}, look);
    }
    services.Commands.Add(QStringLiteral("mnPreviewPaneColor"),
                          {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation},
                          TCommandRegistry::On<TViewDoc>([](TViewDoc& d) {
                              *d.images_.Log << d.objectName() + QStringLiteral(" preview color");
                          }));
    TViewDoc* iconLib = Open(TDocumentKind::IconLibrary, "lib");
    Trigger("mnPreviewiOSTabBar");
    EXPECT_EQ(iconLib->grid_.PreviewStyle, 1);
    EXPECT_TRUE(A("mnPreviewiOSTabBar")->isChecked());
    EXPECT_TRUE(A("mnPreviewLibraryBGColor")->isEnabled());
    EXPECT_FALSE(A("mnPreviewPaneColor")->isEnabled());
    TViewDoc* icon = Open(TDocumentKind::Icon, "icon");
    EXPECT_TRUE(A("mnPreviewUsualView")->isChecked()); // the icon editor's mode 0
    log.clear();
    Trigger("mnPreviewiOSTabBar");
    Trigger("mnPreviewPaneColor");
    EXPECT_EQ(log, (QStringList{QStringLiteral("icon mode 1"), QStringLiteral("icon preview color")}));
    EXPECT_TRUE(A("mnPreviewiOSTabBar")->isChecked());
    EXPECT_EQ(iconLib->grid_.PreviewStyle, 1);
    icon->PreviewMode = 0;
    main->UpdateUIOnIdle();
    EXPECT_TRUE(A("mnPreviewUsualView")->isChecked());
    // A cursor editor has no tab-bar look: the item is off and reaches nothing; the marks stay.
    Open(TDocumentKind::Cursor, "cursor");
    EXPECT_FALSE(A("mnPreviewiOSTabBar")->isEnabled());
    EXPECT_TRUE(A("mnPreviewPaneColor")->isEnabled());
    EXPECT_TRUE(A("mnPreviewUsualView")->isChecked());
    log.clear();
    A("mnPreviewiOSTabBar")->setEnabled(true);
    Trigger("mnPreviewiOSTabBar");
    EXPECT_TRUE(log.isEmpty()) << log.join(';').toStdString();
    // A cursor library's grid has none either: the item runs its entry, which leaves it.
    TViewDoc* cursorLib = Open(TDocumentKind::CursorLibrary, "clib");
    EXPECT_TRUE(A("mnPreviewiOSTabBar")->isEnabled());
    Trigger("mnPreviewiOSTabBar");
    EXPECT_EQ(cursorLib->grid_.PreviewStyle, 0);
    EXPECT_FALSE(A("aDisplayPlay")->isEnabled());
    log.clear();
    Trigger("mnDisplayLocalToolBar");
    Trigger("mnViewPreviewArea");
    EXPECT_FALSE(PreviewAreaShown);
    EXPECT_EQ(log, (QStringList{QStringLiteral("lib toolbar 0"), QStringLiteral("icon toolbar 0"),
                                QStringLiteral("cursor toolbar 0"), QStringLiteral("clib toolbar 0"),
                                QStringLiteral("icon refresh"), QStringLiteral("cursor refresh")}));
    Trigger("mnViewPreviewArea");
    EXPECT_TRUE(PreviewAreaShown);
    EXPECT_TRUE(AnimateFrames);
    Open(TDocumentKind::Animation, "ani");
    EXPECT_TRUE(A("aDisplayPlay")->isChecked());
    log.clear();
    Trigger("aDisplayPlay");
    EXPECT_FALSE(AnimateFrames);
    EXPECT_FALSE(A("aDisplayPlay")->isChecked());
    // Only the active animation rebuilds its preview.
    EXPECT_EQ(log, QStringList{QStringLiteral("ani refresh")});
    Trigger("aDisplayPlay");
    EXPECT_TRUE(AnimateFrames);
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
} // namespace glint
