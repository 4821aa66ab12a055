// The editors' view as the main window reaches it: zoom by menu, key (the keypad's too, as an X
// server sends it) and wheel with the status bar following, the pixel grid dotted from the
// program's pattern lines and switched off by its item, the large and perspective grids, the
// preview pane's height, the circle shapes the ellipse tools read, and an idle pass that leaves a
// quiet program asleep.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/MainHarness.h"

#include "canvas/model/pixelcanvas.h"
#include "canvas/pixelcanvas_widget.h"
#include "canvas/palettepanel.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/appstate.h"
#include "appbase/model/settings.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/X11Run.h"
#include "dialogs/options_dialog.h"
#include "platform/inifile.h"

#include "ui_fmConfiguration.h"
#include "support/ProgramSettings.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QDialog>
#include <QDir>
#include <QKeySequenceEdit>
#include <QTreeWidget>
#include <QTabWidget>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace glint {
namespace {

using test::RunOracle;

// An opaque square icon of one colour, made by ImageMagick and icotool.
QString MakeSolidIcon(const QDir& dir, int side, const char* colour)
{
    const QString png = dir.filePath(QStringLiteral("solid%1.png").arg(side));
    const QString ico = dir.filePath(QStringLiteral("solid%1.ico").arg(side));
    test::MakePng(png, side, colour);
    EXPECT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("-o"), ico, png}, "icoutils"));
    return ico;
}

// The main window with the editors as its document makers at a fixed size, shown unless asked
// not to be yet.
class ViewWindow : public test::MainWithEditors {
public:
    explicit ViewWindow(bool shown = true, QSize size = QSize(1100, 800)) : MainWithEditors(size, shown) {}
    QString ZoomPanel() const { return main->StatusPanel(4)->text().trimmed(); }
    // A new editor of the kind with its canvas at zoom 4.
    TIconEditorWindow* NewAtZoom4(const char* make)
    {
        TIconEditorWindow* editor = New(make);
        EXPECT_TRUE(editor) << make;
        if (editor) {
            Trigger("mnScale4");
            EXPECT_EQ(editor->Canvas().Box().Viewport().Scale, 4);
        }
        return editor;
    }
};

// What the canvas shows on screen, in its viewport's pixels.
QImage CanvasPixels(TIconEditorWindow& editor)
{
    QWidget* viewport = editor.Canvas().viewport();
    return viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The colours of the canvas's screen along the vertical line through image column x.
QSet<QRgb> ColumnColours(TIconEditorWindow& editor, int x)
{
    const QImage shown = CanvasPixels(editor);
    TPixelCanvas& box = editor.Canvas().Box();
    const TPoint top = box.Viewport().ImageToClient(x, 0), bottom = box.Viewport().ImageToClient(x, box.Image()->Height());
    QSet<QRgb> colours;
    for (int y = top.Y + 1; y < bottom.Y - 1; ++y)
        colours.insert(shown.pixel(top.X, y) & 0xFFFFFF);
    return colours;
}

TEST(EditorView, ZoomCommandsReachEveryEditorAndTheStatusBar)
{
    QTemporaryDir dir;
    ViewWindow m;
    struct TKind {
        const char* Label;
        std::function<TIconEditorWindow*()> Make;
        bool ZoomInViewMenu;
    };
    const TKind kinds[] = {
        {"icon", [&] { return m.Open(MakeSolidIcon(QDir(dir.path()), 16, "red")); }, true},
        {"cursor", [&] { return m.New("aFileNewCursor"); }, true},
        {"animation", [&] { return m.New("aFileNewAni"); }, false},
    };
    for (const TKind& kind : kinds) {
        SCOPED_TRACE(kind.Label);
        TIconEditorWindow* editor = kind.Make();
        ASSERT_TRUE(editor);
        TPixelCanvas& box = editor->Canvas().Box();
        QScrollBar* bar = editor->Canvas().horizontalScrollBar();
        const QList<QAction*> viewMenu = m.main->Menu(QStringLiteral("mnView"))->actions();
        EXPECT_EQ(viewMenu.contains(m.main->Action(QStringLiteral("aDisplayZoomIn"))), kind.ZoomInViewMenu);

        const struct {
            const char* Command;
            int Zoom;
        } steps[] = {{"mnScale8", 8}, {"aDisplayZoomIn", 9}, {"aDisplayZoomOut", 8}, {"mnScale16", 16},
                     {"mnScale1", 1}, {"aDisplayZoomOut", 1}, {"aDisplayZoomIn", 2}};
        for (const auto& step : steps) {
            m.Trigger(step.Command);
            EXPECT_EQ(box.Viewport().Scale, step.Zoom) << step.Command;
            EXPECT_FALSE(box.Viewport().AutoScale()) << step.Command;
            EXPECT_EQ(m.ZoomPanel(), QStringLiteral("%1:1").arg(step.Zoom)) << step.Command;
        }
        // The scroll range follows the zoom: a 64-fold image is larger than the canvas.
        m.Trigger("mnScale1");
        EXPECT_EQ(bar->maximum(), 0);
        for (int i = 1; i < 64; ++i)
            m.Trigger("aDisplayZoomIn");
        EXPECT_EQ(box.Viewport().Scale, 64);
        EXPECT_FALSE(m.main->Action(QStringLiteral("aDisplayZoomIn"))->isEnabled());
        m.Trigger("aDisplayZoomIn");
        EXPECT_EQ(box.Viewport().Scale, 64);
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->maximum(), box.Viewport().RangeX - editor->Canvas().viewport()->width());

        m.Trigger("aDisplayAutoZoom");
        EXPECT_TRUE(box.Viewport().AutoScale());
        EXPECT_LT(box.Viewport().Scale, 64);
        EXPECT_TRUE(m.main->Action(QStringLiteral("aDisplayAutoZoom"))->isChecked());
        EXPECT_EQ(m.ZoomPanel(), QStringLiteral("%1:1").arg(box.Viewport().Scale));
    }
}

