// Numbers typed into the number boxes of the effect, rotate and layer dialogs, opened through the
// main window's menus: a box takes every key of a number outside its range and reads it by the
// window's rule for such values (the rotation angle resets to 0, a shadow angle wraps round,
// other values stop at the nearest limit), never cutting digits into another number.
#include "editors/WindowInput.h"

#include "appbase/appexception.h"
#include "appbase/radiogroup.h"
#include "dialogs/newimage_dialogs.h"
#include "editors/model/iconeditor_document.h"
#include "iconformats/aniproject.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace glint {
namespace {

using MainWindow = test::MainWithEditors;

// What a box showed while typed into and once the focus left it for a button.
struct Typed {
    QString shown;
    int value = 0;
    QString left;
};

// In the shown dialog: the box focused, Ctrl+A, the keys, then a click on the button, which takes
// the focus from the box first. What the box showed; the dialog's result.
int TypeIntoBox(QDialog& d, const char* box, const char* keys, const char* button, Typed& typed)
{
    auto* number = d.findChild<QSpinBox*>(QLatin1String(box));
    auto* end = d.findChild<QAbstractButton*>(QLatin1String(button));
    EXPECT_TRUE(number && end) << box;
    if (!number || !end)
        return int(QDialog::Rejected);
    EXPECT_TRUE(number->isEnabled()) << box;
    number->setFocus(Qt::MouseFocusReason);
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused == number || (focused && focused->parentWidget() == number)) << box << " has the focus";
    QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused, QLatin1String(keys));
    typed.shown = number->text();
    typed.value = number->value();
    QTest::mouseClick(end, Qt::LeftButton);
    typed.left = number->text();
    return d.result();
}

// The dialog the command opens is shown, made active, and answered as the user does: a click on
// the check box named (when one is), the box focused, Ctrl+A, the keys, then a click on the
// button, which takes the focus from the box first.
Typed TypeInto(MainWindow& w, TIconEditorWindow& editor, const char* command, const char* check, const char* box,
               const char* keys, const char* button)
{
    Typed typed;
    bool opened = false;
    editor.DialogRunner = [&](QDialog& d) {
        opened = true;
        d.show();
        QApplication::setActiveWindow(&d);
        if (check) {
            auto* on = d.findChild<QCheckBox*>(QLatin1String(check));
            EXPECT_TRUE(on) << check;
            if (on && !on->isChecked())
                QTest::mouseClick(on, Qt::LeftButton, {}, QPoint(4, on->height() / 2));
        }
        return TypeIntoBox(d, box, keys, button, typed);
    };
    w.TriggerEnabled(command);
    editor.DialogRunner = {};
    // The main window is active again once the dialog closed, as the window manager makes it.
    QApplication::setActiveWindow(w.main.get());
    w.Settle();
    EXPECT_TRUE(opened) << command;
    return typed;
}

// Effects > Rotate > Arbitrary..., Ctrl+A in "Angle, °", a number typed, OK: past 360 either way
// the angle is 0 and the picture is what a turn by 0 makes of it; 360 and 40 are taken as typed.
TEST(TypedNumbers, TheRotationAngleTypedPastAFullTurnIsZero)
{
    QTemporaryDir dir;
    MainWindow w;
    TIconEditorWindow* editor = w.Open(test::RedBlockIcon(dir), 6);
    ASSERT_TRUE(editor);
    const std::vector<uint32_t> opened = test::CanvasPixels(*editor);
    const Typed zero = TypeInto(w, *editor, "mnRotateExt", nullptr, "edAngle", "0", "btOk");
    ASSERT_EQ(zero.value, 0);
    const std::vector<uint32_t> unturned = test::CanvasPixels(*editor);
    test::Key(w, *editor, Qt::Key_Z);
    ASSERT_EQ(test::CanvasPixels(*editor), opened) << "the turn undone";

    struct Case {
        const char* keys;
        int angle;
    };
    for (const Case& c : {Case{"400", 0}, Case{"-400", 0}, Case{"361", 0}, Case{"-361", 0}, Case{"1000", 0},
                          Case{"360", 360}, Case{"40", 40}}) {
        SCOPED_TRACE(c.keys);
        const Typed t = TypeInto(w, *editor, "mnRotateExt", nullptr, "edAngle", c.keys, "btOk");
        EXPECT_EQ(t.shown, QString::number(c.angle));
        EXPECT_EQ(t.value, c.angle);
        EXPECT_EQ(t.left, QString::number(c.angle));
        if (c.angle == 0)
            EXPECT_EQ(test::CanvasPixels(*editor), unturned) << "turned by 0";
        else if (c.angle == 40)
            EXPECT_NE(test::CanvasPixels(*editor), unturned) << "turned";
        test::Key(w, *editor, Qt::Key_Z);
        ASSERT_EQ(test::CanvasPixels(*editor), opened) << "the turn undone";
    }
}

