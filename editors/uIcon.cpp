// The editor window: the image list, the canvas with its tools, the palette panel, open and save.
#include "editors/uIcon.h"
#include "editors/uIcon_layout.h"

#include "canvas/icobox_widget.h"
#include "canvas/icotools.h"
#include "canvas/palview.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/animatedcursor.h"
#include "iconformats/subIcon.h"
#include "platform/TBitmap.h"
#include "platform/TBitmapQt.h"
#include "shell/AppException.h"
#include "shell/Settings.h"
#include "platform/Exception.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QListWidget>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace glint {

namespace {

// One row per kind: default name, file extension, whether images have a hot spot, and whether big
// new images are packed. The icon row stays first because EditorKindInfo falls back on it.
const TEditorKindInfo kKinds[] = {
    {TDocumentKind::Icon, "Icon", "ico", false, true},
    {TDocumentKind::Cursor, "Cursor", "cur", true, false},
    {TDocumentKind::Animation, "Animated Cursor", "ani", true, false},
};

constexpr int kPencilMode = 4;
// Given to a step or image without a rate of its own; in jiffies of 1/60 s it is a sixth of a
// second.
constexpr int kDefaultRate = 10;

TImageSize SizeOf(const TSubIcon& image)
{
    return {image.GetWidth(), image.GetHeight(), image.GetBitsPerPixel(), image.Packed};
}

} // namespace

const TEditorKindInfo& EditorKindInfo(TDocumentKind kind)
{
    for (const TEditorKindInfo& info : kKinds)
        if (info.Kind == kind)
            return info;
    return kKinds[0];
}

TfmIconOrAni::TfmIconOrAni(TDocumentKind kind) : info_(EditorKindInfo(kind))
{
    // Kinds with a hot spot need the cursor class, so animations keep their images in a
    // TAdvancedCursor as well.
    if (info_.HasHotSpot)
        icon_ = std::make_unique<TAdvancedCursor>();
    else
        icon_ = std::make_unique<TAdvancedIcon>();
    setObjectName(QStringLiteral("fmIcon"));
    // The canvas, and right of it the palette panel beside the image list.
    auto* row = new QHBoxLayout(this);
    canvas_ = new TibDrawBoxWidget(this);
    canvas_->setObjectName(QStringLiteral("ibDrawBox"));
    row->addWidget(canvas_, 1);
    PalPanel = new TPalPanel(this);
    PalPanel->setObjectName(QStringLiteral("PalPanel"));
    PalPanel->setMinimumSize(PalPanel->width(), 240);
    row->addWidget(PalPanel, 0, Qt::AlignTop);
    lbIcon_ = new QListWidget(this);
    lbIcon_->setObjectName(QStringLiteral("lbIcon"));
    lbIcon_->setIconSize(QSize(48, 48));
    lbIcon_->setStyleSheet(QStringLiteral("QListWidget { background: #232323; color: #cccccc; }"));
    row->addWidget(lbIcon_);
    // The canvas widget hands drawing modes to its own tools; editors start with the pencil.
    canvas_->Box().SetMode(kPencilMode);
    // Row -1 means no selection, and the current row is already in the canvas; both are ignored,
    // so the image is not committed and loaded again.
    connect(lbIcon_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != current_)
            ShowSubIcon(row);
    });
    ConnectPalPanel();
    BuildToolPanel();
    QString name;
    DefaultName(name);
    SetCaption(name);
}

TCanvasTools& TfmIconOrAni::Tools()
{
    return canvas_->Tools();
}

TfmIconOrAni::~TfmIconOrAni()
{
    // The canvas points into the document: let go before the document goes.
    canvas_->Box().SetSubIcon(nullptr);
}

void TfmIconOrAni::DefaultName(QString& name)
{
    name = QString::fromLatin1(info_.DefaultName);
}

// Three sources count: the document's own flag, changes carried over from images shown earlier,
// and the canvas's present image. ShowSubIcon moves the last into the second before it switches.
bool TfmIconOrAni::GetModified()
{
    return Modified || changedBefore_ || canvas_->Box().GetModified();
}

void TfmIconOrAni::SetModified(bool value)
{
    Modified = value;
    // Clearing has to reach all three sources, or GetModified would still answer true. Setting
    // true touches the document's flag alone.
    if (!value) {
        changedBefore_ = false;
        canvas_->Box().ClearModified();
    }
}

