#pragma once
// The document of an icon, cursor or animation editor: the layered project (images, layers, hot
// spots, frame times), its file and whether it changed, the library item it edits, which image is
// current and whether its layers are shown, and the edit road with the undo history of the image
// the canvas edits. The canvas, the panes, the image and layer list and the palette panel follow
// it through its signals.
#include "canvas/model/edithistory.h"
#include "canvas/model/canvasobserver.h"
#include "appbase/model/documentfile.h"
#include "appbase/model/documentkind.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace glint {

class TAdvancedIcon;
class TAniProject;
class TfmChildAbstract;
class TIconList;
class TIconProject;
class TibDrawBox;

// What an editor needs of the library window whose item it edits.
class TEditorLibraryLink {
public:
    virtual ~TEditorLibraryLink() = default;
    // The library's items and their names.
    virtual TIconList& LibraryItems() = 0;
    // The library's file (empty while unsaved) and its window's caption.
    virtual QString LibraryFileName() const = 0;
    virtual QString LibraryCaption() const = 0;
    // The file item index came from, its index inside that file and its name; a library that
    // records no sources names its own file and the item's place in it.
    virtual void ItemSourceInfo(int index, int& indexInSource, QString& sourceName, QString& itemName);
    // An item took over the editor's images: repaint the grid, mark the library modified.
    virtual void ItemWrittenBack() = 0;
    // The library's window, whose tab comes back when the editor closes.
    virtual TfmChildAbstract* LibraryWindow() = 0;
};

class TIconDocument : public QObject, private TCanvasObserver {
    Q_OBJECT
public:
    explicit TIconDocument(TDocumentKind kind);
    ~TIconDocument() override;
    TIconDocument(const TIconDocument&) = delete;
    TIconDocument& operator=(const TIconDocument&) = delete;

    TDocumentKind Kind() const { return kind_; }
    // The file read or written; the window's FileName, FileNameProposed and Modified name it.
    TDocumentFile& File() { return file_; }
    const TDocumentFile& File() const { return file_; }
    // Made by an image-strip import: Save asks for a name, recent entries get the suffix.
    bool Imported = false;
    // The library item edited here, if any, and its name there.
    TEditorLibraryLink* LibraryLink = nullptr;
    TAdvancedIcon* LibraryItem = nullptr;
    QString LibraryItemName;
    bool EditsLibraryItem() const { return LibraryLink && LibraryItem; }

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
    // move through these signals, once; its edits are recorded in the document's history from then
    // on (the canvas's tools take the same road).
    void Observe(TibDrawBox& box);
    void StopObserving();

    // One edit step of the current image (TEditRoad::Edit); without a canvas observed the change is
    // made and nothing recorded.
    void Edit(const TEditStep& step, const std::function<void()>& change, bool imageChanged = true,
              const TRect* area = nullptr);
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    // A change that is no undo step (a hot spot): the steps undone before it can no longer be redone.
    void DropRedo();
    // The history of the image in the canvas; null while no canvas is observed.
    TEditHistory* History() const { return history_.get(); }
    // Whether any image's history stands away from the state last saved, the canvas holds a
    // change not yet a step, or a change that is no step was made (MarkModified).
    bool Modified() const;
    // A change that is no undo step (images added, removed or reordered, a hot spot moved).
    void MarkModified() { file_.Modified = true; }
    // The present state of every image is the saved one.
    void ClearModified();

Q_SIGNALS:
    // An edit step changed the current image's pixels, layers or size.
    void Changed();
    // The current image's hot spot moved.
    void HotSpotChanged();

private:
    void CanvasChanged() override { Q_EMIT Changed(); }
    void CanvasHotSpotChanged() override { Q_EMIT HotSpotChanged(); }

    TDocumentKind kind_;
    TDocumentFile file_;
    std::unique_ptr<TIconProject> project_;
    TibDrawBox* box_ = nullptr;
    std::unique_ptr<TEditHistory> history_;
    int current_ = -1;
    bool layerView_ = false;
};

} // namespace glint
