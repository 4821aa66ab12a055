// Pictures from outside into an editor: the images of chosen files, one picture (a file, the
// screen or a large clipboard picture) as a floating selection, and image strips cut into images.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/iconeditor_imagecmds.h"

#include "canvas/pixelcanvas_widget.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "iconformats/icon.h"
#include "iconformats/pictureimport.h"
#include "iconformats/pngimage.h"
#include "iconformats/iconproject.h"
#include "platform/bitmap.h"
#include "platform/paintcanvas.h"
#include "appbase/mainhost.h"
#include "dialogs/newimage_dialogs.h"
#include "appbase/model/settings.h"
#include "appbase/commondialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/importimage_dialog.h"
#include "dialogs/choice_dialogs.h"
#include "dialogs/importimagelist_dialog.h"
#include "iconformats/fileformats.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>

namespace glint {

namespace {

// Brings outside pictures into an editor along three routes. One picture becomes the floating
// selection of the current image, after the import dialog has settled its mask, its transparent
// colour and whether it is stretched. Chosen files are added one after another as images, or as
// layers in layer view, and the newest is then selected. An image strip replaces the project's
// images with pieces of a chosen size. Pasting joins the first route when the clipboard picture is
// much larger than the current image, and otherwise goes straight to the canvas box.
const QString kSvgMime = QStringLiteral("image/svg+xml");

// The dialog's options, filter and file come back as they were, also after an error.
class TDialogState {
public:
    // The three options are copied here and written back by the destructor, so a cancelled dialog,
    // an early return or an exception leaves none of them changed for the next user of the shared
    // dialog.
    explicit TDialogState(TFileDialogBase& d) : d_(d), multi_(d.MultiSelect), filter_(d.Filter), index_(d.FilterIndex) {}
    ~TDialogState()
    {
        d_.MultiSelect = multi_;
        d_.Filter = filter_;
        d_.FilterIndex = index_;
    }

private:
    TFileDialogBase& d_;
    bool multi_;
    QString filter_;
    int index_;
};

// Half the width and height twice: drawn stretched in the picture's own format.
void ShrinkToQuarter(TBitmap& picture)
{
    // Each side is divided by four and kept at one pixel or more: 640x480 becomes 160x120, while a
    // 3 pixel side, which would round down to 0, becomes 1. A palette format also needs the
    // source's colour table before anything is drawn into it.
    TBitmap small(std::max(1, picture.Width() / 4), std::max(1, picture.Height() / 4), picture.PixelFormat());
    if (IsPaletteFormat(picture.PixelFormat()))
        small.SetColorTable(picture.ColorTable());
    TCanvas(small).StretchDraw(TRect{0, 0, small.Width(), small.Height()}, picture);
    // Swapping contents keeps the caller's bitmap object in place, which matters because
    // ImportImage passes the selection's own bitmaps by reference.
    picture.Swap(small);
}

} // namespace

// The dialog fills the selection's picture and mask directly; the rest brings the two into
// agreement and hands them to PasteImage. Without a current image nothing is asked, and only the
// list and the canvas are refreshed.
void TEditorImageCommands::ImportImage(const QString& fileName)
{
    const TBitmap* current = box_.CurrentImage();
    if (current) {
        const int W = current->Width(), H = current->Height();
        TBitmap& picture = box_.Selection().SelectionImage;
        TBitmap& mask = box_.Selection().SelectionMask;
        TColor transparent = ColorNone;
        bool stretch = false, hasMask = false;
        if (AskImportImage(fileName, picture, mask, W, H, transparent, ColorNone, stretch, hasMask,
                           environment_.DialogRunner(), environment_.DataModule())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Screen-sized pictures meet icon-sized images: a quarter is closer to what is wanted.
            if ((W + H) * 8 < picture.Width() + picture.Height()) {
                // Decided before the picture shrinks, since its width is what the mask is compared
                // with. For a 32x32 image the limit is 512: a 640x480 picture (1120) is reduced, a
                // 256x256 one (exactly 512) is not.
                const bool maskAlong = hasMask && mask.Width() == picture.Width();
                ShrinkToQuarter(picture);
                if (maskAlong)
                    ShrinkToQuarter(mask);
            }
            if (picture.PixelFormat() == pf32bit) {
                // The chosen colour has to be cleared before the mask is derived from alpha,
                // otherwise its pixels would still count as opaque there.
                if (transparent != ColorNone)
                    ClearColor32(picture, transparent);
                MakeMaskFromAlpha(picture, mask, PictureAlphaThreshold);
            } else {
                // With no mask from the dialog, start from a one-bit mask of the picture's size
                // with every bit zero, so that only pixels of the transparent colour, if one was
                // chosen, get marked below.
                if (!hasMask) {
                    mask.SetPixelFormat(pf1bit);
                    mask.SetSize(picture.Width(), picture.Height());
                    for (int y = 0; y < mask.Height(); ++y)
                        std::fill_n(mask.ScanLine(y), mask.RowBytes(), uint8_t(0));
                }
                if (transparent != ColorNone)
                    AddColorToMask(transparent, picture, mask);
            }
            // Stretching gives the selection the current image's size; otherwise it keeps the
            // picture's size, after any reduction above.
            box_.Selection().PasteImage(stretch ? W : picture.Width(), stretch ? H : picture.Height());
            QApplication::restoreOverrideCursor();
        }
    }
    list_.FillImageList();
    canvas_.viewport()->update();
}

namespace {

// Whether the clipboard offers an editor something, asked once per change of its contents: on
// X11 each question about the formats on offer goes to the clipboard's owner and back, and the
// command states ask after every step.
class TClipboardOffer : public QObject {
public:
    explicit TClipboardOffer(QClipboard* clipboard) : QObject(clipboard), clipboard_(clipboard)
    {
        // A change only drops the stored answer; the clipboard is asked again when Offers is next
        // called, so a run of changes costs nothing by itself.
        connect(clipboard, &QClipboard::dataChanged, this, [this] { known_ = false; });
    }

