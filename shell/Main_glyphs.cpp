// The main window's glyphs: the strips beside the program, the standard toolbar of image
// buttons, the menu images and the status glyphs.
#include "shell/Main.h"

#include "foundation/afilesys.h"
#include "foundation/asys.h"
#include "shell/Settings.h"
#include "shell/StatusBarLayout.h"
#include "shell/aimagebutton.h"

#include "ui_fmMain.h"

#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>

namespace glint {

namespace {

// The three color bytes are equal, so this is the same shade as the toolbar's QColor whichever
// byte order is used. The two should change together, or the glyphs will be blended for a
// background they don't sit on.
constexpr TColor kGlyphBackground = 0x232323;

// The standard toolbar; empty names are gaps between groups.
const char* const kToolbar[] = {
    "aFileNewIcon", "aFileNewIconLib", "aFileOpen", "aFileSave", "", "aEditUndo", "aEditRedo", "",
    "aEditCut", "aEditCopy", "aEditPaste", "aEditErase", "", "aDisplayZoomIn", "aDisplayZoomOut",
    "aDisplayGrid", "", "aFileMakeIcon", "aLibScanFolder", "", "aHelpContents",
};

} // namespace

// Creates the buttons and status labels once; loading images later only refills the lists they
// draw from. The named actions must exist by now, as each button is bound to its action here.
void TfmMain::BuildToolbar()
{
    // The glyphs are drawn for the toolbar's dark background.
    QPalette dark = ui->pnBar->palette();
    dark.setColor(QPalette::Window, QColor(0x23, 0x23, 0x23));
    ui->pnBar->setPalette(dark);
    ui->pnBar->setAutoFillBackground(true);
    auto* layout = static_cast<QHBoxLayout*>(ui->pnBar->layout());
    // Counts layout positions, gaps included: the first four buttons take 0 to 3, the gap takes 4
    // and aEditUndo lands at 5. Anything already in the layout is pushed behind the toolbar's
    // items.
    int at = 0;
    for (const char* name : kToolbar) {
        if (!*name) {
            layout->insertSpacing(at++, 8);
            continue;
        }
        QAction* action = Action(QLatin1String(name));
        auto* button = new TImageButton(ui->pnBar);
        button->setObjectName(QStringLiteral("tb") + QLatin1String(name));
        button->setFixedSize(34, 32);
        // The button is given the address of the member list, which LoadToolbarImages refills in
        // place. Replacing that list with another object would leave the buttons on the old one.
        button->SetImages(&il);
        button->SetImageIndex(MainActionGlyph(QLatin1String(name)));
        button->SetAction(action);
        layout->insertWidget(at++, button);
    }
    // The labels are children of the status bar but in no layout, so they stay hidden until
    // RepaintStatusGlyphs places them. Being transparent for the mouse, they let clicks through to
    // what lies beneath.
    for (size_t i = 0; i < statusGlyphs_.size(); ++i) {
        auto* glyph = new QLabel(ui->sBar);
        glyph->setObjectName(QStringLiteral("sBarGlyph%1").arg(i));
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        glyph->hide();
        statusGlyphs_[i] = glyph;
    }
}

// Can be called again after a settings change: the lists are emptied first, so no glyph of the
// former strip survives. A custom strip is used only if it is switched on, named and present on
// disk; otherwise buttons.png beside the program is taken.
void TfmMain::LoadToolbarImages(bool repaint)
{
    il = TGlyphList();
    ild = TGlyphList();
    ilActive = TGlyphList();
    ilmenu = TGlyphList();
    il.Width = il.Height = ild.Width = ild.Height = 30;
    QString strip;
    if (Settings.CustomToolbar && !Settings.FileCustomToolbar.isEmpty()) {
        strip = ExpandAppPath(Settings.FileCustomToolbar);
        if (!QFile::exists(strip))
            strip.clear();
    }
    if (strip.isEmpty())
        strip = GetAppDir() + QStringLiteral("buttons.png");
    LoadImageStrip(strip, il, &ild, kGlyphBackground);
    // Null tells users of the pointer that there are no disabled glyphs, instead of handing them
    // an empty list. The hot list follows the same rule.
    DisabledImageList = ild.Count() > 0 ? &ild : nullptr;
    LoadHotImageStrip(strip, ilActive, kGlyphBackground, GetAppDir() + QStringLiteral("data/blue-bg-64.ico"));
    HotImageList = ilActive.Count() > 0 ? &ilActive : nullptr;
    ilmenu.Width = ilmenu.Height = 16;
    LoadImageStrip(GetAppDir() + QStringLiteral("menu.png"), ilmenu, nullptr, kGlyphBackground);
    // Without a readable strip the toolbar shows the glyphs built into the program.
    if (il.Count() == 0) {
        // The disabled and hot lists are cleared before the second attempt so that nothing from
        // the failed strip mixes with the built-in glyphs. Both pointers are then set anew,
        // because the counts may have changed.
        ild.Clear();
        LoadImageStrip(QStringLiteral(":/ILMAIN.png"), il, &ild, kGlyphBackground);
        DisabledImageList = ild.Count() > 0 ? &ild : nullptr;
        ilActive.Clear();
        LoadHotImageStrip(QStringLiteral(":/ILMAIN.png"), ilActive, kGlyphBackground,
                          GetAppDir() + QStringLiteral("data/blue-bg-64.ico"));
        HotImageList = ilActive.Count() > 0 ? &ilActive : nullptr;
    }
    // Must follow the loading of the menu strip, since the icons are copied out of ilmenu into the
    // actions.
    ApplyMenuImages();
    if (repaint) {
        for (QWidget* w : findChildren<QWidget*>())
            w->update();
    }
}

// Actions without a glyph number keep whatever icon they have. The disabled look is made from the
// same cell and stored in the icon, so Qt switches to it by itself when the action is disabled.
void TfmMain::ApplyMenuImages()
{
    for (const TActionDef& def : MainActionTable()) {
        QAction* action = Action(QLatin1String(def.Name));
        const int glyph = MainActionGlyph(QLatin1String(def.Name));
        if (!action || glyph < 0)
            continue;
        if (ilmenu.Holds(glyph)) {
            QIcon icon(QPixmap::fromImage(ilmenu.Cells[glyph]));
            icon.addPixmap(QPixmap::fromImage(TGlyphList::DisabledLook(ilmenu.Cells[glyph])), QIcon::Disabled);
            action->setIcon(icon);
        } else {
            // Removes the icon an earlier strip may have supplied, which would otherwise remain
            // after a reload with fewer glyphs.
            action->setIcon(QIcon());
        }
        action->setIconVisibleInMenu(Settings.ShowMMI);
    }
}

// Places the three labels over the status panels, or hides them all when there is no canvas, the
// bar is hidden or the color glyph is not loaded. The pending refresh mark is dropped first, so it
// is cleared in either case.
void TfmMain::RepaintStatusGlyphs()
{
    statusRefresh_ = false;
    const bool show = ActiveBox && ui->sBar->isVisible() && ilmenu.Holds(kGlyphStatusColor);
    std::array<int, 7> widths{};
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] = StatusPanel(int(i))->width();
    // The panels sit after the bar's own margin.
    const int left = StatusPanel(0)->x();
    // The places are counted from the first panel's left edge, so that offset is added to each x
    // below: with the panel at 4, a place at 120 puts the label at 124.
    const TStatusGlyphPlaces places = StatusGlyphPlaces(widths, ui->sBar->height(), ilmenu.Height);
    const QPoint at[] = {places.Color, places.Size, places.Zoom};
    const int cells[] = {kGlyphStatusColor, kGlyphStatusSize, kGlyphStatusZoom};
    for (size_t i = 0; i < statusGlyphs_.size(); ++i) {
        QLabel* glyph = statusGlyphs_[i];
        if (!show) {
            glyph->hide();
            continue;
        }
        glyph->setPixmap(QPixmap::fromImage(ilmenu.Cells[cells[i]]));
        glyph->setGeometry(left + at[i].x(), at[i].y(), ilmenu.Width, ilmenu.Height);
        glyph->show();
        // Siblings overlap in stacking order, so the label is lifted above the panel it lies on.
        glyph->raise();
    }
}

// Only restores the stacking order and neither moves nor reloads a glyph; RepaintStatusGlyphs does
// that. Index 0 is the color glyph and 1 the size glyph, which is lifted only when the size
// changed.
void TfmMain::PaintStatusIcons(bool sizeChanged)
{
    if (!ActiveBox || !ui->sBar->isVisible())
        return;
    statusGlyphs_[0]->raise();
    if (sizeChanged)
        statusGlyphs_[1]->raise();
}

} // namespace glint
