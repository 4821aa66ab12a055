// The File menu with its Export and Import sub-menus, printing and printer setup: each command
// reaches the active document (or the library or editor of its kind) and does nothing without it.
// The exports are the documents' registered entries; the portfolio picture's questions are here.
#include "shell/mainwindow_open.h"

#include "foundation/filesystem.h"
#include "foundation/registryvalues.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_rotate.h"
#include "iconformats/icon.h"
#include "iconformats/picturewriters.h"
#include "iconformats/iconimage.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "appbase/commondialogs.h"
#include "dialogs/model/exportsingleimage_dialog_model.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/printoptions_dialog.h"
#include "iconformats/fileformats.h"

#include "ui_fmMain.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace glint {

namespace {

// Prints the active picture, sets up the printer and opens picture strips and cursor libraries as
// documents. PrintImage takes its picture from the active editor or else the active library, draws
// it on a white bitmap, asks for the options, renders a page and hands it to the preview, whose
// paint requests run PaintPrintPage. Setup and preview share one QPrinter, so choices made in the
// first reach the second. OpenImageListAs either fills a new window or removes it and returns to
// the previous document.
TLibraryView* ActiveLibraryView(const TMainWindow& main)
{
    TDocumentWindow* lib = main.ActiveLibrary();
    return lib && !lib->IsDying() ? lib->LibraryView() : nullptr;
}

TEditorImages* ActiveEditorImages(const TMainWindow& main)
{
    TDocumentWindow* editor = main.ActiveEditor();
    return editor && !editor->IsDying() ? editor->EditorImages() : nullptr;
}

// The printer of Printer Setup and of the print preview: made on first use, kept for the run.
QPrinter& SharedPrinter()
{
    // Allocated and not deleted, so no QPrinter destructor runs during static teardown, when the
    // application object may be gone.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

} // namespace

int DefaultPrinterPrintSize()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return PrintSizeFromPage(false, 0, 0);
    QPrinter printer(info, QPrinter::HighResolution);
    // Width and dpi come from the same printer object at the same resolution, so the pixel width
    // can be related to a physical size.
    return PrintSizeFromPage(true, printer.width(), printer.logicalDpiY());
}

void PaintPrintPage(QPrinter& printer, const TBitmap& page)
{
    QPainter painter(&printer);
    const QImage image = BitmapToQImage(page);
    const QRect area = painter.viewport();
    QSize size = image.size();
    // The smaller ratio wins: a 1000 x 500 image in a 4000 x 6000 area becomes 4000 x 2000. With
    // the window set to the image's own rectangle, drawing at 0, 0 fills exactly that viewport.
    size.scale(area.size(), Qt::KeepAspectRatio);
    painter.setViewport(area.x(), area.y(), size.width(), size.height());
    painter.setWindow(image.rect());
    painter.drawImage(0, 0, image);
}

void ShowPrinterSetup(QWidget* owner, const TDialogRunner& runner)
{
    QPrintDialog dialog(&SharedPrinter(), owner);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    ExecDialog(dialog, runner);
}

TDocumentWindow* TMainOpening::OpenImageListAs(TDocumentKind kind, const QString& file)
{
    // A QPointer, because the previous document may be destroyed while the file is read; giveUp
    // then finds null and activates nothing.
    const QPointer<TDocumentWindow> previous = main_.GetDocument(tabs_.currentIndex());
    TDocumentWindow* window = main_.Services().Makers.Make(kind);
    if (!window)
        return nullptr;
    const bool library = kind == TDocumentKind::IconLibrary || kind == TDocumentKind::CursorLibrary;
    if (!library || !file.isEmpty())
        window->SetModified(false);
    auto giveUp = [&] {
        window->SetModified(false);
        delete window;
        if (previous && !previous->IsDying())
            previous->ShowAndActivate();
        main_.RequestStatusRefresh();
    };
    bool failed = false;
    try {
        failed = !TakeImageList(*window, file);
    } catch (...) {
        // A library that already holds items when the reading throws is kept with what it has; an
        // editor, or a library still empty, is removed. The exception goes on to the caller in
        // both cases.
        if (!library || ItemsIn(*window) == 0)
            giveUp();
        throw;
    }
    if (failed) {
        giveUp();
        return nullptr;
    }
    window->ShowAndActivate();
    return window;
}