    bool Offers()
    {
        if (!known_) {
            offers_ = Ask();
            known_ = true;
        }
        return offers_;
    }

private:
    // A bitmap, the private icon format, a vector picture or PNG data under whatever name
    // another program gave it; a clipboard that cannot be asked offers nothing.
    bool Ask() const
    {
        try {
            const QMimeData* data = clipboard_->mimeData();
            return data && (data->hasImage() || data->hasFormat(IconClipboardFormat()) || data->hasFormat(kSvgMime) ||
                            !FindPngClipboardFormat().isEmpty());
        } catch (...) {
            return false;
        }
    }

    QClipboard* clipboard_;
    bool known_ = false;
    bool offers_ = false;
};

} // namespace

bool TIconEditorWindow::CanPaste()
{
    QClipboard* clipboard = QApplication::clipboard();
    // One per clipboard, which goes with the application.
    auto* offer = clipboard->findChild<TClipboardOffer*>(QString(), Qt::FindDirectChildrenOnly);
    if (!offer)
        offer = new TClipboardOffer(clipboard);
    return offer->Offers();
}

// Settles size and format first, then the route. When both formats are on offer the size comes
// from the bitmap, even if the vector picture is the one pasted.
void TIconEditorWindow::Paste()
{
    TPixelCanvas& box = canvas_->Box();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const bool hasBitmap = data && data->hasImage();
    const bool hasSvg = data && data->hasFormat(kSvgMime);
    int w = 0, h = 0;
    if (hasBitmap) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        w = image.width();
        h = image.height();
    }
    // The vector picture is measured only when no bitmap gave a usable size.
    if (hasSvg && (w == 0 || h == 0)) {
        const QSize size = SvgRenderSize(data->data(kSvgMime), 0, 0);
        w = size.width();
        h = size.height();
    }
    bool useSvg = hasSvg && !hasBitmap;
    // A setting of 0 asks each time, and cancelling pastes nothing; 1 takes the vector picture and
    // any other value the bitmap.
    if (hasSvg && hasBitmap) {
        if (settings_.Images.PasteImageAs == 0) {
            if (!AskPasteFormat(useSvg, settings_.Images.PasteImageAs, DialogRunner))
                return;
        } else {
            useSvg = settings_.Images.PasteImageAs == 1;
        }
    }
    const TBitmap* current = box.CurrentImage();
    // Width and height are summed, so for a 32x32 image the limit is 192: a 96x96 picture is
    // pasted directly, a 100x100 one goes through the import dialog.
    if (current && w + h > 3 * (current->Width() + current->Height())) {
        // These names stand in for a file name and tell the import which clipboard format to read.
        ImageCommands().ImportImage(useSvg ? QStringLiteral("**clpWMF") : QStringLiteral("**clp"));
        return;
    }
    if (useSvg)
        box.PasteMetafile(w, h);
    else
        box.PasteFromClipboard();
}

