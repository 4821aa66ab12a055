// The shared small dialogs that glint-shot opens by routine name (--dialog NAME). Each runs as
// the program runs it; glint-shot shoots the window it opens and cancels it.
#include "tools/shot/dialogs.h"

#include "graphics/agrutil.h"
#include "shell/abrowsedir.h"
#include "shell/aselcolor16Ex.h"
#include "shell/confirm.h"
#include "shell/gridmenu.h"
#include "shell/linewidthmenu.h"
#include "shell/newimage.h"
#include "shell/uPalette.h"
#include "shell/uimportil.h"
#include "shell/unewIL.h"
#include "shell/smalldialogs.h"
#include "shell/uPatternBG.h"
#include "shell/uselTrack.h"

#include <QDir>
#include <QPainter>
#include <QPushButton>

#include <functional>
#include <map>

namespace glint::shot {

namespace {

// Eight sample glyphs for the grid picker: dots of growing size.
TGlyphList SampleGlyphs()
{
    TGlyphList list;
    list.Width = list.Height = 16;
    for (int i = 0; i < 8; ++i) {
        QImage cell(16, 16, QImage::Format_ARGB32);
        cell.fill(Qt::transparent);
        QPainter p(&cell);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::black);
        p.setPen(Qt::NoPen);
        const double r = 1 + i;
        p.drawEllipse(QPointF(8, 8), r, r);
        list.Cells << cell;
    }
    return list;
}

const std::map<QString, std::function<void(QWidget*)>>& Table()
{
    static const std::map<QString, std::function<void(QWidget*)>> table = {
        {QStringLiteral("AskColor"), [](QWidget*) { TColor c = 0x336699; AskColor(c, clWhite); }},
        {QStringLiteral("AskColor16"), [](QWidget*) { TColor c = clTeal; AskColor16(c); }},
        {QStringLiteral("AskBackgroundStyle"), [](QWidget*) {
             int pattern = bgChess;
             TColor a = 0xC0C0C0, b = 0x808080;
             AskBackgroundStyle(pattern, a, b, 4, 0x111111, 0x444444, 0x333333);
         }},
        {QStringLiteral("SelectFromList"), [](QWidget*) {
             SelectFromList(QStringLiteral("Window selection"), QString(),
                            {QStringLiteral("Icon1"), QStringLiteral("Cursor1"), QStringLiteral("Library1")}, 0);
         }},
        {QStringLiteral("AskCursorHotSpot"), [](QWidget*) { uint32_t h = MakeHotSpot(5, 7); AskCursorHotSpot(h); }},
        {QStringLiteral("AskPasteFormat"), [](QWidget*) { bool m; int r = 0; AskPasteFormat(m, r); }},
        {QStringLiteral("BrowseForFolder"), [](QWidget*) { QString f = QDir::homePath(); BrowseForFolder(f, QStringLiteral("Select folder"), 1); }},
        {QStringLiteral("AskTrackValue"), [](QWidget*) { int v = 128; AskTrackValue(QStringLiteral("Opacity"), QString(), 0, 255, v); }},
        {QStringLiteral("AskCustomSize"), [](QWidget*) { int w = 20, h = 20; AskCustomSize(w, h); }},
        {QStringLiteral("AskCustomGridSize"), [](QWidget*) { int w = 8, h = 8; AskCustomGridSize(w, h); }},
        {QStringLiteral("AskConfirmation"), [](QWidget*) { bool again = true; AskConfirmation(QStringLiteral("Continue?"), again); }},
        {QStringLiteral("NewImage"), [](QWidget*) {
             TfmNewImage& f = NewImageForm();
             f.CenterOnMainForm();
             f.exec();
         }},
        {QStringLiteral("AskNewImageSize"), [](QWidget*) {
             int w = 100, h = 80, filter = 0;
             bool proportions = true, all = false;
             AskNewImageSize(QString(), w, h, proportions, all, filter);
         }},
        {QStringLiteral("ExecutePalette"), [](QWidget*) { QString name = QStringLiteral("Web"); ExecutePalette(true, QStringLiteral("New Image"), name); }},
        {QStringLiteral("EditImageListProperties"), [](QWidget*) {
             TImageListInfo info{16, 24, 8, QString(), 'V'};
             EditImageListProperties(info);
         }},
        {QStringLiteral("ExecuteImportImageList"), [](QWidget*) {
             int w = 0, h = 0;
             ExecuteImportImageList(QString(), 256, 32, pf32bit, w, h);
         }},
        {QStringLiteral("ShowLineWidthMenu"), [](QWidget* main) { ShowLineWidthMenu(main, 2.5, {}); }},
        {QStringLiteral("ShowGridMenu"), [](QWidget* main) {
             const TGlyphList glyphs = SampleGlyphs();
             ShowGridMenu(main, 2, &glyphs, 4, {});
         }},
    };
    return table;
}

} // namespace

QStringList DialogNames()
{
    QStringList names;
    for (const auto& entry : Table())
        names << entry.first;
    return names;
}

bool RunDialog(const QString& name, QWidget* main)
{
    const auto it = Table().find(name);
    if (it == Table().end())
        return false;
    it->second(main);
    return true;
}

void CloseOpenPickers()
{
    if (fmGridMenu && fmGridMenu->isVisible())
        fmGridMenu->reject();
}

} // namespace glint::shot
