#pragma once
// The editor's local toolbar along its top and the canvas's popup menu, with the flips, rolls and
// selection switches they and the main window's commands run. Owned by the editor window, reached
// through its LocalToolbar().
#include "editors/iconeditor_part.h"

class QBoxLayout;
class QMenu;
class QAction;
class QWidget;

namespace glint {

class TEditorEffects;
class TEditorImageList;
class TEditorPanes;
class TEditorToolOptions;
class TDocumentWindow;
class TImageButton;

class TEditorLocalToolbar : private TEditorPartBase {
public:
    TEditorLocalToolbar(const TEditorPartBase& base, TDocumentWindow& window, TEditorImageList& list,
                        TEditorPanes& panes, TEditorEffects& effects, TEditorToolOptions& toolOptions)
        : TEditorPartBase(base), window_(window), list_(list), panes_(panes), effects_(effects),
          toolOptions_(toolOptions)
    {
    }

    // Shown while the main window's "&Local Toolbar" is checked; its switches follow the canvas.
    QWidget* pnBar = nullptr;
    TImageButton* btDrawTrOff = nullptr;
    TImageButton* btDrawTrOn = nullptr;
    TImageButton* btDrawTrBlend = nullptr;
    TImageButton* btDrawSmooth = nullptr;
    TImageButton* btGrid = nullptr;
    TImageButton* btGridP = nullptr;
    TImageButton* btZoomAuto = nullptr;
    TImageButton* btPlay = nullptr;
    TImageButton* btDelete = nullptr;
    TImageButton* btLayers = nullptr;
    // The bar, placed at the top of the editor's column.
    void BuildLocalToolbar(QBoxLayout* column);
    void UpdateLocalToolbar();
    // The canvas's popup, offered in the selector mode only.
    QMenu* pmBox = nullptr;
    void BuildCanvasPopup();
    void pmBoxPopup();
    // The flips and rolls of the toolbar, popup and menu; the selection switches.
    void FlipHorizontal();
    void FlipVertical();
    void Roll(int dx, int dy);
    void SetImageTransparency(bool on);
    void SetBlendImages(bool on);
    void SetResampleFilter(int filter);

private:
    void AttachCanvasPopup();
    // The main window's action of that name; null without a main window.
    QAction* MainAction(const char* name) const;
    TDocumentWindow& window_;
    TEditorImageList& list_;
    TEditorPanes& panes_;
    TEditorEffects& effects_;
    TEditorToolOptions& toolOptions_;
};

} // namespace glint
