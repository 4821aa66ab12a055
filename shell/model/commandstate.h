#pragma once
// The state of the main window's commands computed from a snapshot of the active document:
// counts and flags only, never a walk over a library's items, so the idle pass stays cheap
// however large the document. The window applies what these routines return.
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace glint {

// Commands of the menus that have nothing behind them on this platform (no icon-replacer tool,
// no web site): never shown, and left out of the help.
inline constexpr std::array<const char*, 5> kCommandsNotHere = {"mnIconReplacer", "aHelpHomePage", "mnProgramHomePage",
                                                                 "aReadyIcons", "mnFeedback"};

enum class TActiveKind { None, Icon, Cursor, Animation, IconLibrary, CursorLibrary };

struct TDocumentSnapshot {
    TActiveKind Kind = TActiveKind::None;
    int DocumentCount = 0;
    // The document's queries.
    bool CanUndo = false, CanRedo = false, CanCopy = false, CanPaste = false, CanErase = false;
    bool CanCrop = false, CanSelectAll = false;
    // Editors: a floating selection on the canvas.
    bool Selection = false;
    // Libraries: the number of items, the selected ones, and whether the current cell holds a
    // selected item.
    int LibraryItems = 0;
    int SelectedItems = 0;
    bool CurrentItem = false;
    // The document's modified flag; editors: layer view, and whether the editor edits an item of
    // a library (its save writes the item back).
    bool Modified = false;
    bool LayerView = false;
    bool LibraryItemEditor = false;
    // The Windows icon tool is there to open.
    bool CustomizeWindows = false;
    // The active editor's canvas: tool mode, image depth and drawing switches.
    bool Canvas = false;
    int Mode = 0;
    int ImageBits = 24;
    bool ImageTransparency = false, Blend = false, PaintOver = false, AntiAlias = false;
    bool LockRGB = false, LockAlpha = false, GradientFill = false;
    int ResampleFilter = 0;
    int PixelPattern = 0;
    // The canvas's drawing colours (colour codes: ColorTransparent and ColorInverted included).
    uint32_t ColorA = 0, ColorB = 0;
    int Zoom = 1;
    bool AutoScale = false, LargeGrid = false;
    // The settings the grid items show, and the animation switch.
    bool GridSetting = true, GridPSetting = false, AnimateFrames = true;
    // Libraries: the grid's look.
    bool HasGridLook = false;
    int ViewSize = 32, ViewDepth = 32;
    bool Captions = false, Formats = false, Exact = false, Proportions = false, Enlarge = false;

    bool Editor() const { return Kind == TActiveKind::Icon || Kind == TActiveKind::Cursor || Kind == TActiveKind::Animation; }
    bool Library() const { return Kind == TActiveKind::IconLibrary || Kind == TActiveKind::CursorLibrary; }
};

struct TCommandState {
    QString Name;
    bool Enabled = true;
    bool Visible = true;
    // Set when the command takes a new caption or hint ("Short|Long"); empty leaves that part
    // of the wording as it was.
    QString Caption;
    QString Hint;
    // Whether Visible is decided here (otherwise left as it was).
    bool SetsVisible = false;
    // Whether Enabled is decided here.
    bool SetsEnabled = true;
    // 1 checked, 0 unchecked, -1 left as it was.
    int Checked = -1;
};

// The Edit and Window commands: enabled states, Crop's visibility and the wording of Erase.
std::vector<TCommandState> EditCommandStates(const TDocumentSnapshot& s);
// The Library menu: by item, selection and current-item counts; the icon-library-only commands
// are shown for icon libraries only.
std::vector<TCommandState> LibraryCommandStates(const TDocumentSnapshot& s);

// The tool action of each canvas mode 0 to 19 (mode 16, the 3-D frame, has none: empty).
const std::array<const char*, 20>& ToolActionNames();
// The pixel-pattern items of the Color Fill menu, in the order of their patterns 0 to 5.
const std::array<const char*, 6>& PixelPatternItems();
// Tools and drawing options: enabled and checked states from the canvas's switches; the tool of
// the canvas's mode checked; the Color Fill items' checks and "Paints ..." hints (captions are
// the items' current captions, in pattern order).
std::vector<TCommandState> ToolCommandStates(const TDocumentSnapshot& s, const std::array<QString, 6>& fillCaptions);

// The View menu: zoom, grids, layers, animation, preview items and the library grid's look.
std::vector<TCommandState> ViewCommandStates(const TDocumentSnapshot& s);

// The image commands' wording after the active editor: layers in layer view, frames in an
// animation, image formats of an icon or a cursor. In layer view Convert and the sort menu keep
// the wording they last had; without an editor nothing changes.
std::vector<TCommandState> ImageCaptionStates(const TDocumentSnapshot& s);

// The library commands worded after the kind of library ("icon" or "cursor"), in their order.
const std::vector<const char*>& LibraryWordedCommands();
// Their captions and hints reworded from the current ones (what current gives for a name:
// caption and "Short|Long" hint), so switching between the kinds turns the words both ways.
// Without a library nothing changes.
std::vector<TCommandState> LibraryCaptionStates(const TDocumentSnapshot& s,
                                                const std::function<std::pair<QString, QString>(const char*)>& current);

// The File menu, its Export and Import sub-menus and the commands that start other tools.
std::vector<TCommandState> FileCommandStates(const TDocumentSnapshot& s);

} // namespace glint
