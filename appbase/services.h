#pragma once
// What the upper layers give the program at start-up. The program owns one set, filled by
// RegisterAll (program/wiring.h), and hands it to its main window: the main window makes and
// drives documents with the makers and the command registry, runs the Windows icon tool, and
// hands the canvas's parts to its data module, through which the windows below the canvas reach
// them. Nothing here is global, so a test builds its own set the way the program does.
#include "appbase/command.h"
#include "appbase/model/documentkind.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

class QFileDialog;
class QWidget;

namespace glint {

class TIcon;
class TBitmap;
class TColorWheel;
class TImportSpot;
class TPaletteViewIntf;
class TDocumentWindow;
class TCommonDialogs;

// The document windows the main window makes. A command whose maker is missing is disabled.
// Each returns the new window (registered as a tab) or none when cancelled.
struct TDocumentMakers {
    // The window a file of each kind opens in.
    std::array<std::function<TDocumentWindow*()>, kDocumentKindCount> Window;
    // File > New's windows (they may ask first).
    std::function<TDocumentWindow*()> NewIcon;
    std::function<TDocumentWindow*()> NewCursor;
    std::function<TDocumentWindow*()> NewAnimation;
    std::function<TDocumentWindow*()> NewImageListWindow;
    // An icon editor holding a copy of icon made from the picture file source: file name the
    // picture's path without its extension, caption its file name, modified.
    std::function<TDocumentWindow*(const QString& source, const TIcon& icon)> IconFromImage;

    std::function<TDocumentWindow*()>& ForKind(TDocumentKind kind) { return Window[size_t(kind)]; }
    const std::function<TDocumentWindow*()>& ForKind(TDocumentKind kind) const { return Window[size_t(kind)]; }
    // A new window of the kind; none when its maker is missing or made none.
    TDocumentWindow* Make(TDocumentKind kind) const
    {
        const std::function<TDocumentWindow*()>& maker = ForKind(kind);
        return maker ? maker() : nullptr;
    }
};

// What the canvas makes for the windows below it, which include no canvas header: its palette
// file dialogs (the Palette menus' questions, the palette window, the image list window) and the
// widgets the dialogs embed. Each missing part leaves its window without it.
struct TCanvasParts {
    std::function<QFileDialog*(QWidget* owner)> OpenPaletteDialog;
    std::function<QFileDialog*(QWidget* owner)> SavePaletteDialog;
    // The palette panel of the palette window.
    std::function<std::unique_ptr<TPaletteViewIntf>(QWidget* parent)> PalettePanel;
    // The same panel in its colour-wheel mode for the test window, showing the 24-bit image.
    std::function<std::unique_ptr<TColorWheel>(QWidget* parent, TBitmap& image)> ColorWheel;
    // The frame control as the import window's selection rectangle.
    std::function<std::unique_ptr<TImportSpot>(QWidget* parent)> ImportSpot;
};

// The Windows icon tool, run modally while the main window is hidden; the main window offers
// the command only while it is there.
using TWindowsIconTool = std::function<void(QWidget* mainWindow, TCommonDialogs* module)>;

// The set the program owns.
struct TProgramServices {
    TDocumentMakers Makers;
    TCanvasParts Canvas;
    TWindowsIconTool WindowsIconTool;
    // The records of the commands the editors and library windows carry.
    TCommandRegistry Commands;
};

} // namespace glint
