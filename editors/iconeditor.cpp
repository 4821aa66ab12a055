// The editor window: the image list, the canvas with its tools, the palette panel, open and save.
#include "editors/iconeditor.h"
#include "appbase/appwindows.h"
#include "editors/iconeditor_glyphs.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/model/iconeditor_images_model.h"
#include "editors/iconeditor_effects.h"
#include "editors/iconeditor_files.h"
#include "editors/iconeditor_imagecmds.h"
#include "editors/model/iconeditor_layout.h"
#include "editors/iconeditor_panes.h"

#include "canvas/pixelcanvas_widget.h"
#include "canvas/model/canvastools.h"
#include "canvas/palettepanel.h"
#include "canvas/replacecolor_dialog.h"
#include "iconformats/icon.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"
#include "appbase/mainhost.h"
#include "appbase/services.h"
#include "appbase/commondialogs.h"
#include "appbase/model/settings.h"
#include "dialogs/newimage_dialogs.h"
#include "dialogs/gradient_dialog.h"
#include "platform/exception.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QListWidget>
#include <QScrollBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace glint {

namespace {

const TEditorKindInfo kKinds[] = {
    {TDocumentKind::Icon, "New Icon", "ico", " /Import as icon", "Save changes in icon %1?", false, true},
    {TDocumentKind::Cursor, "New Cursor", "cur", " /Import as cursor", "Save changes in cursor %1?", true, false},
    {TDocumentKind::Animation, "New Animation", "ani", " /Import as ani", "Save changes in cursor %1?", true, false},
};

} // namespace

const TEditorKindInfo& EditorKindInfo(TDocumentKind kind)
{
    for (const TEditorKindInfo& info : kKinds)
        if (info.Kind == kind)
            return info;
    return kKinds[0];
}

TIconEditorWindow::TIconEditorWindow(TDocumentKind kind, TGeneralSettings& settings)
    : TIconEditorWindow(std::make_unique<TIconDocument>(kind), settings)
{
}

TIconEditorWindow::TIconEditorWindow(std::unique_ptr<TIconDocument> document, TGeneralSettings& settings)
    : TDocumentWindow(document->File()), info_(EditorKindInfo(document->Kind())), settings_(settings),
      document_(std::move(document))
{
    // The first editor's own glyphs are drawn on another core while its canvas, palette and
    // lists are built; the tool panel and the local toolbar take them at the end.
    const std::future<void> glyphs = MakeEditorGlyphsAhead();
    setObjectName(QStringLiteral("fmIcon"));
    // The local toolbar over the canvas, and right of the canvas the palette panel beside the
    // image list.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    column->addLayout(row, 1);
    canvas_ = new TPixelCanvasWidget(this);
    canvas_->setObjectName(QStringLiteral("ibDrawBox"));
    row->addWidget(canvas_, 1);
    parts_ = std::make_unique<TEditorParts>(*this, *document_, *canvas_);
    Palette().BuildPaletteColumn(row);
    // The dialogs behind Replace Color and the gradient choice; tests answer them through
    // DialogRunner or replace the hooks.
    AskReplaceColor = [this](TColor& from, TColor& to, bool& exchange) {
        const TColor a = from, b = to;
        return ExecuteReplaceColor(a, b, from, to, exchange, DialogRunner);
    };
    AskGradient = [this](TGradient& gradient, bool withAlpha) {
        return glint::AskGradient(&gradient, withAlpha, DialogRunner, DataModule());
    };
    QListWidget* list = List().MakeImageList();
    list->setObjectName(QStringLiteral("lbIcon"));
    list->setIconSize(QSize(48, 48));
    list->setStyleSheet(QStringLiteral("QListWidget { background: #232323; color: #cccccc; }"));
    row->addWidget(Panes().BuildRightColumn(list));
    // The canvas widget hands drawing modes to its own tools; editors start with the selector.
    canvas_->Box().SetMode(tmSelector);
    ConnectCanvasView();
    ApplyDisplaySettings();
    TPixelCanvas& box = canvas_->Box();
    document_->Observe(box);
    // A floating selection is written in before the document is read whole.
    document_->SetPendingEdit(&box.Selection());
    box.ToolSettings().PaintOver = true;
    box.ToolSettings().AntiAlias = true;
    // The status bar shows the zoom: a change by wheel or key refreshes it.
    connect(canvas_, &TPixelCanvasWidget::ScaleChanged, this, [this] {
        if (TMainHost* main = Environment().Main())
            main->RequestStatusRefresh();
    });
    // Entering layer view shows the layer rows on the canvas's layer; leaving it brings the list,
    // palette, hot spot and preview back to the image; either way the main window's captions and
    // status follow.
    connect(document_.get(), &TIconDocument::LayerViewChanged, this, [this] {
        if (LayerView()) {
            SelectImage(canvas_->Box().CurrentLayer());
        } else {
            List().FillImageList();
            Palette().RefreshPalette();
            Panes().ShowHotSpot();
            Panes().RefreshPreview();
        }
        if (TMainHost* main = Environment().Main()) {
            main->UpdateImageActionCaptions();
            main->RequestStatusRefresh();
        }
    });
    // A step that added, copied or removed layers: the rows follow, on the layer the canvas edits
    // now.
    connect(document_.get(), &TIconDocument::LayersChanged, this, [this] {
        if (LayerView())
            SelectImageAndUpdateView(canvas_->Box().CurrentLayer());
    });
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (LayerView())
            Layers().ShowLayer(row);
        else if (row >= 0 && row != CurrentIndex())
            ShowIconImage(row);
    });
    List().BuildListPopups();
    Palette().ConnectPalPanel();
    ToolPanel().Build(*row);
    LocalToolbar().BuildLocalToolbar(column);
    LocalToolbar().BuildCanvasPopup();
    QString name;
    DefaultName(name);
    SetCaption(name);
}