void TfmIconOrAni::FillImageList()
{
    // Without the block, clearing the list and selecting a row would call ShowSubIcon through
    // currentRowChanged while the list is half built.
    QSignalBlocker block(lbIcon_);
    lbIcon_->clear();
    // All sizes are measured before any row is made, since the shared thumbnail column sets the
    // icon size and the row heights.
    std::vector<TImageSize> sizes;
    for (const auto& image : icon_->Images())
        sizes.push_back(SizeOf(*image));
    const TImageListMetrics metrics = MeasureImageList(sizes);
    lbIcon_->setIconSize(QSize(metrics.ThumbColumnWidth - 6, metrics.ThumbColumnWidth - 6));
    // While both the widest and the tallest side are under 128 the list gets the full panel width;
    // from 128 on, the palette panel's width is taken off. Images up to 48 px subtract nothing, a
    // 256 px image subtracts PalPanel's width.
    lbIcon_->setFixedWidth(RightPanelWidth(metrics, 0, 70, 16, info_.Kind == TDocumentKind::Icon) -
                           (std::max(metrics.Widest, metrics.Tallest) < 128 ? 0 : PalPanel->width()));
    for (const auto& image : icon_->Images()) {
        TBitmap flat;
        image->RenderFlat(flat, clWhite);
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(BitmapToQImage(flat))), ImageRowText(SizeOf(*image)));
        const int h = ImageRowHeight(image->GetHeight(), metrics.ThumbColumnWidth);
        item->setSizeHint(QSize(0, h));
        lbIcon_->addItem(item);
    }
    // After a load current_ is -1, so no row is selected here and ShowSubIcon(0) does it.
    if (current_ >= 0 && current_ < lbIcon_->count())
        lbIcon_->setCurrentRow(current_);
}

// Switches the canvas to another image: the one being left is stored first, then the new one is
// set and the palette and list follow. An index outside the list is ignored, which also covers an
// empty document.
void TfmIconOrAni::ShowSubIcon(int index)
{
    if (index < 0 || index >= icon_->Images().Count())
        return;
    TibDrawBox& box = canvas_->Box();
    // Loaders set current_ to -1 beforehand, so the canvas content of the former document is not
    // stored or counted as a change to the new one.
    if (current_ >= 0) {
        // The modified state of the image left is carried into the document's flag.
        changedBefore_ = changedBefore_ || box.GetModified();
        RememberPanelColors();
        // Has to run before SetSubIcon, while the canvas still points to the image being left.
        CommitEdits();
    }
    current_ = index;
    box.SetSubIcon(icon_->Images().Get(index));
    RefreshPalette();
    {
        // The row is set from code here, so the list must not report it back as a user's choice.
        QSignalBlocker block(lbIcon_);
        lbIcon_->setCurrentRow(index);
    }
    canvas_->viewport()->update();
}

// Writes the canvas's pending work into its image. Saving and switching images both depend on it,
// since they read the images and not the canvas. Without an image it does nothing.
void TfmIconOrAni::CommitEdits()
{
    TibDrawBox& box = canvas_->Box();
    TSubIcon* image = box.SubIcon();
    if (!image)
        return;
    box.CommitSelection();
    // Packed is a storage choice, not an edit, so its value is put back after the store.
    const bool packed = image->Packed;
    box.StoreSubIcon();
    image->Packed = packed;
}

void TfmIconOrAni::Open(const QString& fileName, int kind, int& result, int subKind)
{
    // Stays 2 if reading throws; 0 is set at the very end, once the document is shown.
    result = 2;
    bool read = false;
    switch (info_.Kind) {
    case TDocumentKind::Cursor:
        read = icon_->LoadFromCursorFile(fileName);
        break;
    case TDocumentKind::Animation: {
        TAnimatedCursor ani;
        ani.LoadFromFile(fileName);
        icon_->Images().Clear();
        Rates.clear();
        // The sequence is unrolled: frames played as 0, 1, 0 become three separate images. Steps
        // past the first 255 are not read.
        for (int i = 0; i < ani.Sequence.Count() && i < 255; ++i) {
            TSubIcon* step = ani.GetStepImage(i);
            if (!step)
                continue;
            icon_->Images().Add(step->CreateCopy());
            // Added together with the image, so Rates and Images stay parallel even when a step
            // was skipped above.
            Rates.push_back(i < ani.Rates.Count() ? ani.Rates.GetItem(i) : kDefaultRate);
        }
        // The texts belong to the document: Save writes them back.
        Title = ani.Title;
        Artist = ani.Artist;
        read = icon_->Images().Count() > 0;
        break;
    }
    default:
        read = icon_->LoadFromFile(fileName);
        break;
    }
    if (!read || icon_->Images().Count() == 0)
        throw Exception(QStringLiteral("Can't found image in file: %1").arg(fileName));
    // Name and caption change after the check above, so a file without images does not lend the
    // window its name.
    FileName = fileName;
    SetCaption(QFileInfo(fileName).fileName());
    current_ = -1;
    FillImageList();
    ShowSubIcon(0);
    // Comes last, so that nothing done while filling the list and canvas leaves the new document
    // marked as changed.
    SetModified(false);
    result = 0;
}

