// The library windows' exports: the questions, the long operation with its status text and stop
// flag, and the summary; the writing itself is ulib_export's.
#include "libraries/ulib.h"

#include "foundation/aerrList.h"
#include "foundation/afilesys.h"
#include "libraries/ulib_export.h"
#include "libraries/ulocalgrid.h"
#include "platform/Exception.h"
#include "shell/AppException.h"
#include "shell/Main.h"
#include "shell/dmu.h"
#include "shell/icodlg.h"
#include "shell/smalldialogs.h"
#include "shell/uexportfordevelopment.h"
#include "shell/uexportlibitems.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>

namespace glint {

namespace {

void SetStatus(const QString& text)
{
    if (fmMain && fmMain->StatusPanel(0))
        fmMain->StatusPanel(0)->setText(text);
}

// The stop hook holds the window by reference, so the hooks must not outlive it; both exports use
// them only within one call.
TExportHooks RunHooks(TfmLibBase& window)
{
    TExportHooks hooks;
    hooks.Saved = [](const QString& path) {
        SetStatus(QStringLiteral("Saved: ") + path);
        // Lets the status text repaint and a stop request come in after each saved file; the Stop
        // hook then reports the flag.
        QCoreApplication::processEvents();
    };
    hooks.Stop = [&window] { return window.StopRequested; };
    return hooks;
}

// The end of every export: errors, then the counts.
void Summarize(TfmLibBase& window, const TExportRun& run)
{
    SetStatus(QString());
    if (!run.Errors.isEmpty())
        ShowErrorList(run.Errors, window.DialogRunner);
    ShowMessage(ExportSummary(run));
}

} // namespace

void TfmLibBase::ExportIcons()
{
    const bool cursor = Kind() == TDocumentKind::CursorLibrary;
    CheckNotBusy();
    // The dialog fills these fields directly, and cancelling it returns before anything is
    // written.
    TExportSettings s;
    if (!ExecuteExportLibItems(s.Format, s.Folder, s.Overwrite, s.FilterMode, s.UseResolution, s.ApplyToOneImage,
                               s.AppendDepth, DialogRunner))
        return;
    uint32_t hotSpot = 0;
    // The hot spot is asked for only when an icon library goes to cur or xbm; otherwise it stays
    // 0. Cancelling this question cancels the export.
    if (!cursor && (s.Format == u"cur" || s.Format == u"xbm") && !AskCursorHotSpot(hotSpot, DialogRunner))
        return;
    s.Folder = AppendBackslash(s.Folder);
    // Declared outside the block so that the result outlives the long operation, which must be
    // over before the summary opens its messages.
    TExportRun run;
    {
        TLongOperation operation(*this, false);
        run = ExportLibraryItems(Items(), cursor, s, hotSpot, RunHooks(*this));
    }
    Summarize(*this, run);
    // The cursor library's first error ended the run; its message comes after the summary.
    if (!run.Fatal.isEmpty())
        throw Exception(run.Fatal);
}

void TfmLibBase::ExportForDevelopmentTools(bool all)
{
    CheckNotBusy();
    // The sizes come from all items or just the selected ones, so an empty list means there is
    // nothing to export.
    const QStringList sizes = ListExportSizes(Items(), all);
    if (sizes.isEmpty()) {
        ShowMessage(QStringLiteral("Please select icons"));
        return;
    }
    TDevExportSettings s;
    bool transparent = true;
    if (!ExecuteExportForDev(sizes, s.Format, s.Folder, s.Depth, s.Width, s.Height, s.Overwrite, transparent,
                             s.Background, DialogRunner))
        return;
    // The dialog asks about transparency and the export about a background, so the answer is
    // inverted: transparent output uses no background colour.
    s.UseBackground = !transparent;
    s.Folder = AppendBackslash(s.Folder);
    TExportRun run;
    {
        TLongOperation operation(*this, false);
        run = ExportForDevelopment(Items(), all, s, RunHooks(*this));
    }
    Summarize(*this, run);
}

void TfmLibBase::ExportMaskImage()
{
    if (!dm || !dm->SaveBitmapDialog)
        return;
    TSaveIcoDialog& dialog = *dm->SaveBitmapDialog;
    if (!FileName.isEmpty()) {
        const QFileInfo file(FileName);
        // Proposes the library's own folder and name without the extension: "x/set.icl" gives
        // "x/set". A library with no file name keeps the dialog's last one.
        dialog.FileName = file.path() + u'/' + file.completeBaseName();
    }
    if (!dialog.Execute())
        return;
    // The extension follows the filter picked in the dialog, in lower case.
    WriteMaskImage(EnsureExt(dialog.FileName, GetFilterExt(dialog).toLower()));
}

void TfmLibBase::ExportPortfolioImage(TBitmap& bitmap)
{
    BuildPortfolioImage(Items(), grid_->GetCurrentIndex(), bitmap);
    grid_->InvalidateGrid();
}

} // namespace glint