TIcon& TIconEditorWindow::Icon()
{
    return document_->Icon();
}

TAniProject* TIconEditorWindow::AniProject()
{
    return document_->AniProject();
}

TCanvasTools& TIconEditorWindow::Tools()
{
    return canvas_->Tools();
}

TEditorPartBase::TEditorPartBase(TIconDocument& document, TPixelCanvasWidget& canvas, TEditorEnvironment& environment,
                                 TEditorImageView& view, const TEditorKindInfo& info, TGeneralSettings& settings)
    : document_(document), canvas_(canvas), box_(canvas.Box()), environment_(environment), view_(view), info_(info),
      settings_(settings)
{
}

TEditorParts::TEditorParts(TIconEditorWindow& window, TIconDocument& document, TPixelCanvasWidget& canvas)
    : Environment(window), CanvasView(canvas), Base(document, canvas, Environment, window, window.Info(), window.GeneralSettings()),
      Palette(Base, window, CanvasView, Drawing, ToolPanel),
      Panes(std::make_unique<TEditorPanes>(Base, window, List, Palette)),
      List(Base, window, Palette),
      Layers(Base, window, List, Palette, *Panes),
      Drawing(Base, window),
      ToolOptions(Base, window, CanvasView, Drawing, ToolPanel),
      ToolPanel(Base, window, Drawing),
      Effects(Base, List, Palette, *Panes),
      ImageCommands(Base, window, List, Layers, *Panes),
      Files(Base, window, ImageCommands, *Panes),
      LocalToolbar(Base, window, List, *Panes, Effects, ToolOptions)
{
    // Of each pair of parts that work together one calls the other, and the other announces what
    // its caller follows.
    Palette.OnImagesRedrawn = [this] { List.FillImageList(); };
    Drawing.OnPaletteStale = [this] { Palette.RefreshPalette(); };
    ToolPanel.OnColorChanged = [this](bool forA) { Palette.ShowDrawingColor(forA); };
    ToolPanel.OnToolsPlaced = [this](QBoxLayout* column) { ToolOptions.Build(column); };
    List.OnLayerRows = [this](int select) { Layers.FillLayerList(select); };
    List.OnLayerBoxPressed = [this](int row) { Layers.ToggleLayerVisible(row, true); };
    List.OnLayerRowDoubleClicked = [this] { Layers.LayerProperties(); };
    List.Popup.NewImage = [this] { ImageCommands.NewImage(0); };
    List.Popup.DeleteImage = [this] { ImageCommands.DeleteImage(); };
    List.Popup.DuplicateImage = [this] { ImageCommands.DuplicateImage(); };
    List.Popup.ConvertImage = [this] { ImageCommands.ConvertImageFormat(); };
    List.Popup.ExportImage = [this] { ImageCommands.ExportImage(); };
    List.Popup.ToggleLayer = [this] { Layers.ToggleLayerVisible(List.Widget().currentRow(), false); };
    List.Popup.LayerProperties = [this] { Layers.LayerProperties(); };
    List.Popup.ExportLayer = [this] { Layers.ExportLayer(); };
}

