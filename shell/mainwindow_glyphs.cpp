// The main window's glyphs: the strips beside the program, the standard toolbar of image
// buttons, the menu images and the status glyphs.
#include "shell/mainwindow_glyphs.h"

#include "shell/mainwindow.h"

#include "foundation/filesystem.h"
#include "foundation/systeminfo.h"
#include "appbase/model/settings.h"
#include "shell/model/statusbarlayout.h"
#include "appbase/imagebutton.h"

#include <QStatusBar>

#include <QFile>
#include <QHash>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>

namespace glint {

namespace {

constexpr TColor kGlyphBackground = 0x232323;

// The standard toolbar; empty names are gaps between groups.
const char* const kToolbar[] = {
    "aFileNewIcon", "aFileNewIconLib", "aFileOpen", "aFileSave", "", "aEditUndo", "aEditRedo", "",
    "aEditCut", "aEditCopy", "aEditPaste", "aEditErase", "", "aDisplayZoomIn", "aDisplayZoomOut",
    "aDisplayGrid", "", "aFileMakeIcon", "aLibScanFolder", "", "aHelpContents",
};

// The strips beside the program.
QString ToolbarStrip() { return GetAppDir() + QStringLiteral("buttons.png"); }
QString MenuStrip() { return GetAppDir() + QStringLiteral("menu.png"); }

} // namespace

void TMainGlyphs::BuildToolbar()
{
    // The glyphs are drawn for the toolbar's dark background.
    QPalette dark = toolbar_.palette();
    dark.setColor(QPalette::Window, QColor(0x23, 0x23, 0x23));
    toolbar_.setPalette(dark);
    toolbar_.setAutoFillBackground(true);
    auto* layout = static_cast<QHBoxLayout*>(toolbar_.layout());
    int at = 0;
    for (const char* name : kToolbar) {
        if (!*name) {
            layout->insertSpacing(at++, 8);
            continue;
        }
        QAction* action = main_.Action(QLatin1String(name));
        auto* button = new TImageButton(&toolbar_);
        button->setObjectName(QStringLiteral("tb") + QLatin1String(name));
        button->setFixedSize(34, 32);
        button->SetImages(&main_.il);
        button->SetImageIndex(MainActionGlyph(main_.Services().Commands, QLatin1String(name)));
        button->SetAction(action);
        layout->insertWidget(at++, button);
    }
    for (size_t i = 0; i < statusGlyphs_.size(); ++i) {
        auto* glyph = new QLabel(&statusBar_);
        glyph->setObjectName(QStringLiteral("sBarGlyph%1").arg(i));
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        glyph->hide();
        statusGlyphs_[i] = glyph;
    }
}

void TMainGlyphs::StartReadAhead()
{
    // A custom toolbar strip, which the settings name, is read when the window loads them.
    StartGlyphStripReadAhead({ToolbarStrip(), MenuStrip()});
}

void TMainGlyphs::LoadToolbarImages(bool repaint)
{
    main_.il = TGlyphList();
    main_.ild = TGlyphList();
    main_.ilActive = TGlyphList();
    main_.ilmenu = TGlyphList();
    main_.il.Width = main_.il.Height = main_.ild.Width = main_.ild.Height = 30;
    QString strip;
    if (main_.GeneralSettings().Program.CustomToolbar && !main_.GeneralSettings().Program.FileCustomToolbar.isEmpty()) {
        strip = ExpandAppPath(main_.GeneralSettings().Program.FileCustomToolbar);
        if (!QFile::exists(strip))
            strip.clear();
    }
    if (strip.isEmpty())
        strip = ToolbarStrip();
    // Read once for the glyphs, the grey ones and the hot ones; a glyph of each is made when
    // something first shows it (a few of the strip's glyphs at start-up).
    strip_ = ReadGlyphStripKept(strip);
    DeferGlyphStrip(strip_, main_.il, kGlyphBackground);
    DeferImageStrip(strip_, main_.ild, kGlyphBackground);
    DisabledImageList = main_.ild.Count() > 0 ? &main_.ild : nullptr;
    DeferHotImageStrip(strip_, main_.ilActive, kGlyphBackground, GetAppDir() + QStringLiteral("data/blue-bg-64.ico"));
    HotImageList = main_.ilActive.Count() > 0 ? &main_.ilActive : nullptr;
    main_.ilmenu.Width = main_.ilmenu.Height = kMenuGlyphSide;
    LoadImageStrip(MenuStrip(), main_.ilmenu, nullptr, kGlyphBackground);
    // Without a readable strip the toolbar shows the glyphs built into the program.
    if (main_.il.Count() == 0) {
        main_.ild.Clear();
        strip_ = ReadGlyphStripKept(QStringLiteral(":/ILMAIN.png"));
        DeferGlyphStrip(strip_, main_.il, kGlyphBackground);
        DeferImageStrip(strip_, main_.ild, kGlyphBackground);
        DisabledImageList = main_.ild.Count() > 0 ? &main_.ild : nullptr;
        main_.ilActive.Clear();
        DeferHotImageStrip(strip_, main_.ilActive, kGlyphBackground, GetAppDir() + QStringLiteral("data/blue-bg-64.ico"));
        HotImageList = main_.ilActive.Count() > 0 ? &main_.ilActive : nullptr;
    }
    // The menu images follow from the callers, once every command is made.
    if (repaint) {
        for (QWidget* w : main_.findChildren<QWidget*>())
            w->update();
        // The paint asked for makes the cells it shows from the strip's bytes, once.
        strip_->LetGo();
    }
}

void TMainGlyphs::LetGoToolbarStrip()
{
    if (!strip_)
        return;
    // Every image button draws its disabled and pressed looks from the window's lists.
    for (TImageButton* button : main_.findChildren<TImageButton*>())
        if (button->isVisibleTo(&main_))
            button->MakeShownGlyph();
    strip_->LetGo();
}

void TMainGlyphs::ApplyMenuImages()
{
    const std::vector<TActionDef> texts = main_.CommandTexts();
    // Each name's glyph as MainActionGlyph gives it (the first record of the name that has one),
    // gathered in one pass instead of a pass over every record for each of them.
    QHash<QLatin1String, int> glyphs;
    for (const TActionDef& def : texts)
        if (def.Glyph >= 0 && !glyphs.contains(QLatin1String(def.Name)))
            glyphs.insert(QLatin1String(def.Name), def.Glyph);
    for (const TActionDef& def : texts) {
        QAction* action = main_.Action(QLatin1String(def.Name));
        const int glyph = glyphs.value(QLatin1String(def.Name), -1);
        if (!action || glyph < 0)
            continue;
        if (main_.ilmenu.Holds(glyph)) {
            QIcon icon(QPixmap::fromImage(main_.ilmenu.Cells[glyph]));
            icon.addPixmap(QPixmap::fromImage(TGlyphList::DisabledLook(main_.ilmenu.Cells[glyph])), QIcon::Disabled);
            action->setIcon(icon);
        } else {
            action->setIcon(QIcon());
        }
        action->setIconVisibleInMenu(main_.GeneralSettings().View.ShowMMI);
    }
}

void TMainGlyphs::RepaintStatusGlyphs()
{
    const bool show = main_.ActiveBox && statusBar_.isVisible() && main_.ilmenu.Holds(kGlyphStatusColor);
    // Each panel's room inside its frame, where the bar has put it.
    std::array<QRect, 3> rooms{};
    for (size_t i = 0; i < rooms.size(); ++i) {
        const QLabel* panel = main_.StatusPanel(int(i) + 2);
        rooms[i] = panel->contentsRect().translated(panel->pos());
    }
    const TStatusGlyphPlaces places = StatusGlyphPlaces(rooms, main_.ilmenu.Height);
    const QPoint at[] = {places.Color, places.Size, places.Zoom};
    const int cells[] = {kGlyphStatusColor, kGlyphStatusSize, kGlyphStatusZoom};
    for (size_t i = 0; i < statusGlyphs_.size(); ++i) {
        QLabel* glyph = statusGlyphs_[i];
        if (!show) {
            glyph->hide();
            continue;
        }
        glyph->setPixmap(QPixmap::fromImage(main_.ilmenu.Cells[cells[i]]));
        glyph->setGeometry(at[i].x(), at[i].y(), main_.ilmenu.Width, main_.ilmenu.Height);
        glyph->show();
        glyph->raise();
    }
}

void TMainGlyphs::PaintStatusIcons(bool sizeChanged)
{
    if (!main_.ActiveBox || !statusBar_.isVisible())
        return;
    statusGlyphs_[0]->raise();
    if (sizeChanged)
        statusGlyphs_[1]->raise();
}

} // namespace glint