// A number past a box's range typed into the other boxes of these dialogs: the shadow angles
// wrap round, the rest stop at the nearest limit, never at the number the first keys make.
TEST(TypedNumbers, BoxesTakeEveryKeyAndApplyTheirRule)
{
    struct Case {
        const char* command;
        const char* check;
        const char* box;
        const char* keys;
        int read;
    };
    const Case cases[] = {
        {"mnEffectsDropShadow", nullptr, "edAngle", "200", -180},
        {"mnEffectsDropShadow", nullptr, "edAngle", "-200", 180},
        {"mnEffectsDropShadow", nullptr, "edDist", "100", 64},
        {"mnEffectsDropShadow", nullptr, "edOpacity", "250", 100},
        {"mnEffectsHueSaturation", nullptr, "edHue", "500", 180},
        {"mnEffectsHueSaturation", nullptr, "edSaturation", "-150", -100},
        {"mnEffectsOpacity", nullptr, "edOpacity", "-150", -100},
        {"mnEffectsSmoothSharp", nullptr, "edSharp", "60", 48},
        {"mnEffectsSmoothSharp", nullptr, "edSmooth", "25", 20},
        {"mnEffectsContrast", nullptr, "edBri", "200", 100},
        {"mnEffectsAqua", nullptr, "edHLI", "150", 100},
        {"mnEffectsRoundCorners", nullptr, "edRadius", "99", 16},
        {"mnToolsLayerProps", "cbShadow", "edShadowAngle", "300", -180},
        {"mnToolsLayerProps", "cbShadow", "edShadowDist", "90", 64},
        {"mnToolsLayerProps", nullptr, "edOpacity", "300", 100},
    };
    QTemporaryDir dir;
    MainWindow w;
    TIconEditorWindow* editor = w.Open(test::RedBlockIcon(dir), 6);
    ASSERT_TRUE(editor);
    bool layers = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.box + " " + c.keys);
        if (!layers && QLatin1String(c.command) == QLatin1String("mnToolsLayerProps")) {
            w.Trigger("aViewLayers");
            ASSERT_TRUE(editor->LayerView());
            layers = true;
        }
        const Typed t = TypeInto(w, *editor, c.command, c.check, c.box, c.keys, "btCancel");
        EXPECT_EQ(t.value, c.read);
        EXPECT_EQ(t.left, QString::number(c.read)) << "the box once left";
    }
}

// The dialog a command opens through the given runner, answered as the user does: prepare's
// clicks first, then the box focused, Ctrl+A, the keys, and a click on OK, which takes the focus
// from the box first.
Typed TypeThenOk(MainWindow& w, TDialogRunner& runner, const char* command,
                 const std::function<void(QDialog&)>& prepare, const char* box, const char* keys)
{
    Typed typed;
    bool opened = false;
    runner = [&](QDialog& d) {
        opened = true;
        d.show();
        QApplication::setActiveWindow(&d);
        if (prepare)
            prepare(d);
        return TypeIntoBox(d, box, keys, "btOk", typed);
    };
    w.TriggerEnabled(command);
    runner = {};
    QApplication::setActiveWindow(w.main.get());
    w.Settle();
    EXPECT_TRUE(opened) << command;
    return typed;
}

