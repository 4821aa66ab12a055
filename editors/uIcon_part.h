#pragma once
// What the parts of an editor window work on: the document, the canvas (and the box it edits), the
// environment, the window's image view and the kind's table. Each part derives from it and is
// handed one by the window, with the siblings it calls; none is handed the window.
namespace glint {

class TEditorEnvironment;
class TEditorImageView;
class TIconDocument;
class TibDrawBox;
class TibDrawBoxWidget;
struct TEditorKindInfo;

class TEditorPartBase {
public:
    TEditorPartBase(TIconDocument& document, TibDrawBoxWidget& canvas, TEditorEnvironment& environment,
                    TEditorImageView& view, const TEditorKindInfo& info);

protected:
    TIconDocument& document_;
    TibDrawBoxWidget& canvas_;
    TibDrawBox& box_;
    TEditorEnvironment& environment_;
    TEditorImageView& view_;
    const TEditorKindInfo& info_;
};

} // namespace glint
