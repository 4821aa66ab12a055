// The interactive add of "Add File(s)..." and dropped files, and the picture import with its
// size question.
#include "libraries/model/ulib_add.h"
#include "libraries/model/ulib_add_parts.h"
#include "libraries/model/ulib_add_ahead.h"

#include "editors/model/uIcon_import.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/ComponentResourceImport.h"
#include "iconformats/CursorLibrary.h"
#include "iconformats/IconLibrary.h"
#include "iconformats/macwinicon.h"
#include "iconformats/iconcollection.h"
#include "libraries/model/ulib_model.h"
#include "platform/Exception.h"

namespace glint {

using namespace addparts;

// ---- the interactive add ----

int TLibraryAdder::ImportImageFile(const QString& file, TAdvancedIcon& icon)
{
    // The result is judged by growth of the image count, not by what the readers return; AddFile
    // passes a new icon, so there one image read is enough for ImportImageAdded.
    const int before = icon.Images().Count();
    int sub = 0;
    const TFileKind kind = Detect(file, sub);
    if (kind == fkProject) {
        AddProjectFile(icon, file);
    } else if (kind == fkMacIcon) {
        // Read into a separate icon first, so a reader that throws leaves the caller's icon as it
        // was.
        TAdvancedIcon mac;
        ImportIcnsFile(file, mac);
        icon.Assign(&mac);
    } else {
        TImportQuestions questions;
        questions.AskSize = [this](const QString&, int& width, int& height, bool& keepAspect, int& filter) {
            return host_.AskSize(width, height, keepAspect, filter);
        };
        TImportOutcome outcome;
        ImportPictureFile(icon, cursorLib_ ? CursorLibraryDirectImportLimit : LibraryDirectImportLimit, kind,
                          QString(), file, questions, outcome);
        // Tested before the cancel exit, so an import that reports a change and is then cancelled
        // still marks the document modified.
        if (outcome.Modified)
            host_.SetModified();
        if (outcome.Result == ImportCancelled)
            return ImportImageCancelled;
    }
    return icon.Images().Count() == before ? ImportImageNotFound : ImportImageAdded;
}

// Sorts the file by its detected kind: containers put their items straight into the library, while
// single icons and pictures fill one icon that is added at the end. With an error list a failure
// becomes a message and the batch goes on; without one it is thrown to the caller.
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
    TMemoryStream unused;
    const TFileKind kind = prepared ? DetectOrTake(file, sub, unused, prepared) : Detect(file, sub);
    // Collections and archive entries record their own sources.
    bool recordsOwnSources = false;
    // Does the bookkeeping on every way out, including an exception, so items added before a
    // failure still get a source and mark the document modified. It holds the own-sources flag by
    // reference because the switch sets it only later.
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
        // Both branches convert to a pointer to TAdvancedIcon, so the code below handles a cursor
        // and an icon alike.
        auto icon = cursorLib ? std::make_unique<TAdvancedCursor>() : std::make_unique<TAdvancedIcon>();
        bool iconRead = false;  // kinds 1 and 4 and the pictures end in the icon
        bool listed = false;    // the file is in the error list already
        switch (kind) {
        case fkIcon:
            if (!TakePreparedIcon(prepared, {false, false, cursorLib}, icon, nullptr))
                ReadIconFile(*icon, file, sub, cursorLib);
            iconRead = true;
            break;
        case fkModule:
            if (cursorLib)
                cursorLib_->AppendFromFile(file);
            else
                iconLib_->AppendFromFile(file);
            break;
        case fkAnimatedCursor:
            ReadAniFrames(file, TSubIconList::MaxCount, cursorLib, icon.get(), nullptr);
            iconRead = true;
            break;
        case fkIconCollection:
            // Set before the import, so that if it throws halfway the record does not write this
            // file as the source of the items.
            recordsOwnSources = true;
            ImportIconCollection(file, Items(), sources_, nullptr);
            break;
        case fkZip:
        case fkRar: {
            recordsOwnSources = true;
            TArchiveWalk walk;
            walk.Depth = depth;
            walk.Extracting = true;
            walk.ShowStop = !cursorLib;
            walk.Every20 = !cursorLib;
            // A package is walked with every file name allowed, whatever allFiles says; other
            // archives are limited by the scan masks.
            if (!cursorLib && IsApk(file, kind)) {
                walk.Masks = QStringLiteral("*.*");
                walk.Apk = true;
                walk.Add = [&](const QString& entry, const QString& display) {
                    AddFileToLibrary(entry, display, nullptr, true, true, depth + 1);
                };
            } else {
                walk.Masks = ScanMasks(allFiles);
                walk.Join = !cursorLib;
                walk.Add = [&](const QString& entry, const QString& display) {
                    // Each entry is detected again, since a collection inside an archive must go
                    // through its own importer to bring its sources. Other entries go one level
                    // deeper, and above depth 0 no prepared read is taken.
                    int entrySub = 0;
                    if (Detect(entry, entrySub) == fkIconCollection)
                        ImportIconCollection(entry, Items(), sources_, nullptr);
                    else
                        AddFileToLibrary(entry, display, nullptr, true, allFiles, depth + 1);
                };
            }
            ReportHeldBack(WalkArchive(file, kind, walk), errors, false);
            break;
        }
        case fkRes32:
        case fkRes16:
            // An icon library takes in the whole resource file at once; a cursor library falls
            // through and imports it as a picture.
            if (!cursorLib) {
                LoadDcrFileToIconLibrary(file, *iconLib_);
                break;
            }
            [[fallthrough]];
        default: {
            iconRead = true;
            const int result = ImportImageFile(file, *icon);
            // Marking the file as listed keeps the check after the switch from reporting it a
            // second time. Without an error list that check throws instead. A cancel requests a
            // stop, which silences the check too.
            if (result == ImportImageNotFound && errors) {
                errors->append(QStringLiteral("Images not found: ") + file);
                listed = true;
            } else if (result == ImportImageCancelled) {
                host_.SetStopRequested(true);
            }
            break;
        }
        }
        // Skipped for modules, collections and archives: their items are in the library already
        // and the icon here stays empty.
        if (iconRead) {
            if (icon->Images().Count() > 0)
                AddIcon(std::move(icon), BaseName(file));
            else if (!host_.StopRequested() && !listed)
                throw Exception(QStringLiteral("Can't found image in file: %1").arg(file));
        }
    } catch (const Exception& e) {
        // The path is added only when missing: the text thrown just above names the file and stays
        // as it is, while a bare reader message gains ", file: " and the path.
        QString message = e.Message();
        if (!message.contains(file))
            message += QStringLiteral(", file: ") + file;
        if (!errors)
            throw Exception(message);
        errors->append(message);
    }
}

} // namespace glint
