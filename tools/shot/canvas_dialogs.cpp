/*
 * Fills a table with entries that each open one canvas window on made-up input, so that a caller
 * can run it by name. AddCanvasDialogs puts the entries into a map the caller owns, and no window
 * opens until an entry is called with the main window. The palette file dialogs share
 * RunPaletteDialog, which gives them a real file on disk, while many of the effect questions share
 * the one picture from Sample. Answers land in locals of the entry and are dropped when it
 * returns.
 */
#include "tools/shot/canvas_dialogs.h"
#include "appbase/model/settings.h"

#include "canvas/addtext_dialog.h"
#include "canvas/palettefiledialogs.h"
#include "canvas/palettepanel.h"
#include "canvas/shadow_dialogs.h"
#include "canvas/layer_dialogs.h"
#include "canvas/rotatecanvas_dialog.h"
#include "canvas/canvassize_dialog.h"
#include "canvas/effect_dialogs.h"
#include "canvas/maskcolor_dialog.h"
#include "canvas/replacecolor_dialog.h"
#include "iconformats/iconproject.h"
#include "shell/mainwindow.h"

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace glint::shot {

namespace {

// A checked 48 x 48 picture with a transparent ring, the source of the previews.
const TBitmap& Sample()
{
    // Built on the first call and kept until the program ends, so callers may hold its address
    // while a dialog runs.
    static const std::unique_ptr<TBitmap> sample = [] {
        auto b = std::make_unique<TBitmap>(48, 48, pf32bit);
        // The squares are 8 pixels wide, and the 5-pixel ring is cut out of the even ones only.
        // Pixel (0,0) has sum 0 and lies in the ring, so it is 0; (8,0) has sum 1 and stays opaque
        // blue; (16,16) has sum 4 and is yellow.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                reinterpret_cast<uint32_t*>(b->ScanLine(y))[x] =
                    (x / 8 + y / 8) % 2 ? 0xFF2060E0u : (x > 4 && y > 4 && x < 44 && y < 44 ? 0xFFF0C020u : 0u);
        return b;
    }();
    return *sample;
}

// The palette dialog over a folder holding one palette file, that file selected.
void RunPaletteDialog(TOpenPalDialog& dialog, bool fullPreview)
{
    // The folder and its file are deleted when this function returns, so the dialog must be
    // finished with them by then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sunset.pal"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("JASC-PAL\r\n0100\r\n6\r\n40 20 90\r\n120 40 140\r\n220 60 90\r\n250 140 60\r\n"
                   "255 210 90\r\n255 250 200\r\n");
    // Closing flushes the buffered bytes, so the dialog finds the whole palette when it reads the
    // file below.
    file.close();
    dialog.resize(900, 480);
    // The folder comes first, because the bare file name selected next has a meaning only inside
    // it.
    dialog.setDirectory(dir.path());
    dialog.selectFile(QStringLiteral("sunset.pal"));
    dialog.UpdatePreview(path);
    if (fullPreview)
        dialog.ShowFullPreview();
    else
        dialog.Execute();
}

// The settings the program handed its main window.
TGeneralSettings& ProgramSettings(QWidget* main)
{
    // The widget must be the main window itself: for another class the cast gives null, and the
    // result is used without a test.
    return qobject_cast<TMainWindow*>(main)->GeneralSettings();
}

// Panels over images of every depth, set up as the editors set them up.
void ShowPalettePanels(QWidget* main)
{
    QDialog window(main);
    window.setObjectName(QStringLiteral("PalPanels"));
    // Room for five columns of 90 pixels: the panels start at x = 5, 95, 185, 275 and 365 and are
    // 81 wide, so 9 pixels stay free between neighbours.
    window.resize(5 * 90 + 10, 420);
    // The panels get plain pointers to these bitmaps. Holding each through a unique_ptr keeps its
    // address fixed when the vector grows.
    std::vector<std::unique_ptr<TBitmap>> images;
    const TPixelFormat formats[] = {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit};
    auto* fm = qobject_cast<TMainWindow*>(main);
    for (int i = 0; i < 5; ++i) {
        images.push_back(std::make_unique<TBitmap>(16, 16, formats[i]));
        // The dialog is the parent and deletes the panel, so no pointer to it is kept here.
        auto* panel = new TPalPanel(ProgramSettings(main).Images, &window);
        panel->move(5 + 90 * i, 5);
        panel->resize(81, 400);
        panel->ForceBlackWhite = panel->FitToFormat = panel->TrueColorView = true;
        panel->ShowSpecialCells = panel->LargeCells = panel->WhiteMarkers = true;
        panel->Images = fm ? &fm->ilmenu : nullptr;
        panel->TransparentImageIndex = 109;
        panel->InvertedImageIndex = 111;
        panel->CurrentColor = panel->ReferenceColor = 0xC02080E0u;
        panel->SetImage(images.back().get(), nullptr);
    }
    // Blocks until the dialog is closed, which keeps the bitmaps alive for as long as the panels
    // are on screen.
    window.exec();
}

} // namespace

