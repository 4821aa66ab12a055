#pragma once
// The drawing options under the editor's tool buttons: pixel style, paint over, smooth lines,
// gradient fill, the large grid and the line-width sample. Owned by the editor window, reached
// through its ToolOptions(); kept in step with the canvas by the idle pass.
#include "editors/iconeditor_part.h"

#include <QImage>
#include <QSize>

class QBoxLayout;
class QEvent;
class QMenu;
class QObject;
class QWidget;

namespace glint {

class TCanvasView;
class TEditorDrawing;
class TEditorToolPanel;
class TImageButton;

class TEditorToolOptions : private TEditorPartBase {
public:
    TEditorToolOptions(const TEditorPartBase& base, QWidget& window, TCanvasView& canvasView, TEditorDrawing& drawing,
                       TEditorToolPanel& toolPanel)
        : TEditorPartBase(base), window_(window), canvasView_(canvasView), drawing_(drawing), toolPanel_(toolPanel)
    {
    }

    TImageButton* btPixelAll = nullptr;
    TImageButton* btPixelStyle = nullptr;
    QMenu* pmPixelStyle = nullptr;
    TImageButton* btPaintOverOn = nullptr;
    TImageButton* btPaintOverOff = nullptr;
    TImageButton* btPaintAntiAlias = nullptr;
    TImageButton* btGrad = nullptr;
    QMenu* pmGrad = nullptr;
    TImageButton* btLargeGrid = nullptr;
    QWidget* pbWidth = nullptr;
    // The buttons placed in the tool panel's column.
    void Build(QBoxLayout* column);
    // The large grid button's right-button release asks its spacing: true when taken.
    bool Event(QObject* watched, QEvent* event);
    // The buttons follow the canvas (the idle pass); nothing before they are built.
    void Update();
    // The line-width sample at size: the width as a line on the panel's colour.
    QImage LineWidthPicture(QSize size) const;
    // The switches, from these buttons and the main window's items.
    void SetPixelPattern(int pattern);
    void SetPaintOver(bool on);
    void SetAntiAlias(bool on);
    void SetLineWidth(double width);
    void SetLargeGrid(bool on);

private:
    QWidget& window_;
    TCanvasView& canvasView_;
    TEditorDrawing& drawing_;
    TEditorToolPanel& toolPanel_;
};

} // namespace glint