void TfmIconOrAni::WriteFile(const QString& path)
{
    // The images written below must hold what the canvas shows, including a selection not yet
    // committed.
    CommitEdits();
    switch (info_.Kind) {
    case TDocumentKind::Cursor:
        icon_->SaveToCursorFile(path);
        break;
    case TDocumentKind::Animation: {
        TAnimatedCursor ani;
        // Each image becomes a frame of its own, so a sequence that repeated frames when opened is
        // saved with those frames written out.
        for (const auto& image : icon_->Images())
            ani.AddFrameImage(image->CreateCopy());
        // Starting from an empty list gives one rate per image, in image order; images beyond the
        // end of Rates get the default.
        ani.Rates.Clear();
        for (int i = 0; i < icon_->Images().Count(); ++i)
            ani.Rates.Add(i < int(Rates.size()) ? Rates[size_t(i)] : kDefaultRate);
        ani.Title = Title;
        ani.Artist = Artist;
        // Called when frames and rates are in place, so the header can describe them.
        ani.UpdateHeader();
        ani.SaveToFile(path);
        break;
    }
    default:
        icon_->SaveToFile(path);
        break;
    }
}

// Loads a library item into the editor. icon_ is assigned from the item, and LibraryItem keeps the
// item's address so that Save can find it again. If the library, its view or the item is missing,
// the window stays as it was.
void TfmIconOrAni::OpenFromLibrary(TfmChildAbstract* library, int index)
{
    TLibraryView* link = library ? library->LibraryView() : nullptr;
    TAdvancedIcon* item = link ? link->ItemAt(index) : nullptr;
    if (!item)
        return;
    LibraryItem = item;
    icon_->Assign(item);
    LibraryWindow = library;
    UpdateLibraryCaption(index);
    current_ = -1;
    FillImageList();
    ShowSubIcon(0);
    SetModified(false);
}

void TfmIconOrAni::UpdateLibraryCaption(int index)
{
    TLibraryView* link = LibraryWindow ? LibraryWindow->LibraryView() : nullptr;
    if (!link)
        return;
    LibraryItemName = link->ItemName(index);
    SetCaption(LibraryItemName + QStringLiteral(", ") + link->LibraryCaptionPart());
}

// Returns true when nothing is left unsaved. An editor opened from a library writes back to its
// item, others write to their file, and one without a file name goes through SaveAs.
bool TfmIconOrAni::Save()
{
    if (LibraryWindow) {
        CommitEdits();
        if (!GetModified())
            return true;
        TLibraryView* link = LibraryWindow->LibraryView();
        // The item is looked up afresh by its pointer, as it may have moved or gone since it was
        // opened; the index then tells the library which item changed.
        const int index = link ? link->IndexOfItem(LibraryItem) : -1;
        if (index < 0) {
            // Nothing was written: the close question must not drop the edits as saved.
            ShowMessage(info_.Kind == TDocumentKind::Cursor ? QStringLiteral("Cursor was removed from library")
                                                            : QStringLiteral("Icon was removed from library"));
            return false;
        }
        LibraryItem->Assign(icon_.get());
        SetModified(false);
        link->ItemWrittenBack(index);
        return true;
    }
    if (FileName.isEmpty()) {
        SaveAs();
        // A cancelled dialog leaves FileName empty, so the answer is false and the caller knows
        // the edits are unsaved.
        return !FileName.isEmpty() && !GetModified();
    }
    WriteFile(FileName);
    SetModified(false);
    return true;
}

void TfmIconOrAni::SaveAs()
{
    QString proposal = FileName;
    // A new icon with the caption Icon proposes Icon.ico.
    if (proposal.isEmpty())
        proposal = Caption() + QLatin1Char('.') + QString::fromLatin1(info_.Extension);
    // With no AskSaveName set, the name is empty and the save ends as if cancelled.
    const QString chosen = AskSaveName ? AskSaveName(proposal) : QString();
    if (chosen.isEmpty())
        return;
    // The file is written before the name, caption and modified flag change, so an exception
    // leaves the document under its old name and still modified.
    WriteFile(chosen);
    FileName = chosen;
    SetCaption(QFileInfo(chosen).fileName());
    SetModified(false);
}

void TfmIconOrAni::Erase() { canvas_->Box().Erase(); }
void TfmIconOrAni::Copy() { canvas_->Box().CopyToClipboard(); }
void TfmIconOrAni::Paste() { canvas_->Box().PasteFromClipboard(); }
void TfmIconOrAni::SelectAll() { canvas_->Box().SelectAll(); }

// The step is undone in the canvas first; the window's own parts are refreshed from the result.
void TfmIconOrAni::Undo()
{
    canvas_->Box().Undo();
    RefreshAfterUndo();
}

void TfmIconOrAni::Redo()
{
    canvas_->Box().Redo();
    RefreshAfterUndo();
}