// An entry already in the table under one of these names is replaced, since each is stored by
// assignment through the index operator. The lambdas capture nothing, so they stay valid however
// long the map lives.
void AddCanvasDialogs(std::map<QString, std::function<void(QWidget*)>>& table)
{
    table[QStringLiteral("OpenPalette")] = [](QWidget* main) {
        TOpenPalDialog dialog(ProgramSettings(main).View, main);
        RunPaletteDialog(dialog, false);
    };
    table[QStringLiteral("SavePalette")] = [](QWidget* main) {
        TSavePalDialog dialog(ProgramSettings(main).View, main);
        RunPaletteDialog(dialog, false);
    };
    table[QStringLiteral("PalettePreview")] = [](QWidget* main) {
        TOpenPalDialog dialog(ProgramSettings(main).View, main);
        RunPaletteDialog(dialog, true);
    };
    table[QStringLiteral("PalPanel")] = ShowPalettePanels;
    table[QStringLiteral("ExecuteRotate")] = [](QWidget*) {
        double angle = 0;
        bool smooth = false;
        ExecuteRotate(&Sample(), nullptr, 0, angle, smooth);
    };
    table[QStringLiteral("ExecuteCanvasSize")] = [](QWidget*) {
        int w = 32, h = 32, dx = 0, dy = 0, mode = 0;
        QChar hc = u'C', vc = u'T';
        ExecuteCanvasSize(w, h, hc, vc, dx, dy, mode);
    };
    table[QStringLiteral("ExecuteLayerProps")] = [](QWidget*) {
        TIconLayer layer;
        layer.Name = QStringLiteral("Layer 1");
        layer.ShadowOpacity = 191;
        layer.ShadowShiftX = layer.ShadowShiftY = 141;
        layer.ShadowSize = 2;
        ExecuteLayerProps(layer);
    };
    table[QStringLiteral("ExecuteNewLayer")] = [](QWidget*) {
        QString name = QStringLiteral("Layer 2");
        bool dup = true;
        ExecuteNewLayer(name, dup);
    };
    table[QStringLiteral("ExecuteOpacity")] = [](QWidget*) {
        int amount = 0;
        bool preserve = true;
        ExecuteOpacity(&Sample(), nullptr, amount, preserve);
    };
    table[QStringLiteral("ExecuteNegative")] = [](QWidget*) {
        bool r = true, g = true, b = true;
        ExecuteNegative(r, g, b);
    };
    table[QStringLiteral("ExecuteHueSaturation")] = [](QWidget*) {
        int h = 0, s = 0, l = 0;
        ExecuteHueSaturation(&Sample(), nullptr, h, s, l);
    };
    table[QStringLiteral("ExecuteSmoothSharp")] = [](QWidget*) {
        int smooth = 0, sharp = 0;
        ExecuteSmoothSharp(&Sample(), nullptr, smooth, sharp);
    };
    table[QStringLiteral("ExecuteContrast")] = [](QWidget*) {
        int b = 0, c = 0;
        ExecuteContrast(&Sample(), nullptr, b, c);
    };
    table[QStringLiteral("ExecuteRoundCorners")] = [](QWidget*) {
        int radius = 0;
        ExecuteRoundCorners(&Sample(), nullptr, radius);
    };
    table[QStringLiteral("ExecuteAqua")] = [](QWidget*) {
        int hli = 0, hls = 0, ri = 0, di = 0;
        TColor light = 0;
        ExecuteAqua(&Sample(), nullptr, hli, hls, ri, di, light);
    };
    table[QStringLiteral("ExecuteDropShadow")] = [](QWidget*) {
        int size = 0, dx = 0, dy = 0, opacity = 0;
        TColor color = 0;
        ExecuteDropShadow(&Sample(), nullptr, size, dx, dy, opacity, color);
    };
    table[QStringLiteral("ExecuteReplaceColor")] = [](QWidget*) {
        TColor oldColor = 0, newColor = 0;
        bool exchange = false;
        // A TColor has red in its lowest byte, so 0x0000FF is pure red, here and in
        // ExecuteMaskColor below.
        ExecuteReplaceColor(0x0000FF, ColorTransparent, oldColor, newColor, exchange);
    };
    table[QStringLiteral("ExecuteAddText")] = [](QWidget*) {
        QString text;
        TFont font;
        bool transparent = false, semi = true;
        ExecuteAddText(text, &font, transparent, semi, true);
    };
    table[QStringLiteral("ExecuteMaskColor")] = [](QWidget*) {
        TColor mask = 0;
        ExecuteMaskColor(0x0000FF, ColorTransparent, mask);
    };
}

} // namespace glint::shot