void TEditorImageCommands::AddImageFromFile()
{
    TCommonDialogs* module = environment_.DataModule();
    if (!module)
        return;
    TOpenIcoDialog& dialog = *module->OpenImageDialog;
    if (dialog.FileName.isEmpty())
        dialog.LoadLastFile(GetConfigFileName(), QStringLiteral("Last"), QStringLiteral("opd"));
    {
        TDialogState keep(dialog);
        dialog.MultiSelect = true;
        // Cleared here and again after the loop, so an answer kept between the files of one batch
        // does not reach the next import.
        KeepNewImageSizeAnswer = false;
        window_.StopRequested = false;
        if (dialog.Execute()) {
            const QStringList files = dialog.Files.isEmpty() ? QStringList{dialog.FileName} : dialog.Files;
            // The icon index counts only when the dialog's grid allows a selection; otherwise
            // index 0 is passed for each file.
            const int index = dialog.GridSelectable() ? dialog.IconIndex : 0;
            for (const QString& file : files) {
                // A folder among the names typed is told as File > Open tells it.
                if (QFileInfo(file).isDir()) {
                    environment_.ShowMessage(FolderNotFileMessage(file), "FolderMessage");
                    continue;
                }
                const int result = document_.LayerView() ? layers_.ImportFileAsLayers(QString(), file, index)
                                               : ImportFile(QString(), file, index);
                if (result == ImportNothing)
                    environment_.ShowMessage(QStringLiteral("Images not found"), "NotFoundMessage");
                else if (!document_.LayerView()) // new layers are an undo step, which counts
                    document_.MarkModified();
                if (document_.LayerView()) {
                    // The rows followed the step that put the new layers on top; the cursor
                    // editors select the last row instead.
                    const TIconLayersList* layers = box_.Layers();
                    if (layers && info_.Kind != TDocumentKind::Icon)
                        view_.SelectImageAndUpdateView(layers->Count() - 1);
                } else {
                    // The current index is dropped before the document announces its new images,
                    // and only then is the last one shown, so no view works with an index from the
                    // old set.
                    document_.SetCurrentIndex(-1);
                    document_.ImagesReplaced();
                    view_.ShowIconImage(document_.Icon().Images().Count() - 1);
                }
                // Checked after a file has been handled and shown, so a stop request ends the
                // batch without leaving that file half done.
                if (window_.StopRequested)
                    break;
            }
        }
    }
    KeepNewImageSizeAnswer = false;
    if (TMainHost* main = environment_.Main())
        main->RequestStatusRefresh();
}

// Every step that can be cancelled or fail comes before the project is touched, so a false result
// leaves its images as they were. A given file skips the open dialog, but the piece size is still
// asked.
bool TIconEditorWindow::ImportImageList(const QString& file)
{
    if (GetModified()) {
        const int answer = AskSaveChanges();
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::Yes)
            Save();
    }
    TCommonDialogs* module = DataModule();
    if (!module)
        return false;
    TOpenIcoDialog& dialog = *module->OpenImageDialog;
    QString path;
    bool imported = false;
    {
        TDialogState keep(dialog);
        // The import suffix is taken off a given name to get the real path, which the shared
        // dialog then holds as its current file.
        if (!file.isEmpty()) {
            path = WithoutImportSuffix(file, QString::fromLatin1(info_.ImportSuffix));
            dialog.FileName = path;
        } else {
            if (dialog.FileName.isEmpty())
                dialog.LoadLastFile(GetConfigFileName(), QStringLiteral("Last"), QStringLiteral("opd"));
            dialog.MultiSelect = false;
            dialog.Filter = OpenFilterText(olImageStrip);
            dialog.FilterIndex = 1;
            if (dialog.Execute())
                path = dialog.FileName;
        }
        if (path.isEmpty())
            return false;
        TBitmap strip;
        if (!LoadImageStrip(path, strip)) {
            Environment().ShowMessage(QStringLiteral("Images not found"), "NotFoundMessage");
            return false;
        }
        int w = 0, h = 0;
        if (!ExecuteImportImageList(QString(), strip.Width(), strip.Height(), strip.PixelFormat(), w, h,
                                    DialogRunner))
            return false;
        // The view lets go of its image and the index is reset before the strip is cut, because
        // the images they refer to are about to be replaced.
        document_->ShowNoImage();
        document_->SetCurrentIndex(-1);
        SplitImageStrip(Project(), strip, w, h);
        FileName = path;
        SetCaption(QFileInfo(path).fileName());
        document_->Imported = true;
        imported = true;
    }
    // Announced once the new images are in place; the first is then shown, provided the strip
    // yielded one.
    document_->ImagesReplaced();
    if (Icon().Images().Count() > 0)
        ShowIconImage(0);
    if (TMainHost* main = Environment().Main())
        main->RequestStatusRefresh();
    return imported;
}

} // namespace glint