bool TfmIconOrAni::CanUndo() { return canvas_->Box().UndoList().CanUndo(); }
bool TfmIconOrAni::CanRedo() { return canvas_->Box().UndoList().CanRedo(); }

void TfmIconOrAni::NextImage()
{
    ShowSubIcon(NextRow(current_, icon_->Images().Count()));
}

void TfmIconOrAni::PrevImage()
{
    ShowSubIcon(PrevRow(current_, icon_->Images().Count()));
}

bool TfmIconOrAni::CanNext() { return icon_->Images().Count() > 1; }
bool TfmIconOrAni::CanPrev() { return icon_->Images().Count() > 1; }

bool TfmIconOrAni::CloseQuery()
{
    return true;
}

TColor TfmIconOrAni::ColorA() const { return canvas_->Box().ColorA(); }
TColor TfmIconOrAni::ColorB() const { return canvas_->Box().ColorB(); }
uint8_t TfmIconOrAni::AlphaA() const { return canvas_->Box().AlphaA(); }
uint8_t TfmIconOrAni::AlphaB() const { return canvas_->Box().AlphaB(); }

void TfmIconOrAni::SetColors(TColor a, TColor b, uint8_t alphaA, uint8_t alphaB)
{
    TibDrawBox& box = canvas_->Box();
    box.SetColorA(a);
    box.SetColorB(b);
    box.SetAlphaA(alphaA);
    box.SetAlphaB(alphaB);
}

// False as well while the canvas has no image.
bool TfmIconOrAni::CurrentImageIs32Bit() const
{
    const TBitmap* image = canvas_->Box().Image();
    return image && image->PixelFormat() == pf32bit;
}

int TfmIconOrAni::ZoomFactor() const { return canvas_->Box().Scale; }
QString TfmIconOrAni::GetSizeText() const { return canvas_->Box().GetSizeText(); }

// Fills a new window with one blank image. It expects an empty document, because the image is
// added to the list and then addressed as number 0.
void TfmIconOrAni::NewDocument()
{
    // A stored 0 stands for the defaults.
    const int width = Settings.NewIconW > 0 ? Settings.NewIconW : 32;
    const int height = Settings.NewIconH > 0 ? Settings.NewIconH : 32;
    const int bits = Settings.NewIconBPP > 0 ? Settings.NewIconBPP : 24;
    TPixelFormat format = pf24bit;
    // A bit count not listed here, such as 16, falls back to 24 bits like the default.
    switch (bits) {
    case 1: format = pf1bit; break;
    case 4: format = pf4bit; break;
    case 8: format = pf8bit; break;
    case 32: format = pf32bit; break;
    default: break;
    }
    TBitmap colour(width, height, format);
    // The new image starts transparent: every mask bit set.
    TBitmap mask(width, height, pf1bit);
    for (int y = 0; y < height; ++y)
        std::fill_n(mask.ScanLine(y), mask.RowBytes(), uint8_t(255));
    icon_->Images().AddBitmapKeepDepth(colour, &mask, 255);
    // Large new images of icons are stored as PNG.
    icon_->Images().Get(0)->Packed = info_.PackBigImages && width >= 256 && height >= 256;
    if (info_.Kind == TDocumentKind::Animation)
        Rates.assign(1, kDefaultRate);
    current_ = -1;
    FillImageList();
    ShowSubIcon(0);
    SetModified(false);
}

// Builds the window class for the kind and gives it a blank image. The casts give the three
// branches a common pointer type. The window has no parent here and goes to the caller as a raw
// pointer.
TfmIconOrAni* TfmIconOrAni::MakeNew(TDocumentKind kind)
{
    TfmIconOrAni* window = kind == TDocumentKind::Cursor      ? static_cast<TfmIconOrAni*>(new TfmCursor)
                           : kind == TDocumentKind::Animation ? static_cast<TfmIconOrAni*>(new TfmAni)
                                                              : static_cast<TfmIconOrAni*>(new TfmIcon);
    window->NewDocument();
    return window;
}

// Has to run before the shell uses DocumentMakers. The New entries return windows with a blank
// image; those set through ForKind skip NewDocument and leave the window for a loader to fill.
void RegisterEditors()
{
    DocumentMakers.NewIcon = [] { return TfmIconOrAni::MakeNew(TDocumentKind::Icon); };
    DocumentMakers.NewCursor = [] { return TfmIconOrAni::MakeNew(TDocumentKind::Cursor); };
    DocumentMakers.NewAnimation = [] { return TfmIconOrAni::MakeNew(TDocumentKind::Animation); };
    DocumentMakers.ForKind(TDocumentKind::Icon) = [] { return new TfmIcon; };
    DocumentMakers.ForKind(TDocumentKind::Cursor) = [] { return new TfmCursor; };
    DocumentMakers.ForKind(TDocumentKind::Animation) = [] { return new TfmAni; };
}

} // namespace glint