// An icon opened is fitted to the canvas: when the window is already on screen (File > Open)
// and when the window shows after the open (a file named at start-up). An image too large to zoom
// stays at actual size, which ends automatic zoom.
TEST(EditorView, OpenedIconIsFittedToTheCanvas)
{
    QTemporaryDir dir;
    const struct {
        const char* Label;
        bool ShownBeforeOpen;
        QSize Window;
        int Side;
        bool AutoAfter;
    } cases[] = {
        {"open into a shown window", true, QSize(1100, 800), 16, true},
        {"open before the window shows", false, QSize(1100, 800), 16, true},
        {"larger than the canvas", true, QSize(700, 500), 256, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        ViewWindow m(c.ShownBeforeOpen, c.Window);
        const QString icon = MakeSolidIcon(QDir(dir.path()), c.Side, "blue");
        TIconEditorWindow* editor = m.Open(icon);
        ASSERT_TRUE(editor);
        if (!c.ShownBeforeOpen) {
            m.main->show();
            m.Settle();
        }
        TPixelCanvas& box = editor->Canvas().Box();
        const QWidget* viewport = editor->Canvas().viewport();
        // The canvas keeps a margin of 2 pixels on every side.
        const int fit = std::max(1, std::min((viewport->width() - 4) / c.Side, (viewport->height() - 4) / c.Side));
        EXPECT_EQ(box.Viewport().Scale, fit);
        EXPECT_EQ(box.Viewport().AutoScale(), c.AutoAfter);
        EXPECT_EQ(m.ZoomPanel(), QStringLiteral("%1:1").arg(fit));
        if (c.AutoAfter)
            EXPECT_GT(fit, 1);
    }
}

TEST(EditorView, KeypadKeysAndCtrlWheelZoom)
{
    QTemporaryDir dir;
    ViewWindow m;
    for (const char* make : {"aFileNewIcon", "aFileNewAni"}) {
        SCOPED_TRACE(make);
        TIconEditorWindow* editor = m.NewAtZoom4(make);
        ASSERT_TRUE(editor);
        TPixelCanvas& box = editor->Canvas().Box();
        QWidget* viewport = editor->Canvas().viewport();
        viewport->setFocus();
        QTest::keyClick(viewport, Qt::Key_Plus, Qt::KeypadModifier);
        m.Settle();
        EXPECT_EQ(box.Viewport().Scale, 5);
        QTest::keyClick(viewport, Qt::Key_Minus, Qt::KeypadModifier);
        QTest::keyClick(viewport, Qt::Key_Minus, Qt::KeypadModifier);
        m.Settle();
        EXPECT_EQ(box.Viewport().Scale, 3);
        EXPECT_EQ(m.ZoomPanel(), QStringLiteral("3:1"));

        const QPointF at(viewport->width() / 2, viewport->height() / 2);
        auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
            QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &event);
            m.Settle();
        };
        wheel(120, Qt::ControlModifier);
        EXPECT_EQ(box.Viewport().Scale, 4);
        wheel(-240, Qt::ControlModifier);
        EXPECT_EQ(box.Viewport().Scale, 2);
        EXPECT_EQ(m.ZoomPanel(), QStringLiteral("2:1"));
        wheel(120, Qt::NoModifier); // scrolls, never zooms
        EXPECT_EQ(box.Viewport().Scale, 2);
        // The wheel keeps to the limits of the commands.
        for (int i = 0; i < 4; ++i)
            wheel(-120, Qt::ControlModifier);
        EXPECT_EQ(box.Viewport().Scale, 1);
    }
}

