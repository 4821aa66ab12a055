#pragma once
// The document of an icon, cursor or animation editor: the layered project (images, layers, hot
// spots, frame times), which image is current and whether its layers are shown. The canvas, the
// panes, the image and layer list and the palette panel follow it through its signals.
#include "canvas/model/canvasobserver.h"
#include "shell/Childwin.h"

#include <QObject>

#include <memory>

namespace glint {

class TAdvancedIcon;
class TAniProject;
class TIconProject;
class TibDrawBox;

class TIconDocument : public QObject, private TCanvasObserver {
    Q_OBJECT
public:
    explicit TIconDocument(TDocumentKind kind);
    ~TIconDocument() override;
    TIconDocument(const TIconDocument&) = delete;
    TIconDocument& operator=(const TIconDocument&) = delete;

    TIconProject& Project() { return *project_; }
    const TIconProject& Project() const { return *project_; }
    TAdvancedIcon& Icon();
    // The animation's project; none for icons and cursors.
    TAniProject* AniProject();

    // The image shown in the canvas; -1 before the first is shown (or to show one afresh).
    int CurrentIndex() const { return current_; }
    void SetCurrentIndex(int index) { current_ = index; }
    // The list shows the current image's layers.
    bool LayerView() const { return layerView_; }
    void SetLayerView(bool on) { layerView_ = on; }

    // The canvas that edits the current image tells the document of every edit step and hot-spot
    // move through these signals, once.
    void Observe(TibDrawBox& box);
    void StopObserving();

Q_SIGNALS:
    // An edit step changed the current image's pixels, layers or size.
    void Changed();
    // The current image's hot spot moved.
    void HotSpotChanged();

private:
    void CanvasChanged() override { Q_EMIT Changed(); }
    void CanvasHotSpotChanged() override { Q_EMIT HotSpotChanged(); }

    std::unique_ptr<TIconProject> project_;
    TibDrawBox* box_ = nullptr;
    int current_ = -1;
    bool layerView_ = false;
};

} // namespace glint
