#pragma once
// What the editor's parts ask of the window they sit in about the image it shows: which image the
// canvas edits and the list selects, and the controls that follow the canvas. The window answers it.
namespace glint {

class TEditorImageView {
public:
    virtual ~TEditorImageView() = default;
    // Shows image index in the canvas; the edits of the image shown before are kept in it.
    virtual void ShowIconImage(int index) = 0;
    // Rebuilds the rows (layers in layer view) and loads the selected one; -1 keeps the selection.
    virtual void SelectImage(int index) = 0;
    virtual void SelectImageAndUpdateView(int index) = 0;
    // The drawing-option buttons follow the canvas.
    virtual void UpdateControls() = 0;
    virtual bool CurrentImageIs32Bit() const = 0;
};

} // namespace glint
