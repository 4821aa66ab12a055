#pragma once
// The editor windows of icons, cursors and animated cursors: one design, the per-kind
// differences in one small table. The document is a layered project whose current image the canvas
// edits in place; the image list beside it picks the image.
#include "appbase/documentwindow.h"
#include "editors/iconeditor_imageview.h"
#include "editors/iconeditor_kind.h"
#include "platform/colors.h"
#include "widgets/windowutils.h"

#include <functional>
#include <memory>

class QListWidget;

namespace glint {

class TIcon;
class TAniProject;
class TAppWindows;
struct TDocumentMakers;
class TCanvasTools;
class TEditorDrawing;
class TEditorEffects;
class TEditorEnvironment;
class TEditorFiles;
class TEditorImageCommands;
class TEditorImageList;
class TEditorLayers;
class TEditorLocalToolbar;
class TEditorPalette;
class TEditorPanes;
class TEditorToolOptions;
class TEditorToolPanel;
class TGradient;
struct TGeneralSettings;
class TIconDocument;
class TIconProject;
class TIconImage;
class TPixelCanvasWidget;
struct TEditorParts;

class TIconEditorWindow : public TDocumentWindow,
                     public TEditorImages,
                     public TDocumentDropTarget,
                     public TEditorImageView {
    Q_OBJECT
public:
    // settings: the program's, read and changed by the window and its parts.
    TIconEditorWindow(TDocumentKind kind, TGeneralSettings& settings);
    ~TIconEditorWindow() override;

    TDocumentKind Kind() const override { return info_.Kind; }
    TCanvasView* CanvasView() override;
    TEditorImages* EditorImages() override { return this; }
    TDocumentDropTarget* DropTarget() override { return this; }

    // The project, its file and library item, the current image and the layer view, with their
    // signals.
    TIconDocument& Document() { return *document_; }
    TIconProject& Project();
    TIcon& Icon();
    // The animation editor's project; none in the others.
    TAniProject* AniProject();
    // The program's settings, handed by whoever made the window.
    TGeneralSettings& GeneralSettings() { return settings_; }
    const TEditorKindInfo& Info() const { return info_; }
    // Status texts, messages, questions and the main window's services, for the parts.
    TEditorEnvironment& Environment();
    TPixelCanvasWidget& Canvas() { return *canvas_; }
    TCanvasTools& Tools();
    QListWidget& ImageList() const;
    int CurrentIndex() const;
    // Layer view (iconeditor_layers.cpp): switching, the list's layer rows and the layer commands.
    TEditorLayers& Layers();
    // Rebuilds the rows (layers in layer view) and loads the selected one; -1 keeps the selection.
    void SelectImage(int index) override;
    void SelectImageAndUpdateView(int index) override;
    // The image list (iconeditor_list.cpp): its rows and measures, mouse, drags and popups.
    TEditorImageList& List();

    // Answers the window's questions and dialogs (tests).
    TDialogRunner DialogRunner;

    // File > Save reads "&Update" while the editor holds a library's item (the document's).
    bool EditsLibraryItem() override;
    void SetItemName(const QString& name) override;
    QString PrintTitle() const override;
    // New documents, save and save as, library items, recent files (iconeditor_files.cpp).
    TEditorFiles& Files();

    // A window holding one new image: of the choice in the New Image window of windows while the
    // settings ask for it (none when cancelled), else of the size, depth and palette of the
    // settings.
    static TIconEditorWindow* MakeNew(TDocumentKind kind, TGeneralSettings& settings, const TDialogRunner& runner = {},
                                 TCommonDialogs* module = nullptr, TAppWindows* windows = nullptr);

    // Shows image index in the canvas; the edits of the image shown before are kept in it.
    void ShowIconImage(int index) override;

    // TEditorImages
    int ImageListCount() const override;
    // Layer view: the list shows the current image's layers.
    bool LayerView() const override;
    bool CanNext() const override;
    bool CanPrev() const override;
    TIconImage* CurrentImage() override;
    // The image commands, picture imports and image exports (iconeditor_imagecmds.cpp).
    TEditorImageCommands& ImageCommands();
    // The preview pane (iconeditor_panes.cpp); its look and colour, frames, hot spot and cursor test
    // are the panes'.
    void RefreshPreview() override;
    TEditorPanes& Panes();

    // TDocumentWindow
    bool GetModified() override;
    void SetModified(bool value) override;
    void DefaultName(QString& name) override;
    void Open(const QString& fileName, int kind, int& result, int subKind) override;
    bool Save() override;
    void SaveAs() override;
    void Erase() override;
    void Copy() override;
    // Clipboard pictures far larger than the image go through the Import Image window.
    void Paste() override;
    // The cells of an image strip become the document's images; true when imported.
    bool ImportImageList(const QString& fileName) override;
    bool CanCopy() override;
    // Another editor's image, or a library's current item, dropped on the tab joins as images.
    bool AcceptsDrop(const TDocumentDrag& drag) override;
    void Drop(const TDocumentDrag& drag) override;
    // The clipboard holds a bitmap, the private icon format or a vector picture.
    bool CanPaste() override;
    bool CanErase() override { return true; }
    void SelectAll() override;
    bool CanSelectAll() override { return true; }
    // The drawing-option buttons follow the canvas (the idle pass).
    void UpdateControls() override;
    // The local toolbar along the top and the canvas's popup (iconeditor_toolbar.cpp).
    TEditorLocalToolbar& LocalToolbar();
    void SetLocalToolbarVisible(bool visible) override;
    // The colours handed over on activation shown; the list and the preview drawn again.
    void Activated() override;
    // The canvas takes the display settings (at construction and after Options).
    void ApplyDisplaySettings() override;
    // Edit > Undo and Redo: only the editors keep a history (their entries, iconeditor_menu.cpp).
    void Undo();
    void Redo();
    bool CanUndo();
    bool CanRedo();
    // Icon and cursor properties; a library item's name can be changed there.
    void Properties() override;
    bool CloseQuery() override;

    bool CurrentImageIs32Bit() const override;

    // The Effects menu (iconeditor_effects.cpp); registered in iconeditor_menu.cpp.
    TEditorEffects& Effects();

    // The palette panel (iconeditor_palette.cpp).
    TEditorPalette& Palette();

    // The drawing tools and colours (iconeditor_tools.cpp).
    TEditorDrawing& Drawing();
    // The drawing options of the tool panel (iconeditor_toolopts.cpp).
    TEditorToolOptions& ToolOptions();
    // The gradient dialog (stops with alphas when asked); false on Cancel.
    std::function<bool(TGradient& gradient, bool withAlpha)> AskGradient;
    // The tool panel (iconeditor_toolpanel.cpp).
    TEditorToolPanel& ToolPanel();
    // Where status texts go (panels 1 to 3 of the main window's status bar); tests read them.
    std::function<void(int panel, const QString& text)> OnStatusText;
    // The colour-replacement dialog: the old and new colours (the editor's offered in), the
    // exchange switch; false on Cancel.
    std::function<bool(TColor& from, TColor& to, bool& exchange)> AskReplaceColor;
private:
    // The canvas takes the program's dotted grid lines and circle shapes, and zooms on Ctrl + wheel.
    void ConnectCanvasView();
    // "Save changes in icon/cursor %s?": Yes, No or Cancel.
    int AskSaveChanges();
    // The document is made first: the window base names its file state.
    TIconEditorWindow(std::unique_ptr<TIconDocument> document, TGeneralSettings& settings);
    bool eventFilter(QObject* watched, QEvent* event) override;
    const TEditorKindInfo& info_;
    TGeneralSettings& settings_;
    std::unique_ptr<TIconDocument> document_;
    TPixelCanvasWidget* canvas_ = nullptr;
    // The parts, made once the canvas is there, each handed what it uses (iconeditor_parts.h).
    std::unique_ptr<TEditorParts> parts_;
};

class TIconWindow : public TIconEditorWindow {
public:
    explicit TIconWindow(TGeneralSettings& settings) : TIconEditorWindow(TDocumentKind::Icon, settings) {}
};
class TCursorWindow : public TIconEditorWindow {
public:
    explicit TCursorWindow(TGeneralSettings& settings) : TIconEditorWindow(TDocumentKind::Cursor, settings) {}
};
class TAnimationWindow : public TIconEditorWindow {
public:
    explicit TAnimationWindow(TGeneralSettings& settings) : TIconEditorWindow(TDocumentKind::Animation, settings) {}
};

// Fills the document makers with the three editors and the registry with their commands; the
// editors and their commands read and change settings.
void RegisterEditors(TDocumentMakers& makers, TCommandRegistry& commands, TGeneralSettings& settings);
// The Effects menu's commands of the editors (iconeditor_menu.cpp).
void RegisterEditorCommands(TCommandRegistry& commands, TGeneralSettings& settings);
// The File menu's exports of the editors (iconeditor_menu_export.cpp).
void RegisterEditorExportCommands(TCommandRegistry& commands);
// The View and Tools menus' commands on the editors' canvas (iconeditor_menu_canvas.cpp).
void RegisterCanvasCommands(TCommandRegistry& commands, TGeneralSettings& settings);
// The image, frame and cursor commands, picture import, layer export and crop
// (iconeditor_menu_images.cpp).
void RegisterEditorImageCommands(TCommandRegistry& commands);

} // namespace glint
