#pragma once
// What a document window may ask of the main window it lives in. A document made on its own
// (before the main window exists, or in a test without one) gets no host and goes without.
#include "appbase/command.h"
#include "widgets/windowutils.h"

#include <QList>
#include <QString>

#include <optional>

class QAction;
class QMenu;
class QLabel;
class QWidget;

namespace glint {

class TAppWindows;
class TCanvasView;
class TGlyphList;
class TDocumentWindow;
class TCommonDialogs;

class TMainHost {
public:
    virtual ~TMainHost() = default;
    // The status bar and the commands' states follow at the next idle pass.
    virtual void RequestStatusRefresh() = 0;
    // The image commands are worded anew for the active editor (images, layers or frames).
    virtual void UpdateImageActionCaptions() = 0;
    // A main-window action or menu item by its object name; null for an unknown name.
    virtual QAction* Action(const QString& name) = 0;
    // The record of a main-window command by name (the main window's own or a document
    // layer's), as registered: the user's hot keys are no part of it.
    virtual std::optional<TActionDef> CommandText(const QString& name) = 0;
    // Answers the dialogs the main window asks (tests set it there).
    virtual TDialogRunner DialogRunner() = 0;
    // The toolbar glyphs and the menu glyphs.
    virtual TGlyphList& ToolbarGlyphs() = 0;
    virtual TGlyphList& MenuGlyphs() = 0;
    // Panel index of the status bar, and its glyphs painted again after a text changed.
    virtual QLabel* StatusPanel(int index) = 0;
    virtual void PaintStatusIcons(bool sizeChanged) = 0;
    // "Save window size and position" of the Options dialog.
    virtual bool SaveWinSizeOn() = 0;
    virtual void SetSaveWinSize(bool on) = 0;
    // Writes the settings file, the window's place and the hot keys with it.
    virtual void SaveSettings() = 0;
    // The main window itself, for placing dialogs over it.
    virtual QWidget* Window() = 0;
    // The menu bar's top items, and the items the hot-key walk covers.
    virtual QList<QAction*> MenuBarActions() = 0;
    virtual QList<QAction*> HotkeyItems() = 0;
    // A menu's items as the form orders them, also those the menu leaves out while no document
    // of their kind is active (the zoom commands without an editor).
    virtual QList<QAction*> DesignedMenuItems(const QMenu* menu) = 0;
    // Whether a key given to the command could run it: not for the commands this platform lacks
    // nor for those the menus keep hidden (a hidden action takes no key).
    virtual bool CommandTakesKey(const QString& name) = 0;
    // Whether view is the canvas of the active document.
    virtual bool IsActiveCanvas(const TCanvasView* view) = 0;
    // The document tabs: a document joins them when made and leaves them when destroyed; its
    // tab shows its caption.
    virtual void AddDocumentTab(TDocumentWindow* document) = 0;
    virtual void RemoveDocumentTab(TDocumentWindow* document) = 0;
    virtual void UpdateTabCaption(TDocumentWindow* document) = 0;
    // The open documents in tab order.
    virtual QList<TDocumentWindow*> Documents() = 0;
    // The active document (null for none), and a document made the active one.
    virtual TDocumentWindow* ActiveDocument() = 0;
    virtual void SetActiveDocument(TDocumentWindow* document) = 0;
    // The main window's data module, for a window made before it has a document environment
    // (File > New's New Image window).
    virtual TCommonDialogs* DataModule() = 0;
    // The main window's owner of the windows made once, for the same windows.
    virtual TAppWindows& KeptWindows() = 0;
};

// The main window's host; null while there is no main window. The main window owns its host and
// sets it here while it exists.
TMainHost* MainHost();
void SetMainHost(TMainHost* host);

} // namespace glint