// Keys given in View > Options > Hotkeys outlive a restart, the keypad's defaults of the zoom
// commands included: Zoom In given Ctrl+Shift+I, Automatic Zoom given none and Zoom Out's key
// missing from the settings file (no key either) keep so in the menus, the keys and the file the
// next exit writes.
TEST(EditorView, HotkeysGivenInOptionsOutliveARestart)
{
    ViewWindow m;
    m.main->DialogRunner = [](QDialog& d) {
        auto* f = dynamic_cast<TOptionsDialog*>(&d);
        if (!f)
            return int(QDialog::Rejected);
        f->QuestionRunner = [](QDialog&) { return int(QDialog::Accepted); };
        const auto give = [f](const char* name, const QKeySequence& keys) {
            const int i = int(std::find_if(f->HotkeyItems.begin(), f->HotkeyItems.end(),
                                           [name](QAction* a) { return a->objectName() == QLatin1String(name); }) -
                              f->HotkeyItems.begin());
            ASSERT_LT(i, f->HotkeyItems.size()) << name;
            f->ui->tvMenu->setCurrentItem(f->HotkeyNodes[i]);
            f->ui->hk->setKeySequence(keys);
            f->ui->btSetHotkey->click();
        };
        f->ui->PageControl->setCurrentWidget(f->ui->tsHotkeys);
        give("aDisplayZoomIn", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
        give("aDisplayAutoZoom", QKeySequence());
        f->ui->btOk->click();
        return d.result();
    };
    // The zoom commands are in the menus while an editor is open.
    ASSERT_TRUE(m.NewAtZoom4("aFileNewIcon"));
    m.Trigger("mnOptions");
    m.Active()->SetModified(false);
    ASSERT_TRUE(m.main->close());
    const QString config = GetConfigFileName();
    {
        TMemIniFile ini(config);
        ASSERT_EQ(ini.ReadInteger(QStringLiteral("Hotkeys"), QStringLiteral("aDisplayZoomIn"), -1), 24649);
        ASSERT_EQ(ini.ReadInteger(QStringLiteral("Hotkeys"), QStringLiteral("ModifiedHotkeys"), -1), 1);
        ini.DeleteKey(QStringLiteral("Hotkeys"), QStringLiteral("aDisplayZoomOut"));
        ini.UpdateFile();
    }

    // Started again.
    m.main.reset();
    QCoreApplication::processEvents();
    m.main = std::make_unique<TMainWindow>(m.home.services, test::AppSettings());
    m.main->WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    m.main->resize(1100, 800);
    m.main->show();
    QApplication::setActiveWindow(m.main.get());
    QCoreApplication::processEvents();
    EXPECT_EQ(m.A("aDisplayZoomIn")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    EXPECT_EQ(m.A("aDisplayZoomIn")->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Ctrl+Shift+I"));
    EXPECT_TRUE(m.A("aDisplayZoomOut")->shortcut().isEmpty());
    EXPECT_TRUE(m.A("aDisplayAutoZoom")->shortcut().isEmpty());
    TIconEditorWindow* editor = m.NewAtZoom4("aFileNewIcon");
    ASSERT_TRUE(editor);
    TPixelCanvas& box = editor->Canvas().Box();
    QWidget* viewport = editor->Canvas().viewport();
    viewport->setFocus();
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        int Zoom;
    } presses[] = {
        {Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier, 5}, {Qt::Key_Plus, Qt::KeypadModifier, 5},
        {Qt::Key_Minus, Qt::KeypadModifier, 5},                   {Qt::Key_Asterisk, Qt::KeypadModifier, 5},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 6}, // the hidden Zoom In kept its key
    };
    for (const auto& press : presses) {
        QTest::keyClick(viewport, press.Key, press.Mods);
        m.Settle();
        EXPECT_EQ(box.Viewport().Scale, press.Zoom) << QKeySequence(QKeyCombination(press.Mods, press.Key)).toString().toStdString();
        EXPECT_FALSE(box.Viewport().AutoScale());
    }
    editor->SetModified(false);
    ASSERT_TRUE(m.main->close());
    const TMemIniFile ini(config);
    for (const auto& [name, code] : {std::pair{"aDisplayZoomIn", 24649}, {"aDisplayZoomOut", 0}, {"aDisplayAutoZoom", 0},
                                     {"mnHiddenZoomIn", 0x406B}, {"mnScale1", 0x6F}})
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Hotkeys"), QLatin1String(name), -1), code) << name;
}

// The keypad's plus and minus as an X server delivers them: xdotool's keys through XTEST to the
// focused canvas of the shown main window, matched against its shortcuts by the toolkit's X
// keyboard (which leaves the keypad flag out of the keys it tries).
TEST(EditorKeypadX11, UnderXvfb)
{
    if (!test::HaveProgram("Xvfb", "xvfb") || !test::HaveProgram("xdotool", "xdotool"))
        return;
    test::EnsureGuiApp();
    test::RunDisabledCasesUnderXvfb("EditorKeypadX11", 1);
}

TEST(EditorKeypadX11, DISABLED_KeypadPlusAndMinusZoomTheFocusedCanvas)
{
    test::EnsureGuiApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ViewWindow m;
    for (const char* make : {"aFileNewIcon", "aFileNewAni"}) {
        SCOPED_TRACE(make);
        TIconEditorWindow* editor = m.NewAtZoom4(make);
        ASSERT_TRUE(editor);
        TPixelCanvas& box = editor->Canvas().Box();
        m.main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m.main.get(), 20000));
        QWidget* viewport = editor->Canvas().viewport();
        viewport->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewport->hasFocus(); }, 20000));
        auto press = [&](const char* key, int scale) {
            bool ran = false;
            test::RunPumping(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(key)}, &ran);
            ASSERT_TRUE(ran);
            // The key has reached the window once the zoom changes; the ceiling only ends a
            // broken case.
            EXPECT_TRUE(QTest::qWaitFor([&] { return box.Viewport().Scale == scale; }, 10000))
                << key << " left the zoom at " << box.Viewport().Scale;
            m.Settle();
        };
        press("KP_Add", 5);
        press("KP_Subtract", 4);
        press("KP_Subtract", 3);
        EXPECT_EQ(m.ZoomPanel(), QStringLiteral("3:1"));
    }
}