TIconProject& TIconEditorWindow::Project() { return document_->Project(); }
int TIconEditorWindow::CurrentIndex() const { return document_->CurrentIndex(); }
bool TIconEditorWindow::LayerView() const { return document_->LayerView(); }
bool TIconEditorWindow::EditsLibraryItem() { return document_->EditsLibraryItem(); }
void TIconEditorWindow::SetItemName(const QString& name) { document_->LibraryItemName = name; }
TCanvasView* TIconEditorWindow::CanvasView() { return &parts_->CanvasView; }
TEditorEnvironment& TIconEditorWindow::Environment() { return parts_->Environment; }
TEditorLayers& TIconEditorWindow::Layers() { return parts_->Layers; }
TEditorImageList& TIconEditorWindow::List() { return parts_->List; }
QListWidget& TIconEditorWindow::ImageList() const { return parts_->List.Widget(); }
TEditorFiles& TIconEditorWindow::Files() { return parts_->Files; }
TEditorImageCommands& TIconEditorWindow::ImageCommands() { return parts_->ImageCommands; }
TEditorPanes& TIconEditorWindow::Panes() { return *parts_->Panes; }
TEditorLocalToolbar& TIconEditorWindow::LocalToolbar() { return parts_->LocalToolbar; }
TEditorEffects& TIconEditorWindow::Effects() { return parts_->Effects; }
TEditorPalette& TIconEditorWindow::Palette() { return parts_->Palette; }
TEditorDrawing& TIconEditorWindow::Drawing() { return parts_->Drawing; }
TEditorToolOptions& TIconEditorWindow::ToolOptions() { return parts_->ToolOptions; }
TEditorToolPanel& TIconEditorWindow::ToolPanel() { return parts_->ToolPanel; }

TIconEditorWindow::~TIconEditorWindow()
{
    // The panel outlives this part of the window: a leave event while the tab goes must not
    // reach the handlers.
    Palette().PalPanel->disconnect(this);
    parts_->Panes.reset();
    // The canvas points into the document (its layer list too): let go before the document goes.
    if (canvas_->Box().HasLayers())
        canvas_->Box().SetLayers(nullptr, nullptr);
    document_->ShowNoImage();
}

void TIconEditorWindow::DefaultName(QString& name)
{
    name = QString::fromLatin1(info_.DefaultName);
}

bool TIconEditorWindow::GetModified()
{
    return document_->Modified();
}

void TIconEditorWindow::SetModified(bool value)
{
    if (value)
        document_->MarkModified();
    else
        document_->ClearModified();
}

void TIconEditorWindow::ShowIconImage(int index)
{
    if (index < 0 || index >= Icon().Images().Count())
        return;
    if (CurrentIndex() >= 0)
        Palette().RememberPanelColors();
    document_->ShowImage(index);
    Palette().RefreshPalette();
    {
        QSignalBlocker block(&ImageList());
        ImageList().setCurrentRow(index);
    }
    canvas_->viewport()->update();
    Panes().ShowHotSpot();
    Panes().RefreshPreview();
}

