// The tool and drawing-option commands through the main window: each is the active editor's
// registered entry (stand-ins here), and their states follow the canvas's switches.
#include "shellui/MainWindowTest.h"
#include "recording.h"

#include "canvas/model/toolmode.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "appbase/model/settings.h"
#include "appbase/model/commandstate.h"
#include "appbase/linewidth_menu.h"
#include "support/GuiApp.h"
#include "support/TempHome.h"

#include "ui_fmLineWidthMenu.h"

#include <QAction>
#include <QMenu>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::TRecordingDocument;

// A canvas keeping its switches as a real one does: blend on turns image transparency off, each
// lock clears the other. Its setters are what the stand-in's entries run; its tool is a mode
// number, told to the shell as the command of the tool's row.
class TToolCanvas : public test::TTestCanvas {
public:
    QStringList* Log = nullptr;
    // Starts on the pencil's mode, so a freshly opened editor already shows aToolPencil checked
    // before any command has run.
    int CurrentMode = 4;
    int Bits = 32;
    bool IT = false, Blend = false, Over = false, AA = false, RGB = false, Alpha = false;
    int Filter = 0;
    // Looks the mode number up in the shared tool table and hands back that row's command name. A
    // mode without a row gives an empty string, and so does a row whose Action is empty, so no
    // tool command is named then.
    QString ToolCommand() const override
    {
        const TToolRow* tool = FindTool(TToolMode(CurrentMode));
        return tool ? QLatin1String(tool->Action) : QString();
    }
    int ImageBits() const override { return Bits; }
    bool ImageTransparency() const override { return IT; }
    bool BlendImages() const override { return Blend; }
    // Clears image transparency only when blend goes on. Switching blend off leaves IT alone, so
    // aDrawTrOn can set IT first and call this with false afterwards without losing it.
    void SetBlendImages(bool on)
    {
        Blend = on;
        if (on)
            IT = false;
    }
    bool PaintOver() const override { return Over; }
    int ResampleFilter() const override { return Filter; }
    bool AntiAlias() const override { return AA; }
    bool LockRGB() const override { return RGB; }
    // Through the two lock setters at most one lock is on, while both may be off: releasing one
    // does not bring the other back.
    void SetLockRGB(bool on)
    {
        RGB = on;
        if (on)
            Alpha = false;
    }
    bool LockAlpha() const override { return Alpha; }
    void SetLockAlpha(bool on)
    {
        Alpha = on;
        if (on)
            RGB = false;
    }
};

class TToolDoc : public TRecordingDocument {
public:
    TToolDoc(TDocumentKind kind, QStringList* log) : TRecordingDocument(kind, QStringLiteral("doc"), log)
    {
        // The canvas's Log starts out null and the logging entries dereference it unchecked, so it
        // must be set before a command can run.
        canvas_.Log = log;
    }
    // The canvas_ member exists for every kind, but only editor kinds expose it. A library
    // document returns null here, which is how the shell sees a document without a canvas.
    TCanvasView* CanvasView() override { return IsEditorKind(Kind()) ? &canvas_ : nullptr; }
    TToolCanvas canvas_;
};

