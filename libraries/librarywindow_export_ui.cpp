// The library windows' exports: the questions, the long operation with its status text and stop
// flag, and the summary; the writing itself is library_export's.
#include "libraries/librarywindow_export_ui.h"

#include "libraries/librarywindow.h"
#include "libraries/librarywindow_operations.h"
#include "libraries/librarywindow_rules.h"
#include "libraries/librarywindow_saving.h"

#include "widgets/errorlist_dialog.h"
#include "foundation/filesystem.h"
#include "iconformats/fileformats.h"
#include "libraries/model/library_export.h"
#include "libraries/librarygrid.h"
#include "platform/exception.h"
#include "appbase/appexception.h"
#include "appbase/command.h"
#include "appbase/mainshared.h"
#include "appbase/commondialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/portfolio.h"
#include "dialogs/choice_dialogs.h"
#include "dialogs/exportfordevelopers_dialog.h"
#include "dialogs/exportlibraryitems_dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>

#include <memory>

namespace glint {

namespace {

// The status and the window's events (paints, Stop) a few times a second: painting the status
// panel after every file took longer than writing the file.
constexpr qint64 kShowEveryMs = 50;

// Connects an export run to the window. The hooks keep a reference to the window, so they must not
// be used after it is gone.
TExportHooks RunHooks(TLibraryWindow& window)
{
    TExportHooks hooks;
    // Held by shared pointer because the timer must outlive this function, and copies of the hook
    // then measure from the same moment.
    auto sinceShown = std::make_shared<QElapsedTimer>();
    hooks.Saved = [&window, sinceShown](const QString& path) {
        // Tabs holding the file are told, as after a save.
        window.FileWritten(path);
        // An unstarted timer is not valid, so the first file is shown at once. After that, files
        // saved at 20 and 40 ms are skipped and one at 60 ms is shown. FileWritten stands above
        // this test because it must run for every file, not just the displayed ones.
        if (sinceShown->isValid() && sinceShown->elapsed() < kShowEveryMs)
            return;
        window.ShowStatus(0, QStringLiteral("Saved: ") + path);
        QCoreApplication::processEvents();
        // Restarted after the events were handled, so time spent painting does not count towards
        // the next interval.
        sinceShown->start();
    };
    // Reads the flag afresh at each call; the events handled in Saved give it the chance to change
    // during a run.
    hooks.Stop = [&window] { return window.StopRequested; };
    hooks.LostCause = [&window](int item) { return window.LostCause(item); };
    return hooks;
}

// The end of every export: errors, then the counts.
void Summarize(TLibraryWindow& window, const TExportRun& run)
{
    window.ShowStatus(0, QString());
    if (!run.Errors.isEmpty())
        ShowErrorList(run.Errors, window.DialogRunner);
    // The summary first, what it counts as lost told after it.
    {
        // The destructor of release lifts the hold even if ShowMessage throws, and the block ends
        // it before SourcesAsRead below is called.
        window.HoldIdleLook(true);
        struct TRelease {
            TLibraryWindow& window;
            ~TRelease() { window.HoldIdleLook(false); }
        } release{window};
        ShowMessage(ExportSummary(run));
    }
    // Items lost meanwhile: the window meets their file's change.
    if (run.LostFiles > 0)
        window.SourcesAsRead();
}

} // namespace

// Collects settings and answers first, and a cancelled dialog leaves before anything is written.
// Only then are the sources checked and the long operation started.
void TLibraryExports::ExportIcons()
{
    const bool cursor = window_.Kind() == TDocumentKind::CursorLibrary;
    operations_.CheckNotBusy();
    TExportSettings s;
    s.SortImages = settings_.Images.SortSubIcons;
    s.Colors = settings_.Colors;
    s.XpmCharType = settings_.Images.xpmchartype;
    if (!ExecuteExportLibItems(s.Format, s.Folder, s.Overwrite, s.FilterMode, s.UseResolution, s.ApplyToOneImage,
                               s.AppendDepth, window_.DialogRunner))
        return;
    uint32_t hotSpot = 0;
    const TFileFormat::TExportType* type = ExportTypeOf(s.Format);
    // The hot spot is asked for only when images of an icon library go to a format that needs one.
    // A cursor library, an unknown format or a format without hot spots goes on with 0.
    if (!cursor && type && type->AsksHotSpot && !AskCursorHotSpot(hotSpot, window_.DialogRunner))
        return;
    s.Folder = AppendBackslash(s.Folder);
    // Checked after the dialogs, since the library's file may have changed while they were open. A
    // false result ends the export with nothing written.
    if (!window_.SourcesAsRead())
        return;
    TExportRun run;
    {
        // The inner block ends the long operation before Summarize opens its error list and
        // message.
        TLibraryWindow::TLongOperation operation(window_, false);
        run = ExportLibraryItems(items_, cursor, s, hotSpot, RunHooks(window_));
    }
    Summarize(window_, run);
    // The cursor library's first error ended the run; its message comes after the summary.
    if (!run.Fatal.isEmpty())
        throw Exception(run.Fatal);
}

// Works like ExportIcons, but the size list comes first because the dialog offers those sizes.
void TLibraryExports::ExportForDevelopmentTools(bool all)
{
    operations_.CheckNotBusy();
    // Doubles as the test for something to export: an empty list brings the message instead of the
    // dialog.
    const QStringList sizes = ListExportSizes(items_, all);
    if (sizes.isEmpty()) {
        ShowMessage(QStringLiteral("Please select icons"));
        return;
    }
    TDevExportSettings s;
    bool transparent = true;
    if (!ExecuteExportForDev(sizes, s.Format, s.Folder, s.Depth, s.Width, s.Height, s.Overwrite, transparent,
                             s.Background, window_.DialogRunner))
        return;
    // The dialog speaks of transparency, the export of a background, so the answer is inverted:
    // with transparent off, UseBackground is true and Background applies.
    s.UseBackground = !transparent;
    s.Folder = AppendBackslash(s.Folder);
    if (!window_.SourcesAsRead())
        return;
    TExportRun run;
    {
        TLibraryWindow::TLongOperation operation(window_, false);
        run = ExportForDevelopment(items_, all, s, RunHooks(window_));
    }
    Summarize(window_, run);
}

void TLibraryExports::ExportMaskImage()
{
    // Without a data module or its bitmap dialog there is no way to ask for a target, so the
    // command ends silently.
    TCommonDialogs* module = window_.DataModule();
    if (!module || !module->SaveBitmapDialog)
        return;
    TSaveIcoDialog& dialog = *module->SaveBitmapDialog;
    if (!window_.FileName.isEmpty()) {
        const QFileInfo file(window_.FileName);
        // Proposes the library's own folder and name without the last suffix only:
        // /lib/icons.v2.icl gives /lib/icons.v2. A library without a file name leaves the dialog's
        // name as it was.
        dialog.FileName = file.path() + u'/' + file.completeBaseName();
    }
    if (!dialog.Execute())
        return;
    const QString target = dialog.SaveTarget(dialog.FileName);
    // The window is told of the file only when the writing reports success.
    if (saving_.WriteMaskImage(target))
        window_.FileWritten(target);
}

// Fills the caller's bitmap. A change of the sources is thrown rather than returned, because there
// is no result value and the caller must not go on with the picture. The sources are checked
// before building and again after it, as a change in between could leave the picture showing items
// that no longer match.
void TLibraryExports::ExportPortfolioImage(TBitmap& bitmap)
{
    if (!window_.SourcesAsRead())
        throw Exception(QStringLiteral("Nothing was written: the library's items changed with their file"));
    BuildPortfolioImage(items_, grid_.GetCurrentIndex(), bitmap);
    // Copy, then look.
    if (!window_.SourcesAsRead())
        throw Exception(QStringLiteral("Nothing was written: the library's items changed with their file"));
    grid_.InvalidateGrid();
}

// Ties the menu entries to the methods of TLibraryExports. A command receives the window it runs
// on and fetches that window's exports at that moment, so nothing registered here holds on to a
// particular library.
void RegisterLibraryExportCommands(TCommandRegistry& commands)
{
    const auto both = {TDocumentKind::IconLibrary, TDocumentKind::CursorLibrary};
    const auto icons = {TDocumentKind::IconLibrary};
    // Wraps an action on the exports as a command on the window. The action is moved into the
    // inner lambda, since run itself ends with this call while the command lives on.
    auto onExports = [](std::function<void(TLibraryExports&)> run) {
        return TCommandRegistry::On<TLibraryWindow>([run = std::move(run)](TLibraryWindow& lib) { run(lib.Exports()); });
    };
    auto add = [&](const TActionDef& text, const TCommandRules& rules, std::initializer_list<TDocumentKind> kinds,
                   std::function<void(TLibraryExports&)> run) {
        commands.Add(text, rules, kinds, onExports(std::move(run)));
    };
    using namespace library_rules;
    // Shown for the libraries that carry them; Save Icon As needs a current item.
    const TCommandRules libraries{AnyLibrary, {}, AnyLibrary};
    // The first rule enables an entry and the last one shows it; the middle one, for the check
    // mark, stays empty here.
    const TCommandRules iconLibraries{IconLibrary, {}, IconLibrary};
    add({"aFileSaveIconAs", u"Save Icon as...", "F2", u"Save icon as|Saves the selected icon to a file"},
        WithWords({Current, {}, AnyLibrary}), both, [](TLibraryExports& e) { e.SaveItemAs(); });
    add({"mnExportIcons", u"&Icons to Folder..."}, WithWords(libraries), both, [](TLibraryExports& e) { e.ExportIcons(); });
    add({"mnExportForDevelopmentTools", u"Images for Development..."}, libraries, both, [](TLibraryExports& e) { e.ExportForDevelopmentTools(false); });
    // Has no enabling rule, unlike its neighbours, only the one for being shown.
    add({"mnExportSingleImage", u"Single &Image...", "", u"Export into single image|Saves selected items into single image"},
        {{}, {}, AnyLibrary}, both, [](TLibraryExports& e) { e.ExportSingleImage(); });
    add({"mnExportMaskImage", u"Mask Image..."}, iconLibraries, icons, [](TLibraryExports& e) { e.ExportMaskImage(); });
    add({"mnExport16bitdll", u"16-bit DLL...", "", u"Save as 16-bit DLL|Saves all icons into 16-bit DLL"}, iconLibraries, icons, [](TLibraryExports& e) { e.ExportAs16BitLibrary(); });
    // Registered by name alone, without text or rules. ExportPortfolioPicture is handed a callback
    // that draws the active library into its bitmap, so an exception from ExportPortfolioImage
    // passes through it.
    commands.Add(QStringLiteral("mnExportPortfolioImage"), both, TCommandRegistry::On<TLibraryWindow>([](TLibraryWindow& lib) {
                     ExportPortfolioPicture(lib.DataModule(), [&lib](TBitmap& picture) { lib.Exports().ExportPortfolioImage(picture); });
                 }));
}

} // namespace glint
