// The Effects and Palette menus: each item goes to the active editor when there is one, else to
// the active library's selected items, else nowhere.
#include "shell/Main.h"

#include "graphics/apalconst.h"
#include "shell/AppException.h"

#include "ui_fmMain.h"

#include <QFileDialog>

#include <memory>

namespace glint {

namespace {

TEditorView* ActiveEditor()
{
    TfmChildAbstract* editor = ActiveEditorForm;
    return editor && !editor->IsDying() ? editor->EditorView() : nullptr;
}

TLibraryView* ActiveLibraryOf(bool iconOnly)
{
    TfmChildAbstract* lib = ActiveLibForm ? ActiveLibForm.data() : iconOnly ? nullptr : ActiveCursorLibForm.data();
    return lib && !lib->IsDying() ? lib->LibraryView() : nullptr;
}

} // namespace

void TfmMain::BindEffectCommands()
{
    auto on = [this](QAction* action, auto slot) { connect(action, &QAction::triggered, this, Guard(slot)); };
    // Rotations, flips and rolls: the editor's canvas, else the library.
    auto transform = [this](auto editor, auto canvas, auto library) {
        return [this, editor, canvas, library] {
            if (ActiveBox) {
                if (TEditorView* e = ActiveEditor())
                    editor(*e);
                canvas(*ActiveBox);
            } else if (TLibraryView* l = ActiveLibraryOf(false)) {
                library(*l);
            }
        };
    };
    auto none = [](auto&) {};
    on(ui->aRotate90, transform([](TEditorView& e) { e.Rotate(270); }, none, [](TLibraryView& l) { l.RotateItems(270); }));
    on(ui->aRotate180, transform([](TEditorView& e) { e.Rotate(180); }, none, [](TLibraryView& l) { l.RotateItems(180); }));
    on(ui->aRotate270, transform([](TEditorView& e) { e.Rotate(90); }, none, [](TLibraryView& l) { l.RotateItems(90); }));
    on(ui->mnRotateExt, transform([](TEditorView& e) { e.RotateCanvas(); }, none, [](TLibraryView& l) { l.RotateItemsArbitrary(); }));
    on(ui->aFlipH, transform(none, [](TCanvasView& c) { c.FlipHorizontal(); }, [](TLibraryView& l) { l.FlipItems('H'); }));
    on(ui->aFlipV, transform(none, [](TCanvasView& c) { c.FlipVertical(); }, [](TLibraryView& l) { l.FlipItems('V'); }));
    const std::tuple<QAction*, int, int> rolls[] = {
        {ui->aRollR, 1, 0}, {ui->aRollL, -1, 0}, {ui->aRollU, 0, -1}, {ui->aRollD, 0, 1}};
    for (const auto& [action, dx, dy] : rolls)
        on(action, transform(none, [dx = dx, dy = dy](TCanvasView& c) { c.Roll(dx, dy); },
                             [dx = dx, dy = dy](TLibraryView& l) { l.RollItems(dx, dy); }));

    // The effects: the editor, else the icon library, else the cursor library.
    auto effect = [](void (TEditorView::*editor)(), void (TLibraryView::*library)(), bool iconLibraryOnly) {
        return [editor, library, iconLibraryOnly] {
            if (TEditorView* e = ActiveEditor())
                (e->*editor)();
            else if (TLibraryView* l = library ? ActiveLibraryOf(iconLibraryOnly) : nullptr)
                (l->*library)();
        };
    };
    using E = TEditorView;
    using L = TLibraryView;
    const std::tuple<QAction*, void (E::*)(), void (L::*)(), bool> effects[] = {
        {ui->mnEffectsDropShadow, &E::DropShadow, &L::ApplyDropShadow, true},
        {ui->mnEffectsSmoothSharp, &E::SmoothSharp, &L::ApplySmoothSharpen, false},
        {ui->mnEffectsHueSaturation, &E::HueSaturation, &L::ApplyHueSaturation, false},
        {ui->mnEffectsContrast, &E::BrightnessContrast, &L::ApplyBrightnessContrast, false},
        {ui->mnEffectsAqua, &E::Aqua, &L::ApplyAqua, false},
        {ui->mnEffectsOpacity, &E::Opacity, &L::ApplyOpacity, false},
        {ui->mnEffectsInvertOpacity, &E::InvertOpacity, &L::ApplyInvertOpacity, false},
        {ui->mnEffectsColorize, &E::Colorize, &L::ApplyColorize, false},
        {ui->mnEffectsMonochrome, &E::Monochrome, &L::ApplyMonochrome, false},
        {ui->mnEffectsGrayscale, &E::Grayscale, &L::ApplyGrayscale, false},
        {ui->mnEffectsNegative, &E::Negative, &L::ApplyNegative, false},
        {ui->mnEffectsReplaceColor, &E::ReplaceColor, &L::ApplyReplaceColor, false},
        {ui->mnEffectsStroke, &E::Stroke, &L::ApplyStroke, false},
        {ui->mnEffectsRoundCorners, &E::RoundCorners, &L::ApplyRoundCorners, false},
        {ui->mnEffectsHot, &E::Hot, &L::ApplyHotEffect, false},
        {ui->mnEffectsDisabledImage, &E::DisabledImage, &L::ApplyDisabledEffect, false},
        {ui->mnEffectsCircleShape, &E::CircleShape, &L::ApplyCircleShape, false},
        {ui->mnEffectsClearMask, &E::ClearMask, nullptr, false},
        {ui->mnEffectsMergeBC, &E::MergeWithBackgroundColor, &L::MergeWithBackgroundColor, false},
    };
    for (const auto& [action, editor, library, iconOnly] : effects)
        on(action, effect(editor, library, iconOnly));

    // Predefined palettes: the editor's palette panel by the item's caption; the library by a
    // short name or by the stored table and its last index.
    struct TPredefined {
        QAction* Item;
        const char* Caption;
        const char* LibraryName;
        const TRGB* Table;
        int LastIndex;
    };
    const TPredefined palettes[] = {
        {ui->mnPalDef, "Default", "Def", nullptr, 0},
        {ui->mnPalSys, "System", "Sys", nullptr, 0},
        {ui->mnPalWin, "Windows", nullptr, PalRGB_WINDOWS.data(), 255},
        {ui->mnPalWinXP, "Windows XP", nullptr, PalRGB_WINXP.data(), 46},
        {ui->mnPalMac, "Mac OS", nullptr, PalRGB_MACOS256.data(), 255},
        {ui->mnPalWeb, "Web", nullptr, PalRGB_WEB.data(), 215},
        {ui->mnPalBlackBody, "BlackBody", nullptr, PalRGB_BLACKBODY.data(), 255},
        {ui->mnPalSpectrum, "Spectrum", nullptr, PalRGB_SPECTRUM.data(), 255},
        {ui->mnPalGrayScale, "Gray Scale", "Gray", nullptr, 0},
    };
    for (const TPredefined& p : palettes)
        on(p.Item, [this, p] {
            if (ActiveBox && ActiveEditor())
                ActiveBox->SetNamedPalette(QString::fromLatin1(p.Caption));
            else if (TLibraryView* l = ActiveLibraryOf(false); l && p.Table)
                l->ApplyStandardPalette(p.Table, p.LastIndex);
            else if (l)
                l->ApplyNamedPalette(QString::fromLatin1(p.LibraryName));
        });
    on(ui->aPalOpen, [this] {
        if (!DocumentMakers.OpenPaletteDialog)
            return;
        std::unique_ptr<QFileDialog> dialog(DocumentMakers.OpenPaletteDialog(this));
        if (ExecDialog(*dialog, DialogRunner) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return;
        const QString file = dialog->selectedFiles().first();
        if (ActiveBox && ActiveEditor())
            ActiveBox->LoadPaletteFile(file);
        else if (TLibraryView* l = ActiveLibraryOf(false))
            l->ApplyPaletteFile(file);
    });
    // Saving is the editors' alone: a library has no one palette.
    on(ui->aPalSave, [this] {
        if (!ActiveBox || !ActiveEditor() || !DocumentMakers.SavePaletteDialog)
            return;
        std::unique_ptr<QFileDialog> dialog(DocumentMakers.SavePaletteDialog(this));
        if (ExecDialog(*dialog, DialogRunner) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return;
        // The dialog may have closed the editor meanwhile.
        if (ActiveBox && ActiveEditor())
            ActiveBox->SavePaletteFile(EnsureFilterExt(*dialog));
    });
}

} // namespace glint