class ToolCommands : public test::MainWindowTest {
protected:
    // The stand-in registers the Tools menu as the editors do, on the editors' kinds alone.
    void SetUp() override
    {
        test::MainWindowTest::SetUp();
        // Wraps a function on the canvas as a registry entry for the three editor kinds. The
        // function is captured by value because the registry calls it long after SetUp has
        // returned.
        auto add = [this](const QString& name, std::function<void(TToolCanvas&)> run) {
            services.Commands.Add(name, {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation},
                                  TCommandRegistry::On<TToolDoc>([run](TToolDoc& d) { run(d.canvas_); }));
        };
        // Rows with an empty Action, such as the one for tmButton, have no command to register.
        // The mode is copied into each entry, so running it only writes that number to the canvas.
        for (const TToolRow& tool : Tools())
            if (*tool.Action)
                add(QLatin1String(tool.Action), [mode = int(tool.Mode)](TToolCanvas& c) { c.CurrentMode = mode; });
        const auto& patterns = PixelPatternItems();
        // The zero-based place in PixelPatternItems is the number logged: mnFillOddpixel stands at
        // index 3 and so logs "pattern 3".
        for (int pattern = 0; pattern < int(patterns.size()); ++pattern)
            add(QLatin1String(patterns[size_t(pattern)]),
                [pattern](TToolCanvas& c) { *c.Log << QStringLiteral("pattern %1").arg(pattern); });
        add(QStringLiteral("mnGradientFill"), [](TToolCanvas& c) { *c.Log << QStringLiteral("gradient"); });
        add(QStringLiteral("mnSelectGradientFill"), [](TToolCanvas& c) { *c.Log << QStringLiteral("choose gradient"); });
        add(QStringLiteral("aDrawTrOn"), [](TToolCanvas& c) { c.IT = true, c.SetBlendImages(false); });
        add(QStringLiteral("aDrawTrOff"), [](TToolCanvas& c) { c.IT = false, c.SetBlendImages(false); });
        add(QStringLiteral("aDrawTrBlend"), [](TToolCanvas& c) { c.SetBlendImages(true); });
        // The switch entries from here to aLockAlpha copy the action's checked state instead of
        // flipping the canvas's own. This works because QAction toggles a checkable action before
        // it emits triggered, so the entry already reads the new state.
        add(QStringLiteral("aDrawBlendPixels"), [this](TToolCanvas& c) { c.Over = A("aDrawBlendPixels")->isChecked(); });
        add(QStringLiteral("aDrawSmooth"), [this](TToolCanvas& c) { c.Filter = A("aDrawSmooth")->isChecked() ? 6 : 0; });
        add(QStringLiteral("aAntiAlias"), [this](TToolCanvas& c) { c.AA = A("aAntiAlias")->isChecked(); });
        add(QStringLiteral("aLockRGB"), [this](TToolCanvas& c) { c.SetLockRGB(A("aLockRGB")->isChecked()); });
        add(QStringLiteral("aLockAlpha"), [this](TToolCanvas& c) { c.SetLockAlpha(A("aLockAlpha")->isChecked()); });
        add(QStringLiteral("aLineWidth"), [](TToolCanvas& c) { *c.Log << QStringLiteral("width"); });
        add(QStringLiteral("mnHiddenMoveLeft"), [](TToolCanvas& c) { *c.Log << QStringLiteral("move(-1,0)"); });
        add(QStringLiteral("mnHiddenMoveDown"), [](TToolCanvas& c) { *c.Log << QStringLiteral("move(0,1)"); });
    }
    // The idle update at the end brings the actions in line with the new active document, so a
    // test can check their states straight after opening.
    TToolDoc* Open(TDocumentKind kind)
    {
        auto* d = new TToolDoc(kind, &log);
        d->ShowAndActivate();
        main->UpdateUIOnIdle();
        return d;
    }
    QAction* A(const char* name) { return main->Action(QLatin1String(name)); }
    // The first idle update refreshes the enabled states after direct changes to the canvas, since
    // QAction ignores trigger() while disabled. The second one lets the checks follow whatever the
    // entry changed.
    void Trigger(const char* name)
    {
        main->UpdateUIOnIdle();
        A(name)->trigger();
        main->UpdateUIOnIdle();
    }
};

TEST_F(ToolCommands, EachToolSelectsItsMode)
{
    TToolDoc* doc = Open(TDocumentKind::Icon);
    for (const TToolRow& tool : Tools()) {
        // The text command asks for a text instead (mode 7 only marks its item).
        if (!*tool.Action || tool.Mode == tmHotSpot || tool.Mode == tmText)
            continue;
        // Resets to a number that no tool uses, so the entry itself has to write the mode. Without
        // it the pencil's turn could pass on the starting value 4 even if nothing ran.
        doc->canvas_.CurrentMode = -5;
        Trigger(tool.Action);
        EXPECT_EQ(doc->canvas_.CurrentMode, int(tool.Mode)) << tool.Action;
        EXPECT_TRUE(A(tool.Action)->isChecked()) << tool.Action;
    }
    EXPECT_EQ(QLatin1String(FindTool(tmButton)->Action), QLatin1String(""));
    // The hot-spot tool belongs to cursors and animations.
    EXPECT_FALSE(A("aToolHotSpot")->isVisible());
    // The icon document stays open; the item becomes visible because the cursor document is now
    // the active one.
    TToolDoc* cursor = Open(TDocumentKind::Cursor);
    EXPECT_TRUE(A("aToolHotSpot")->isVisible());
    Trigger("aToolHotSpot");
    EXPECT_EQ(cursor->canvas_.CurrentMode, 17);
}