void TMainOpening::OpenCursorLibraryFiles()
{
    KeepNewImageSizeAnswer = false;
    TCommonDialogs* module = main_.DataModule();
    if (!module)
        return;
    TOpenCurDialog* dialog = module->OpenCursorLibDialog;
    dialog->Filter = OpenFilterText(olCursorLibraryOpen);
    dialog->FilterIndex = 1;
    if (!dialog->Execute())
        return;
    QStringList messages;
    // A file that fails adds its message and the loop goes on, so the rest still open; the
    // messages are shown together at the end.
    for (const QString& file : dialog->Files) {
        try {
            OpenCursorLibrary(file);
        } catch (const Exception& e) {
            messages << e.Message();
        }
    }
    ShowErrors(messages);
}

void TMainWindow::PrintImage()
{
    TDocumentWindow* document = ActiveChild;
    if (!document || document->IsDying())
        return;
    const TIconImage* image = nullptr;
    QString title = QFileInfo(document->FileName).fileName();
    // An editor takes precedence over a library. An editor's own title replaces the file name,
    // while a library's item name is appended to it, as in "tools.icl - Disk".
    if (TEditorImages* editor = ActiveEditorImages(*this)) {
        image = editor->CurrentImage();
        if (const QString own = editor->PrintTitle(); !own.isEmpty())
            title = own;
    } else if (TLibraryView* lib = ActiveLibraryView(*this)) {
        if (const TIcon* item = lib->CurrentItem()) {
            int w = 32, h = 32;
            lib->CellImageSize(w, h);
            image = item->GetBestImage(w, h, 32);
            title += QStringLiteral(" - ") + lib->CurrentItemName();
        }
    }
    if (!image || !image->HasData())
        return;
    const int printSize = DefaultPrinterPrintSize();
    TPrintOptions options;
    options.Grid = settings_.View.Grid;
    options.GridP = settings_.View.GridP;
    options.GridL = false;
    options.Frame = true;
    options.FileName = settings_.IconGrid.grCaption;
    options.Size = options.BPP = settings_.IconGrid.grFormats;
    // Once the options object exists, its frame and text choices replace the defaults; both grid
    // flags still come from the current settings on each print.
    if (printOptions_) {
        const TPrintOptions kept = printOptions_->Options();
        options.Frame = kept.Frame;
        options.FileName = kept.FileName;
        options.Size = kept.Size;
        options.BPP = kept.BPP;
    }
    TBitmap work;
    SetupBitmapFilled(work, image->GetWidth(), image->GetHeight(), pf24bit, clWhite);
    DrawIconImage(work.Canvas(), 0, 0, clWhite, *image);
    // Only pictures more than twice as high as wide are turned: 20 x 50 is (40 < 50), 32 x 64 is
    // not (64 < 64 fails). The finished page is turned by 90 later, which completes the circle and
    // sets the picture upright again.
    const bool turned = work.Width() * 2 < work.Height();
    if (turned)
        RotateBitmapRightAngle(work, 270);
    TPrintTexts texts;
    image->GetSizeAndDepthText(&texts.Size, nullptr);
    // The depth is read from the source image because the work bitmap is 24-bit whatever the
    // picture was.
    texts.BPP = PixelFormatName(BitsToPixelFormat(image->GetBitsPerPixel()));
    texts.FileName = title;
    // The size test gives true for 64 x 64 (128) and false for 64 x 65 (129); turning the bitmap
    // does not change the sum.
    if (!AskPrintOptions(printOptions_, options, work, texts, work.Width() + work.Height() < 129, DialogRunner))
        return;
    TBitmap page;
    RenderPrintImage(options, true, texts, work, page, printSize, printSize / 100);
    if (turned)
        RotateBitmapRightAngle(page, 90);
    QPrintPreviewDialog preview(&SharedPrinter(), this);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    // The preview may ask for painting repeatedly; each time the same finished page is scaled to
    // the printer. Capturing it by reference holds because page is declared before the preview and
    // so outlives it.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&page](QPrinter* printer) { PaintPrintPage(*printer, page); });
    ExecDialog(preview, DialogRunner);
}

} // namespace glint