TEST(EditorView, PixelGridIsDottedAndTheGridItemsSwitchTheCanvas)
{
    QTemporaryDir dir;
    ViewWindow m;
    TIconEditorWindow* editor = m.Open(MakeSolidIcon(QDir(dir.path()), 16, "red"));
    ASSERT_TRUE(editor);
    const QSet<QRgb> red{0xFF0000}, dots{0x808080, 0xC0C0C0};
    ASSERT_TRUE(test::AppSettings().View.Grid);

    // Dotted grey and silver from zoom 4; at zoom 3 the dotted grid is not drawn.
    m.Trigger("mnScale8");
    EXPECT_EQ(ColumnColours(*editor, 5), dots);
    EXPECT_EQ(ColumnColours(*editor, 5).size(), 2);
    for (int i = 0; i < 5; ++i)
        m.Trigger("aDisplayZoomOut");
    ASSERT_EQ(editor->Canvas().Box().Viewport().Scale, 3);
    EXPECT_EQ(ColumnColours(*editor, 5), red);
    m.Trigger("mnScale8");

    // View > Grid and Ctrl+G switch it off and on again.
    m.Trigger("aDisplayGrid");
    EXPECT_FALSE(test::AppSettings().View.Grid);
    EXPECT_EQ(ColumnColours(*editor, 5), red);
    QTest::keyClick(editor->Canvas().viewport(), Qt::Key_G, Qt::ControlModifier);
    m.Settle();
    EXPECT_TRUE(test::AppSettings().View.Grid);
    EXPECT_TRUE(m.main->Action(QStringLiteral("aDisplayGrid"))->isChecked());
    EXPECT_EQ(ColumnColours(*editor, 5), dots);

    // The large and perspective grids draw on the canvas while their items are checked.
    m.Trigger("aDisplayGrid");
    const QImage plain = CanvasPixels(*editor);
    for (const char* item : {"aDisplayLargeGrid", "aDisplayGridP"}) {
        SCOPED_TRACE(item);
        m.Trigger(item);
        EXPECT_TRUE(m.main->Action(QLatin1String(item))->isChecked());
        EXPECT_NE(CanvasPixels(*editor), plain);
        m.Trigger(item);
        EXPECT_EQ(CanvasPixels(*editor), plain);
    }
    m.Trigger("aDisplayLargeGrid");
    EXPECT_TRUE(test::AppSettings().View.GridL);
    EXPECT_NE(ColumnColours(*editor, 8), red);
}