TEST_F(ToolCommands, TheCanvasModeDecidesTheCheckedTool)
{
    TToolDoc* doc = Open(TDocumentKind::Icon);
    EXPECT_TRUE(A("aToolPencil")->isChecked());
    Trigger("aToolColorPick");
    EXPECT_TRUE(A("aToolColorPick")->isChecked());
    // Writes the mode behind the shell's back, with no command involved. Only the idle update,
    // which asks the canvas again, can move the check from the picker to the pencil.
    doc->canvas_.CurrentMode = 4; // the picker went back by itself
    main->UpdateUIOnIdle();
    EXPECT_TRUE(A("aToolPencil")->isChecked());
    EXPECT_FALSE(A("aToolColorPick")->isChecked());
    doc->canvas_.CurrentMode = 16;
    main->UpdateUIOnIdle();
    for (const char* name : {"aToolSelector", "aToolPencil", "aToolColorPick", "aToolErase", "aToolArc"})
        EXPECT_FALSE(A(name)->isChecked()) << name;
}

TEST_F(ToolCommands, SwitchesFollowTheImageDepth)
{
    TToolDoc* doc = Open(TDocumentKind::Icon);
    struct Row {
        int bits;
        bool antiAlias, paintOver, lockRGB, lockAlpha;
    };
    // At 24 bits all four switches are off, at 8 bits only the RGB lock is available, at 32 bits
    // all are. The 32-bit row has to come last, because the triggers below need enabled actions.
    for (const Row& r : {Row{24, false, false, false, false}, Row{8, false, false, true, false}, Row{32, true, true, true, true}}) {
        doc->canvas_.Bits = r.bits;
        main->UpdateUIOnIdle();
        EXPECT_EQ(A("aAntiAlias")->isEnabled(), r.antiAlias) << r.bits;
        EXPECT_EQ(A("aDrawBlendPixels")->isEnabled(), r.paintOver) << r.bits;
        EXPECT_EQ(A("aLockRGB")->isEnabled(), r.lockRGB) << r.bits;
        EXPECT_EQ(A("aLockAlpha")->isEnabled(), r.lockAlpha) << r.bits;
    }
    Trigger("aLockRGB");
    EXPECT_TRUE(doc->canvas_.RGB);
    // Locking alpha while RGB is locked makes the canvas clear RGB, and the following idle update
    // then unchecks aLockRGB although that action was not triggered itself.
    Trigger("aLockAlpha");
    EXPECT_TRUE(doc->canvas_.Alpha);
    EXPECT_FALSE(doc->canvas_.RGB);
    EXPECT_FALSE(A("aLockRGB")->isChecked());
    Trigger("aAntiAlias");
    EXPECT_TRUE(doc->canvas_.AA);
    Trigger("aDrawBlendPixels");
    EXPECT_TRUE(doc->canvas_.Over);
    Trigger("aDrawSmooth");
    EXPECT_EQ(doc->canvas_.Filter, 6);
    EXPECT_TRUE(A("aDrawSmooth")->isChecked());
    Trigger("aDrawSmooth");
    EXPECT_EQ(doc->canvas_.Filter, 0);
    EXPECT_FALSE(A("aDrawSmooth")->isChecked());
}

TEST_F(ToolCommands, BlendThenImageTransparencyOn)
{
    TToolDoc* doc = Open(TDocumentKind::Icon);
    // Begins with transparency on, so that its being off after the blend command proves the setter
    // cleared it.
    doc->canvas_.IT = true;
    Trigger("aDrawTrBlend");
    EXPECT_TRUE(doc->canvas_.Blend);
    EXPECT_FALSE(doc->canvas_.IT);
    EXPECT_TRUE(A("aDrawTrBlend")->isChecked());
    EXPECT_FALSE(A("aDrawTrOff")->isChecked());
    Trigger("aDrawTrOn");
    EXPECT_FALSE(doc->canvas_.Blend);
    EXPECT_TRUE(doc->canvas_.IT);
    EXPECT_TRUE(A("aDrawTrOn")->isChecked());
    EXPECT_FALSE(A("aDrawTrBlend")->isChecked());
    Trigger("aDrawTrOff");
    EXPECT_FALSE(doc->canvas_.IT);
    EXPECT_TRUE(A("aDrawTrOff")->isChecked());
}