void TIconEditorWindow::ApplyDisplaySettings()
{
    TPixelCanvas& box = canvas_->Box();
    // Each switch clears the other: with both settings on, Blend Images wins.
    box.Selection().SetImageTransparency(settings_.View.ImageTrans);
    if (settings_.Images.ATransparency)
        box.Selection().SetBlendImages(true);
    box.Viewport().SetShowGrid(settings_.View.Grid);
    box.Viewport().SetPerspectiveGrid(info_.Kind == TDocumentKind::Icon && settings_.View.GridP);
    box.Viewport().LargeGridWidth = settings_.View.GridLW;
    box.Viewport().LargeGridHeight = settings_.View.GridLH;
    box.Viewport().SetLargeGrid(settings_.View.GridL);
    box.Viewport().Color = settings_.Colors.WorkSpace;
    box.Viewport().SetTransparencyColor(settings_.Colors.Transparency);
    box.Viewport().SetTransparencyColor2(settings_.Colors.Transparency2);
    box.Viewport().SetTransparencyStyle(settings_.Colors.TransparencyStyle);
    box.Selection().SetResampleFilter(settings_.View.BoxSmoothResample ? 6 : 0);
    box.UpdateView();
}

void TIconEditorWindow::Erase()
{
    TPixelCanvas& box = canvas_->Box();
    if (!box.IconImage())
        return;
    if (!box.Selection().FrameActive) {
        QMessageBox ask(QMessageBox::Question, QStringLiteral("Confirmation"), QStringLiteral("Clear the entire image?"),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        ask.setObjectName(QStringLiteral("EraseQuestion"));
        if (ExecDialog(ask, DialogRunner) != QMessageBox::Ok)
            return;
    }
    box.Erase();
}

bool TIconEditorWindow::CanCopy() { return canvas_->Box().Selection().FrameActive; }
void TIconEditorWindow::Copy() { canvas_->Box().CopyToClipboard(settings_.Colors); }
void TIconEditorWindow::SelectAll() { canvas_->Box().Selection().SelectAll(); }

void TIconEditorWindow::Undo()
{
    document_->Undo();
}

void TIconEditorWindow::Redo()
{
    document_->Redo();
}

bool TIconEditorWindow::CanUndo() { return document_->CanUndo() || canvas_->Box().Selection().FrameActive; }
bool TIconEditorWindow::CanRedo() { return document_->CanRedo(); }

bool TIconEditorWindow::CurrentImageIs32Bit() const
{
    return parts_->CanvasView.CurrentImageIs32Bit();
}

namespace {

// The first image of a new document: the choice in the New Image window of windows while the
// settings ask for it (false when cancelled), else the size, depth and palette of the settings;
// black.
bool ChooseNewImage(TDocumentKind kind, TImageSettings& settings, const TDialogRunner& runner, TCommonDialogs* module,
                    TAppWindows* windows, TBitmap& colour, bool& packed)
{
    const bool icon = kind == TDocumentKind::Icon;
    if (settings.ChooseInitalImageFormat && windows) {
        TNewImageDialog& form = NewImageForm(*windows);
        form.Module = module;
        form.CenterOnMainForm();
        form.SourceIcon = nullptr;
        form.SourceImage = nullptr;
        form.ConvertMode = false;
        form.setWindowTitle(icon ? QStringLiteral("New Icon") : QStringLiteral("New Cursor"));
        form.cbFuture->setVisible(true);
        form.cbFuture->setChecked(false);
        form.cbPack->setEnabled(icon);
        if (ExecDialog(form, runner) != QDialog::Accepted)
            return false;
        MakeBlankImage(colour, form.ChosenWidth, form.ChosenHeight, form.ChosenDepth, form.GetPaletteName(), icon);
        settings.ChooseInitalImageFormat = !form.cbFuture->isChecked();
        packed = icon && form.cbPack->isChecked();
        return true;
    }
    // A stored 0 stands for the defaults.
    const int width = settings.NewIconW > 0 ? settings.NewIconW : 32;
    const int height = settings.NewIconH > 0 ? settings.NewIconH : 32;
    const int bits = settings.NewIconBPP > 0 ? settings.NewIconBPP : 24;
    MakeBlankImage(colour, width, height, bits, settings.NewIconPal, icon);
    packed = icon && NewIconPacked;
    return true;
}

} // namespace

void TEditorFiles::NewDocument(const TBitmap& colour, bool packed, bool iosPreview)
{
    // The new image starts transparent: every mask bit set.
    TBitmap mask(colour.Width(), colour.Height(), pf1bit);
    for (int y = 0; y < mask.Height(); ++y)
        std::fill_n(mask.ScanLine(y), mask.RowBytes(), uint8_t(255));
    document_.Icon().Images().AddBitmapKeepDepth(colour, &mask, 255);
    document_.Icon().Images().Get(0)->Packed = packed;
    document_.Project().EnsureLayerLists();
    if (TAniProject* ani = document_.AniProject())
        ani->EnsureRates();
    document_.SetCurrentIndex(-1);
    document_.ImagesReplaced();
    view_.ShowIconImage(0);
    document_.ClearModified();
    if (info_.Kind == TDocumentKind::Icon && iosPreview)
        panes_.SetPreviewMode(1);
}

TIconEditorWindow* TIconEditorWindow::MakeNew(TDocumentKind kind, TGeneralSettings& settings, const TDialogRunner& runner,
                                    TCommonDialogs* module, TAppWindows* windows)
{
    TBitmap colour;
    bool packed = false;
    // Cancelled: no window is made, so no tab comes and goes.
    if (!ChooseNewImage(kind, settings.Images, runner, module, windows, colour, packed))
        return nullptr;
    TIconEditorWindow* window = kind == TDocumentKind::Cursor      ? static_cast<TIconEditorWindow*>(new TCursorWindow(settings))
                           : kind == TDocumentKind::Animation ? static_cast<TIconEditorWindow*>(new TAnimationWindow(settings))
                                                              : static_cast<TIconEditorWindow*>(new TIconWindow(settings));
    window->Files().NewDocument(colour, packed, windows && windows->NewImage && windows->NewImage->IOSPage);
    window->MakeUniqueCaption();
    return window;
}

void RegisterEditors(TDocumentMakers& makers, TCommandRegistry& commands, TGeneralSettings& settings)
{
    // File > New asks in the main window's New Image window, answered through the main window's
    // runner (tests), and its palette window picks colours in the main window's data module.
    auto make = [&settings](TDocumentKind kind) {
        TMainHost* host = MainHost();
        return TIconEditorWindow::MakeNew(kind, settings, host ? host->DialogRunner() : TDialogRunner(),
                                     host ? host->DataModule() : nullptr, host ? &host->KeptWindows() : nullptr);
    };
    makers.NewIcon = [make] { return make(TDocumentKind::Icon); };
    makers.NewCursor = [make] { return make(TDocumentKind::Cursor); };
    makers.NewAnimation = [make] { return make(TDocumentKind::Animation); };
    makers.ForKind(TDocumentKind::Icon) = [&settings] { return new TIconWindow(settings); };
    makers.IconFromImage = [&settings](const QString& source, const TIcon& icon) -> TDocumentWindow* {
        auto* window = new TIconWindow(settings);
        window->Icon().Assign(&icon);
        const QFileInfo info(source);
        window->FileName = info.path() + QLatin1Char('/') + info.completeBaseName();
        window->FileNameProposed = true;
        window->SetCaption(info.fileName());
        window->Document().ImagesReplaced();
        window->ShowIconImage(0);
        window->SetModified(true);
        return window;
    };
    makers.ForKind(TDocumentKind::Cursor) = [&settings] { return new TCursorWindow(settings); };
    makers.ForKind(TDocumentKind::Animation) = [&settings] { return new TAnimationWindow(settings); };
    RegisterEditorCommands(commands, settings);
    RegisterEditorExportCommands(commands);
}

} // namespace glint