// The program's own pattern lines reach a new editor's canvas when the main window made them.
TEST(EditorView, EditorsTakeTheStartUpPatternLinesAndCircleShapes)
{
    ViewWindow m;
    FreeCircleShapes();
    CircleShapesPath = QStringLiteral(GLINT_BINARY_DIR "/data/circles.shp");
    ASSERT_TRUE(QFileInfo::exists(CircleShapesPath));
    TIconEditorWindow* editor = m.New("aFileNewIcon");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->Canvas().Box().Viewport().GridPatternV, DotLineVertical.get());
    EXPECT_EQ(editor->Canvas().Box().Viewport().GridPatternH, DotLineHorizontal.get());
    ASSERT_EQ(CircleShapes(), nullptr);
    // Choosing the ellipse tool reads the circle shapes.
    m.Trigger("aToolEllipse");
    ASSERT_EQ(editor->CanvasView()->ToolCommand(), QStringLiteral("aToolEllipse"));
    ASSERT_NE(CircleShapes(), nullptr);
    EXPECT_FALSE(CircleShapes()->empty());
    FreeCircleShapes();
}

TEST(EditorView, PreviewPaneKeepsItsHeightAndShowsA256ImageInIt)
{
    QTemporaryDir dir;
    ViewWindow m;
    TIconEditorWindow* editor = m.Open(MakeSolidIcon(QDir(dir.path()), 256, "blue"));
    ASSERT_TRUE(editor);
    TEditorPanes& panes = editor->Panes();
    const int height = panes.PreviewHeight();
    EXPECT_GE(height, 200);
    // The picture is the image's top-left part, as large as the pane allows.
    const QPixmap shown = panes.impreview->pixmap();
    EXPECT_EQ(shown.height(), std::min(256, height - 4));
    EXPECT_EQ(shown.width(), std::min(256, panes.pnPreView->width() - 4));
    // A taller window gives the list the room, not the pane.
    m.main->resize(1100, 950);
    m.Settle();
    EXPECT_EQ(panes.PreviewHeight(), height);
}

TEST(EditorView, PalettePanelOfAn8BitImageFillsItsColumn)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    const QString png = d.filePath(QStringLiteral("p8.png")), ico = d.filePath(QStringLiteral("p8.ico"));
    ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {QStringLiteral("-size"), QStringLiteral("32x32"), QStringLiteral("gradient:yellow-navy"),
                           QStringLiteral("-colors"), QStringLiteral("200"), QStringLiteral("PNG8:") + png},
                          "imagemagick-6.q16"));
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("-b"), QStringLiteral("8"),
                                                      QStringLiteral("-o"), ico, png},
                          "icoutils"));
    ViewWindow m;
    TIconEditorWindow* editor = m.Open(ico);
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->CanvasView()->ImageBits(), 8);
    const TPalPanel& panel = *editor->Palette().PalPanel;
    // All 256 cells and the transparent and inverted cells lie inside the panel, and the panel
    // inside its column.
    auto check = [&] {
        const TPalLayout layout = panel.Layout();
        EXPECT_GE(layout.Cells.size(), 256u);
        for (const TRect& cell : layout.Cells) {
            EXPECT_LE(cell.Right, panel.width());
            EXPECT_LE(cell.Bottom, panel.height());
        }
        EXPECT_LE(layout.Inverted.Frame.Bottom, panel.height());
        EXPECT_LE(panel.geometry().bottom(), panel.parentWidget()->height());
        return layout.CellHeight;
    };
    const int cellHeight = check();
    // A taller window gives taller cells.
    m.main->resize(1100, 1000);
    m.Settle();
    EXPECT_GT(check(), cellHeight);
}

// Counts what would wake the event loop again after an idle pass.
class TWakeCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
        case QEvent::Paint:
        case QEvent::LayoutRequest:
        case QEvent::MetaCall:
            Events << QStringLiteral("%1 %2").arg(watched->objectName()).arg(int(event->type()));
            break;
        default:
            break;
        }
        return false;
    }
    QStringList Events;
};

TEST(EditorView, IdlePassOfAQuietProgramPostsNothing)
{
    QTemporaryDir dir;
    ViewWindow m;
    m.Open(MakeSolidIcon(QDir(dir.path()), 32, "green"));
    m.New("aFileNewCursor");
    m.New("aFileNewAni");
    for (int i = 0; i < 5; ++i)
        m.Settle();
    TWakeCounter counter;
    qApp->installEventFilter(&counter);
    for (int i = 0; i < 3; ++i) {
        m.main->UpdateUIOnIdle();
        QCoreApplication::processEvents();
    }
    qApp->removeEventFilter(&counter);
    EXPECT_TRUE(counter.Events.isEmpty()) << counter.Events.join(QLatin1Char(',')).toStdString();
}

} // namespace
} // namespace glint