TEST_F(ToolCommands, NothingWithoutACanvas)
{
    main->show();
    QTest::keyClick(main.get(), Qt::Key_P);
    for (const char* name : {"aToolPencil", "aDrawTrOn", "aDrawSmooth", "aLineWidth", "mnHiddenMoveRight", "mnGradientFill"})
        Trigger(name);
    // With a library active there is a document but no canvas, and the entries are not registered
    // for its kind. The log is checked once at the end, covering both this half and the one with
    // no document at all.
    Open(TDocumentKind::IconLibrary);
    for (const char* name : {"aToolPencil", "aDrawTrBlend", "mnFillOddpixel"})
        Trigger(name);
    EXPECT_TRUE(log.isEmpty()) << log.join(u';').toStdString();
    EXPECT_FALSE(A("aDrawTrOn")->isEnabled());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ToolCommands, ColorFillMovesAndLineWidthReachTheEditorOnly)
{
    TToolDoc* doc = Open(TDocumentKind::Animation);
    doc->canvas_.CurrentMode = 6;
    main->UpdateUIOnIdle();
    EXPECT_EQ(A("mnFillOtherpixel")->statusTip(), QStringLiteral("Paints every other pixel"));
    EXPECT_TRUE(A("mnFillEveryPixel")->isChecked());
    Trigger("mnFillOddpixel");
    Trigger("mnGradientFill");
    Trigger("mnSelectGradientFill");
    Trigger("mnHiddenMoveLeft");
    Trigger("mnHiddenMoveDown");
    // The entries only log, so this list proves both that each command reached the editor and that
    // they ran in the order triggered.
    EXPECT_EQ(log, (QStringList{QStringLiteral("pattern 3"), QStringLiteral("gradient"), QStringLiteral("choose gradient"),
                                QStringLiteral("move(-1,0)"), QStringLiteral("move(0,1)")}));
    log.clear();
    Trigger("aLineWidth");
    EXPECT_EQ(log, QStringList{QStringLiteral("width")});
    // A library registers none of them: disabled, and nothing runs.
    Open(TDocumentKind::IconLibrary);
    // Drops anything logged so far, so that a later entry can only come from the forced triggers
    // below.
    log.clear();
    for (const char* name : {"mnFillOddpixel", "mnGradientFill", "mnHiddenMoveLeft", "aLineWidth"}) {
        EXPECT_FALSE(A(name)->isEnabled()) << name;
        // Forces the action on, because a disabled one would swallow trigger() and the empty log
        // would prove nothing about dispatch. The Trigger helper is avoided here, as its idle
        // update would disable the action again first.
        A(name)->setEnabled(true);
        A(name)->trigger();
    }
    EXPECT_TRUE(log.isEmpty()) << log.join(u';').toStdString();
}

TEST_F(ToolCommands, EffectsFollowTheImageAndTheColours)
{
    TToolDoc* doc = Open(TDocumentKind::Icon);
    doc->canvas_.Bits = 24;
    main->UpdateUIOnIdle();
    EXPECT_FALSE(A("mnEffectsDropShadow")->isEnabled());
    EXPECT_FALSE(A("mnEffectsCircleShape")->isEnabled());
    EXPECT_TRUE(A("mnEffectsSmoothSharp")->isEnabled());
    EXPECT_TRUE(A("mnEffectsGrayscale")->isEnabled());
    EXPECT_TRUE(main->Menu(QStringLiteral("mnPal"))->menuAction()->isEnabled());
    doc->canvas_.A = 0x20000001; // transparent
    doc->canvas_.B = 0x20000002; // inverted
    main->UpdateUIOnIdle();
    EXPECT_FALSE(A("mnEffectsStroke")->isEnabled());
    EXPECT_FALSE(A("mnEffectsMergeBC")->isEnabled());
    // Only the depth changes while both colours stay as set above, so the depth alone is what
    // makes mnEffectsMergeBC available again.
    doc->canvas_.Bits = 32;
    main->UpdateUIOnIdle();
    EXPECT_TRUE(A("mnEffectsMergeBC")->isEnabled());
    EXPECT_TRUE(A("mnEffectsDropShadow")->isEnabled());
    // One bit is the case where the palette menu goes off; at 24 bits it was still on.
    doc->canvas_.Bits = 1;
    main->UpdateUIOnIdle();
    EXPECT_FALSE(main->Menu(QStringLiteral("mnPal"))->menuAction()->isEnabled());
    EXPECT_FALSE(A("mnEffectsSmoothSharp")->isEnabled());
    // A library with nothing selected: every effect off, the palette's Save too.
    const bool clearMask = A("mnEffectsClearMask")->isEnabled();
    Open(TDocumentKind::IconLibrary);
    for (const char* name : {"mnEffectsHot", "mnEffectsGrayscale", "mnEffectsDropShadow", "aPalSave"})
        EXPECT_FALSE(A(name)->isEnabled()) << name;
    EXPECT_FALSE(main->Menu(QStringLiteral("mnRotate"))->menuAction()->isEnabled());
    // Compares with the state noted before the library opened, whichever it was: switching to a
    // library must leave this item as it stood, unlike the effects above.
    EXPECT_EQ(A("mnEffectsClearMask")->isEnabled(), clearMask);
}

} // namespace
} // namespace glint
