// The Tools menu and the Palette menu's predefined palettes: each goes to the active editor's
// canvas; with no editor active they do nothing.
#include "shell/Main.h"

#include "shell/AppException.h"

#include "ui_fmMain.h"

#include <tuple>

namespace glint {

void TfmMain::BindToolCommands()
{
    auto on = [this](QAction* action, auto slot) { connect(action, &QAction::triggered, this, Guard(slot)); };
    auto canvas = [this](auto work) {
        return [this, work] {
            if (ActiveBox)
                work(*ActiveBox);
        };
    };
    const std::pair<QAction*, int> tools[] = {
        {ui->aToolSelector, 0},  {ui->aToolColorPick, 1},  {ui->aToolColorReplace, 2}, {ui->aToolSpray, 3},
        {ui->aToolPencil, 4},    {ui->aToolBrush, 5},      {ui->aToolFlood, 6},        {ui->aToolText, 7},
        {ui->aToolLine, 8},      {ui->aToolCurve, 9},      {ui->aToolRect, 10},        {ui->aToolRectF, 11},
        {ui->aToolEllipse, 12},  {ui->aToolEllipseF, 13},  {ui->aToolRoundRect, 14},   {ui->aToolRoundRectF, 15},
        {ui->aToolHotSpot, 17},  {ui->aToolErase, 18},     {ui->aToolArc, 19},
    };
    for (const auto& [action, mode] : tools)
        on(action, canvas([mode = mode](TCanvasView& c) { c.SelectTool(mode); }));
    const std::pair<QAction*, int> patterns[] = {
        {ui->mnFillEveryPixel, 0}, {ui->mnFillOtherpixel, 1},  {ui->mnFillEvenpixel, 2},
        {ui->mnFillOddpixel, 3},   {ui->mnFillOtherHPixel, 4}, {ui->mnFillOtherVPixel, 5},
    };
    for (const auto& [action, pattern] : patterns)
        on(action, canvas([pattern = pattern](TCanvasView& c) { c.SetPixelPattern(pattern); }));
    on(ui->mnGradientFill, canvas([](TCanvasView& c) { c.ToggleGradientFill(); }));
    on(ui->mnSelectGradientFill, canvas([](TCanvasView& c) { c.ChooseGradient(); }));
    on(ui->mnSetCustomGridSize, canvas([](TCanvasView& c) { c.SetCustomGridSize(); }));
    const std::pair<QAction*, const char*> palettes[] = {
        {ui->mnPalDef, "Default"}, {ui->mnPalSys, "System"},         {ui->mnPalWin, "Windows"},
        {ui->mnPalWinXP, "Windows XP"}, {ui->mnPalMac, "Mac OS"},    {ui->mnPalWeb, "Web"},
        {ui->mnPalBlackBody, "BlackBody"}, {ui->mnPalSpectrum, "Spectrum"}, {ui->mnPalGrayScale, "Gray Scale"},
    };
    for (const auto& [action, name] : palettes)
        on(action, canvas([name = QString::fromLatin1(name)](TCanvasView& c) { c.SetNamedPalette(name); }));
}

} // namespace glint
