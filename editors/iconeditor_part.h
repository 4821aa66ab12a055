#pragma once
// What the parts of an editor window work on: the document, the canvas (and the box it edits), the
// environment, the window's image view, the kind's table and the settings the window was handed. Each part derives from it and is
// handed one by the window, with the siblings it calls; none is handed the window.
namespace glint {

class TEditorEnvironment;
class TEditorImageView;
class TIconDocument;
class TPixelCanvas;
class TPixelCanvasWidget;
struct TEditorKindInfo;
struct TGeneralSettings;

class TEditorPartBase {
public:
    TEditorPartBase(TIconDocument& document, TPixelCanvasWidget& canvas, TEditorEnvironment& environment,
                    TEditorImageView& view, const TEditorKindInfo& info, TGeneralSettings& settings);

protected:
    TIconDocument& document_;
    TPixelCanvasWidget& canvas_;
    TPixelCanvas& box_;
    TEditorEnvironment& environment_;
    TEditorImageView& view_;
    const TEditorKindInfo& info_;
    TGeneralSettings& settings_;
};

} // namespace glint
