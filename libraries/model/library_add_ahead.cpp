#include "libraries/model/library_add_ahead.h"

#include "foundation/filemappingstream.h"
#include "iconformats/filekinds.h"
#include "iconformats/icon.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "libraries/model/library_add_parts.h"
#include "platform/heap.h"
#include "platform/orderedwork.h"
#include "platform/pixelblocks.h"
#include "platform/bitmap.h"

#include <optional>

namespace glint {

namespace {

thread_local TPreparedAdd* waiting = nullptr;

} // namespace

TPreparedAdd::TPreparedAdd() = default;
TPreparedAdd::~TPreparedAdd() = default;
TPreparedAdd::TPreparedAdd(TPreparedAdd&&) noexcept = default;
TPreparedAdd& TPreparedAdd::operator=(TPreparedAdd&&) noexcept = default;

TPreparedAdd PrepareAdd(const QString& file, const TPrepareRules& rules, bool modules)
{
    // A reader's freed pixels stay in its thread's heap arena; kept blocks on top of that would
    // add a store per reader to the scan's peak.
    if (OnBatchWorker())
        detail::KeepNoPixelBlocks();
    TPreparedAdd p;
    p.File = file;
    p.Rules = rules;
    // The file is opened once: its kind is read from its head and its readers take their bytes
    // from the same open.
    const TFileMappingStream::TReadOnce once(file, LargestEditorFile);
    try {
        p.Kind = addparts::Detect(file, p.SubKind, rules.Scan ? &p.Whole : nullptr);
    } catch (...) {
        p.DetectFailure = std::current_exception();
        return p;
    }
    if (std::optional<TFileMappingStream::TReadOnce::TOpen> opened = TFileMappingStream::TReadOnce::ShareOpen(file))
        p.Opened = std::make_shared<TFileMappingStream::TReadOnce::TOpen>(std::move(*opened));
    // A scan that keeps every file keeps the bytes read (all the library holds of them): their
    // reader's heap takes huge pages. The duplicate-excluding scan keeps few of them, and huge
    // pages would only make its readers' scratch memory larger.
    if (OnBatchWorker() && !rules.Keyed && !p.Whole.Bytes().isEmpty()) {
        // The block Qt allocated: its header, then the bytes (data_ptr does not detach).
        QByteArray& bytes = const_cast<QByteArray&>(p.Whole.Bytes());
        AdviseHugeThreadHeap(bytes.data_ptr().d_ptr());
    }
    if (modules && rules.Scan && !rules.CursorLibrary && p.Kind == fkModule) {
        auto library = std::make_unique<TIconLibrary>();
        try {
            p.LibraryRead = rules.Keyed ? library->LoadFromFile(file) : library->AppendFromFile(file);
        } catch (...) {
            p.ReadFailure = std::current_exception();
        }
        p.Library = std::move(library);
        return p;
    }
    if (p.Kind != fkIcon)
        return p;
    // The scopes the adds read icon files in: PNG images stay packed; the duplicate-excluding
    // add keeps what checking unpacked for its key.
    std::optional<TIconImage::TDeferUnpacking> lazy;
    std::optional<TIconImage::TKeepUnpacked> keep;
    if (rules.Scan)
        lazy.emplace();
    if (rules.Keyed)
        keep.emplace();
    auto icon = rules.CursorLibrary ? std::make_unique<TAdvancedCursor>() : std::make_unique<TIcon>();
    try {
        addparts::ReadIconFile(*icon, file, p.SubKind, rules.CursorLibrary, rules.Scan ? &p.Whole : nullptr);
    } catch (...) {
        p.ReadFailure = std::current_exception();
        return p;
    }
    if (rules.Keyed && icon->Images().Count() > 0) {
        thread_local TBitmap a, b;
        p.Key = addparts::SafeHash(a, b, *icon);
        p.Keyed = true;
    }
    p.Icon = std::move(icon);
    return p;
}

TUsePreparedAdd::TUsePreparedAdd(TPreparedAdd& prepared) : previous_(waiting)
{
    waiting = &prepared;
}

TUsePreparedAdd::~TUsePreparedAdd()
{
    waiting = previous_;
}

TPreparedAdd* TUsePreparedAdd::Take(const QString& file)
{
    TPreparedAdd* p = waiting;
    if (!p || p->File != file)
        return nullptr;
    waiting = nullptr;
    return p;
}

namespace addparts {

void ReadOnceOf(const QString& file, TPreparedAdd* prepared, std::optional<TFileMappingStream::TReadOnce>& once)
{
    if (TFileMappingStream::TReadOnce::Lives(file))
        return;
    if (prepared && prepared->Opened)
        once.emplace(file, LargestEditorFile, std::move(*prepared->Opened));
    else
        once.emplace(file, LargestEditorFile);
}

TFileKind DetectOrTake(const QString& file, int& subKind, TMemoryStream& whole, TPreparedAdd* prepared)
{
    if (!prepared)
        return Detect(file, subKind, &whole);
    if (prepared->DetectFailure)
        std::rethrow_exception(prepared->DetectFailure);
    subKind = prepared->SubKind;
    whole = std::move(prepared->Whole);
    return prepared->Kind;
}

TIconLibrary* TakePreparedModule(TPreparedAdd* prepared, bool keyed)
{
    if (!prepared || !prepared->Library || prepared->Rules.Keyed != keyed)
        return nullptr;
    if (prepared->ReadFailure)
        std::rethrow_exception(prepared->ReadFailure);
    return prepared->Library.get();
}

bool TakePreparedIcon(TPreparedAdd* prepared, const TPrepareRules& rules, std::unique_ptr<TIcon>& icon,
                      std::optional<uint32_t>* key)
{
    if (!prepared || !(prepared->Rules == rules) || (!prepared->Icon && !prepared->ReadFailure))
        return false;
    if (prepared->ReadFailure)
        std::rethrow_exception(prepared->ReadFailure);
    icon = std::move(prepared->Icon);
    if (key && prepared->Keyed)
        *key = prepared->Key;
    return true;
}

} // namespace addparts

} // namespace glint
