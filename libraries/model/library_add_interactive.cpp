// The interactive add of "Add File(s)..." and dropped files, and the picture import with its
// size question.
#include "libraries/model/library_add.h"
#include "libraries/model/library_add_parts.h"
#include "libraries/model/library_add_ahead.h"

#include "editors/model/iconeditor_import.h"
#include "iconformats/icon.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/fileformats.h"
#include "libraries/model/library_model.h"
#include "platform/exception.h"

namespace glint {

using namespace addparts;

// ---- the interactive add ----

int TLibraryAdder::ImportImageFile(const QString& file, TIcon& icon)
{
    // The result is judged by comparing the image count before and after the import. AddFile hands
    // over a fresh icon, so there the count starts at 0 and one image is enough for
    // ImportImageAdded.
    const int before = icon.Images().Count();
    int sub = 0;
    const TFileKind kind = Detect(file, sub);
    const TFileFormat* format = FileFormatOfKind(kind);
    // Formats giving one icon replace what the icon held; pictures are imported as the editors do.
    if (format && format->LibraryTake & ltOneIcon && format->ReadItemIcon) {
        format->ReadItemIcon(file, icon);
    } else if (format && format->LibraryTake & ltOneIcon && format->ReadIcon) {
        // Read into a temporary icon first: if ReadIcon raises, the caller's icon still holds what
        // it had.
        TIcon read;
        format->ReadIcon(file, read, 0);
        icon.Assign(&read);
    } else {
        TImportQuestions questions;
        questions.AskSize = [this](const QString&, int& width, int& height, bool& keepAspect, int& filter) {
            return host_.AskSize(width, height, keepAspect, filter);
        };
        TImportOutcome outcome;
        // The limit follows the library's kind: 1024 for icons, 256 for cursors, so a 512 x 512
        // picture is within it in an icon library and above it in a cursor library.
        ImportPictureFile(icon, cursorLib_ ? CursorLibraryDirectImportLimit : LibraryDirectImportLimit, kind,
                          QString(), file, questions, outcome);
        // Reported before the cancel test, so that a change made before the user cancelled still
        // marks the library as modified.
        if (outcome.Modified)
            host_.SetModified();
        if (outcome.Result == ImportCancelled)
            return ImportImageCancelled;
    }
    return icon.Images().Count() == before ? ImportImageNotFound : ImportImageAdded;
}

// Chooses a branch by the format's LibraryTake flags and readers. Icon files, cursor frames and
// pictures gather in one icon that becomes a single item at the end; item formats, collections and
// archives put their items into the library themselves. A failure inside the try goes into errors,
// or is thrown again when there is no list.
void TLibraryAdder::AddFile(const QString& file, QStringList* errors, int depth, bool allFiles)
{
    PadSources();
    const int before = Items().Count();
    const bool cursorLib = cursorLib_ != nullptr;
    if (cursorLib)
        allFiles = false;
    int sub = 0;
    // A batch of adds may have read the file ahead on another thread.
    TPreparedAdd* prepared = depth == 0 ? TUsePreparedAdd::Take(file) : nullptr;
    // Declared at function level so that the open outlives the detection and serves the readers
    // further down.
    std::optional<TFileMappingStream::TReadOnce> once;
    ReadOnceOf(file, prepared, once);
    TMemoryStream unused;
    const TFileKind kind = prepared ? DetectOrTake(file, sub, unused, prepared) : Detect(file, sub);
    // Collections and archive entries record their own sources.
    bool recordsOwnSources = false;
    // The work is done in the destructor, so it also happens when a reader raises halfway: items
    // added up to then still mark the library as modified and get their source. The flag is held
    // by reference because the branches below set it only later.
    struct TRecord {
        TLibraryAdder& adder;
        int before;
        const QString& file;
        const bool& own;
        ~TRecord()
        {
            if (adder.Items().Count() == before)
                return;
            adder.host_.SetModified();
            if (!own && adder.sources_.Count() < adder.Items().Count())
                adder.sources_.RecordNewItemSources(file, adder.Items().Count());
        }
    } record{*this, before, file, recordsOwnSources};
    try {
        auto icon = cursorLib ? std::make_unique<TAdvancedCursor>() : std::make_unique<TIcon>();
        bool iconRead = false;  // kinds 1 and 4 and the pictures end in the icon
        bool listed = false;    // the file is in the error list already
        const TFileFormat* format = FileFormatOfKind(kind);
        // A kind without a format gets 0, fails the tests of the branches before the last and so
        // ends in the picture import.
        const unsigned take = format ? format->LibraryTake : 0u;
        if (take & ltIconFile) {
            // A read made ahead is taken only if it was prepared under these same rules, neither
            // Scan nor Keyed and for this library kind; otherwise the file is read here.
            if (!TakePreparedIcon(prepared, {false, false, cursorLib}, icon, nullptr))
                ReadIconFile(*icon, file, sub, cursorLib);
            iconRead = true;
        } else if (format && format->ReadItems && !(cursorLib && take & ltCursorsByImport)) {
            format->ReadItems(file, iconLib_, cursorLib_, true);
        } else if (take & ltFrames) {
            // Without a list the frames' images all go into the one icon, up to MaxCount, so an
            // animated cursor becomes one item here and not one per frame.
            ReadAniFrames(file, TIconImageList::MaxCount, cursorLib, icon.get(), nullptr);
            iconRead = true;
        } else if (format && format->ImportItems) {
            // Set before the import starts: if it raises halfway, the record above must not put
            // this file down as the source of items that bring their own.
            recordsOwnSources = true;
            format->ImportItems(file, Items(), sources_, nullptr);
        } else if (format && format->Archive) {
            recordsOwnSources = true;
            TArchiveWalk walk;
            walk.Depth = depth;
            walk.Extracting = true;
            walk.ShowStop = !cursorLib;
            walk.Every20 = !cursorLib;
            // A package is walked with all masks, less the entries the apk rule passes over, and
            // its entries are added with allFiles on, whatever the caller asked for.
            if (!cursorLib && IsArchivePackage(file, kind)) {
                walk.Masks = QStringLiteral("*.*");
                walk.Apk = true;
                walk.Add = [&](const QString& entry, const QString& display) {
                    AddFileToLibrary(entry, display, nullptr, true, true, depth + 1);
                };
            } else {
                walk.Masks = ScanMasks(allFiles);
                walk.Join = !cursorLib;
                // A collection among the entries takes its items first; only entries of other
                // formats go through the non-interactive add. Entries of an archive the user named
                // (depth 0) are added with depth 1.
                walk.Add = [&](const QString& entry, const QString& display) {
                    if (!ImportEntryItems(entry, Items(), sources_))
                        AddFileToLibrary(entry, display, nullptr, true, allFiles, depth + 1);
                };
            }
            ReportHeldBack(WalkArchive(file, kind, walk), errors, false);
        } else {
            iconRead = true;
            const int result = ImportImageFile(file, *icon);
            // listed keeps the file from being reported twice, since the exception for an empty
            // icon below would be appended to the same list. Without a list that exception is the
            // only report.
            if (result == ImportImageNotFound && errors) {
                errors->append(QStringLiteral("Images not found: ") + file);
                listed = true;
            } else if (result == ImportImageCancelled) {
                // The stop flag also keeps the empty icon from raising an error below: a cancelled
                // question is no failure.
                host_.SetStopRequested(true);
            }
        }
        if (iconRead) {
            if (icon->Images().Count() > 0)
                AddIcon(std::move(icon), BaseName(file));
            else if (!host_.StopRequested() && !listed)
                throw Exception(QStringLiteral("Can't found image in file: %1").arg(file));
        }
    } catch (const Exception& e) {
        QString message = e.Message();
        // A message naming the file already stays as it is. Otherwise "Bad header." for a.ico
        // becomes "Bad header, file: a.ico", while a closing ellipsis keeps its dots.
        if (!message.contains(file)) {
            // A reader's sentence gives up its full stop to the file named after it.
            if (message.endsWith(u'.') && !message.endsWith(QLatin1String("..")))
                message.chop(1);
            message += QStringLiteral(", file: ") + file;
        }
        if (!errors)
            throw Exception(message);
        errors->append(message);
    }
}

} // namespace glint