// The number boxes of the size, grid, hot spot and frame dialogs, opened by their commands in the
// main window: a number past a box's range typed whole is read at the nearest limit, and OK
// gives the document that number, never the one its first keys make (5000 read 500, 300 read 30
// and -4 read 4 while a box refused the keys past its range).
TEST(TypedNumbers, SizeGridHotSpotAndFrameBoxesTakeTheWholeNumber)
{
    QTemporaryDir dir;
    MainWindow w;
    QStringList errors;
    SetExceptionHandler([&](const QString& m) { errors << m; });
    // At 30:1, as a small icon opens: the canvas made 3000 wide is drawn at that zoom too.
    TIconEditorWindow* icon = w.Open(test::RedBlockIcon(dir), 30);
    ASSERT_TRUE(icon);
    auto image = [](TIconEditorWindow* e) -> const TIconImage* {
        return e ? e->Document().Icon().Images().Get(e->Document().CurrentIndex() < 0 ? 0 : e->Document().CurrentIndex())
                 : nullptr;
    };
    struct Case {
        const char* what;
        std::function<TIconEditorWindow*()> editor; // the editor the command acts on (made anew or not)
        const char* command;
        bool mainAsks; // the main window's runner answers, not the editor's
        std::function<void(QDialog&)> prepare;
        const char* box;
        const char* keys;
        int read;
        std::function<int(TIconEditorWindow*)> result; // what the document got
    };
    TIconEditorWindow* cursor = nullptr;
    TIconEditorWindow* animation = nullptr;
    const auto newCursor = [&] {
        if (!cursor)
            cursor = w.New("aFileNewCursor");
        return cursor;
    };
    const auto newAnimation = [&] {
        if (!animation)
            animation = w.New("aFileNewAni");
        return animation;
    };
    const auto iconEditor = [&] {
        icon->ShowAndActivate();
        w.Settle();
        return icon;
    };
    const auto customSize = [](QDialog& d) {
        auto& form = static_cast<TNewImageDialog&>(d);
        form.pc->setCurrentWidget(form.tsWin);
        form.rgSize->SetItemIndex(7);
        form.cbSquare->setChecked(false);
        form.edHeight->setValue(20);
        form.rgColors->SetItemIndex(4);
    };
    const auto frameTime = [](TIconEditorWindow* e) {
        TAniProject* ani = e->Document().AniProject();
        return ani ? ani->Rates.GetItem(0) : -1;
    };
    const auto newWidth = [&](TIconEditorWindow*) {
        auto* made = dynamic_cast<TIconEditorWindow*>(w.main->ActiveChild.data());
        const TIconImage* i = made && made != icon ? image(made) : nullptr;
        const int width = i ? i->GetWidth() : -1;
        EXPECT_EQ(i ? i->GetHeight() : -1, 20);
        if (made && made != icon)
            made->SetModified(false), made->close();
        w.Settle();
        return width;
    };
    const Case cases[] = {
        {"canvas width", iconEditor, "mnToolsCanvasSize", false, {}, "edWidth", "5000", 3000,
         [&](TIconEditorWindow* e) { return image(e)->GetWidth(); }},
        {"canvas height", iconEditor, "mnToolsCanvasSize", false, {}, "edHeight", "-4", 1,
         [&](TIconEditorWindow* e) { return image(e)->GetHeight(); }},
        {"new icon width", iconEditor, "aFileNewIcon", true, customSize, "edWidth", "5000", 3000, newWidth},
        {"new icon width in range", iconEditor, "aFileNewIcon", true, customSize, "edWidth", "2999", 2999, newWidth},
        {"grid width", iconEditor, "mnSetCustomGridSize", false, {}, "edW", "300", 255,
         [](TIconEditorWindow* e) { return e->Canvas().Box().Viewport().LargeGridWidth; }},
        {"grid height", iconEditor, "mnSetCustomGridSize", false, {}, "edH", "-4", 0,
         [](TIconEditorWindow* e) { return e->Canvas().Box().Viewport().LargeGridHeight; }},
        {"hot spot x", newCursor, "mnCursorSetHotSpot", false, {}, "edX", "300", 255,
         [&](TIconEditorWindow* e) { return int(image(e)->HotSpotX); }},
        {"hot spot y", newCursor, "mnCursorSetHotSpot", false, {}, "edY", "-4", 0,
         [&](TIconEditorWindow* e) { return int(image(e)->HotSpotY); }},
        {"hot spot y in range", newCursor, "mnCursorSetHotSpot", false, {}, "edY", "30", 30,
         [&](TIconEditorWindow* e) { return int(image(e)->HotSpotY); }},
        {"frame time", newAnimation, "aAniTime", false, {}, "edTime", "99999", 999, frameTime},
        {"frame time at least 1", newAnimation, "aAniTime", false, {}, "edTime", "-5", 1, frameTime},
        {"new frames", newAnimation, "aDrawNew", false, {}, "edCnt", "500", 99,
         [](TIconEditorWindow* e) { return e->Document().Icon().Images().Count() - 1; }},
    };
    test::AppSettings().Images.ChooseInitalImageFormat = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TIconEditorWindow* editor = c.editor();
        ASSERT_TRUE(editor);
        if (!c.mainAsks) {
            editor->ShowAndActivate();
            w.Settle();
        }
        const Typed t = TypeThenOk(w, c.mainAsks ? w.main->DialogRunner : editor->DialogRunner, c.command, c.prepare,
                                   c.box, c.keys);
        EXPECT_EQ(t.value, c.read) << "typed " << c.keys << ", shown " << t.shown.toStdString();
        EXPECT_EQ(t.left, QString::number(c.read)) << "the box once left";
        EXPECT_EQ(c.result(editor), c.read);
        if (QLatin1String(c.command) == QLatin1String("mnToolsCanvasSize")) {
            test::Key(w, *editor, Qt::Key_Z);
            EXPECT_EQ(image(editor)->GetWidth(), 32) << "the new size undone";
        }
    }
    SetExceptionHandler({});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
} // namespace glint
