// Files of every kind into a library: dispatch by file kind, archive walks, duplicate keys and
// the picture import. Every failure becomes a message for the caller's error list; nothing a file
// holds may stop the rest of a batch.
#include "libraries/model/library_add.h"
#include "libraries/model/library_add_parts.h"

#include "foundation/filemappingstream.h"
#include "foundation/filesystem.h"
#include "iconformats/icon.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconstream.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/pictureimport.h"
#include "iconformats/filekinds.h"
#include "iconformats/animatedcursor.h"
#include "iconformats/fileformats.h"
#include "iconformats/icontransparency.h"
#include "iconformats/imagebridge.h"
#include "libraries/model/archiveunpacking.h"
#include "libraries/model/library_add_ahead.h"
#include "libraries/model/library_model.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "appbase/model/settings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace glint {

int ScanRunning[2] = {0, 0};
int MaxArchiveSize = 12;

namespace {

constexpr int64_t kMiB = 1048576;
// How often an archive's walk shows the items added.
constexpr qint64 kShowAddedEveryMs = 50;

} // namespace

namespace addparts {

QString BaseName(const QString& file)
{
    return QFileInfo(file).completeBaseName();
}

namespace {

// Files up to this size are read whole by Detect when the caller takes the bytes.
constexpr int64_t kReadWholeLimit = 1 << 20;

// One open, one stat and one read. Special files are not opened for reading (a pipe would block).
bool ReadSmallFile(const QString& file, QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 4 && st.st_size <= kReadWholeLimit;
    if (ok) {
        // Exactly the file's size: the bytes may be kept by the images read from them.
        bytes = QByteArray(qsizetype(st.st_size), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += qsizetype(n);
        }
        ok = got == bytes.size();
    }
    ::close(fd);
    return ok;
}

// The same from the open of the file that lives on this thread (TReadOnce), when there is one.
bool HeldSmallFile(const QString& file, QByteArray& bytes)
{
    const std::unique_ptr<TStream> head = TFileMappingStream::TReadOnce::Peek(file);
    if (!head || head->Size() <= 4 || head->Size() > kReadWholeLimit)
        return false;
    const QByteArray* held = TFileMappingStream::TReadOnce::Held(file);
    if (!held || held->size() != head->Size())
        return false;
    bytes = *held;
    return true;
}

} // namespace

TFileKind Detect(const QString& file, int& subKind, TMemoryStream* whole)
{
    TFileKind kind = fkUnknown;
    subKind = 0;
    QByteArray bytes;
    // Where the file's one open lives on this thread, a file it does not hold whole (too large to
    // be read whole here) is not opened again: its kind comes from that open's head.
    const bool opened = TFileMappingStream::TReadOnce::Lives(file);
    if (whole && (HeldSmallFile(file, bytes) || (!opened && ReadSmallFile(file, bytes)))) {
        *whole = TMemoryStream(std::move(bytes));
        // As DetectFileKind: a read failure midway leaves what was found so far.
        try {
            DetectStreamKind(*whole, kind, subKind);
        } catch (const Exception&) {
        }
        return kind;
    }
    if (whole)
        *whole = TMemoryStream();
    DetectFileKind(file, kind, subKind);
    return kind;
}

QString RelativeEntryPath(const QString& entry, int depth)
{
    const QString folder = GetZipTempFolder(depth) + QLatin1Char('/');
    return entry.startsWith(folder) ? entry.mid(folder.size()) : QFileInfo(entry).fileName();
}

uint32_t SafeHash(TBitmap& a, TBitmap& b, const TIcon& icon)
{
    try {
        // The key draws every image; an icon with images still held as read is drawn from a
        // copy, so that those stay packed.
        const auto& images = icon.Images();
        if (std::none_of(images.begin(), images.end(), [](const auto& image) { return image->UnpackDeferred(); }))
            return IconDuplicateHash(a, b, icon);
        TIcon copy;
        copy.Assign(&icon);
        return IconDuplicateHash(a, b, copy);
    } catch (const Exception&) {
        return 0;
    }
}

bool ReadAniFrames(const QString& file, int maximum, bool cursorLibrary, TIcon* icon,
                   std::vector<std::unique_ptr<TIcon>>* list)
{
    if (!cursorLibrary) {
        TIcon reader;
        return (icon ? *icon : reader).LoadFromAniFile(file, maximum, list);
    }
    const auto count = [&] { return list ? int(list->size()) : icon->Images().Count(); };
    const int before = count();
    const bool read = ScanAniFile(file, [&](TStream& stream) {
        if (list) {
            auto frame = std::make_unique<TAdvancedCursor>();
            frame->LoadCursorFromStreamAt(stream);
            list->push_back(std::move(frame));
        } else {
            icon->LoadCursorFromStreamAt(stream);
        }
        return !(maximum >= 1 && count() >= maximum);
    });
    if (!read)
        return false;
    return count() > before;
}

void ReadIconFile(TIcon& icon, const QString& file, int subKind, bool cursorLibrary, TMemoryStream* whole)
{
    const bool cursor = cursorLibrary && subKind == 2;
    if (whole && whole->Size() > 0) {
        whole->Seek(0, TSeekOrigin::soBeginning);
        // The images keep their bytes inside the file's block instead of copies, unless they
        // would keep much more of the block alive than they use.
        whole->SetShareReads(true);
        struct TUnshare {
            TIcon& icon;
            const QByteArray& block;
            ~TUnshare()
            {
                int64_t used = 0;
                for (const auto& image : icon.Images())
                    used += image->DataBytesIn(block);
                if (used > 0 && used < block.size() / 4 * 3)
                    for (const auto& image : icon.Images())
                        image->UnshareData(block);
            }
        } unshare{icon, whole->Bytes()};
        if (cursor)
            icon.LoadFromCursorFileStream(*whole);
        else
            icon.LoadFromFileStream(*whole);
    } else if (cursor) {
        icon.LoadFromCursorFile(file);
    } else {
        icon.LoadFromFile(file);
    }
}

void AddPictureFile(TIcon& icon, const QString& file, TFileKind kind)
{
    const TFileFormat* format = FileFormatOfKind(kind);
    if (!format || !format->ReadPicture)
        return;
    TBitmap image, mask;
    const bool hasMask = format->ReadPicture(file, PictureAlphaThreshold, true, image, mask);
    icon.Images().AddBitmap(image, hasMask ? &mask : nullptr, 0);
}

bool AddSizedPictureFile(const TFileFormat& format, TIcon& icon, const QString& file, bool allowLarge,
                         int& width, int& height)
{
    if (format.IsAnimated && format.AddFrames && format.IsAnimated(file))
        format.AddFrames(file, icon);
    else if (format.AddImages)
        format.AddImages(file, icon, allowLarge, width, height);
    return icon.Images().Count() > 0;
}

bool ImportEntryItems(const QString& entry, TIconList& items, TLibrarySources& sources)
{
    int sub = 0;
    const TFileFormat* format = FileFormatOfKind(Detect(entry, sub));
    if (!format || !format->ImportItems)
        return false;
    format->ImportItems(entry, items, sources, nullptr);
    return true;
}

} // namespace addparts

using namespace addparts;

int64_t ArchiveSizeForScan(const QString& file)
{
    if (!IsFirstVolume(file))
        return GetFileLength(file);
    int64_t total = 0;
    for (const QString& volume : ArchiveVolumes(file))
        total += std::max<int64_t>(GetFileLength(volume), 0);
    return std::max(total, GetFileLength(file));
}

bool IsSkippedApkEntry(const QString& entry)
{
    const QString ext = QFileInfo(entry).suffix().toLower();
    return ext == QLatin1String("xml") || ext == QLatin1String("mp3") || ext == QLatin1String("spx") ||
           ext == QLatin1String("dex");
}

TLibraryAdder::TLibraryAdder(TIconLibrary& library, TItemSources& sources, TLibraryAddHost& host,
                             const TSearchSettings& search)
    : iconLib_(&library), sources_(sources), host_(host), search_(search)
{
}

TLibraryAdder::TLibraryAdder(TCursorLibrary& library, TItemSources& sources, TLibraryAddHost& host,
                             const TSearchSettings& search)
    : cursorLib_(&library), sources_(sources), host_(host), search_(search)
{
}

TIconList& TLibraryAdder::Items() const
{
    return iconLib_ ? iconLib_->Icons : cursorLib_->Cursors;
}

QString TLibraryAdder::ScanMasks(bool allFiles) const
{
    if (allFiles && iconLib_)
        return QStringLiteral("*.*");
    return (iconLib_ ? search_.IconMask : search_.CurMask) + QStringLiteral(";*.zip;*.rar;*.gif;.*");
}

void TLibraryAdder::AddIcon(std::unique_ptr<TIcon> icon, const QString& name)
{
    if (icon && icon->Images().Count() > 0)
        Items().AddIcon(name, std::move(icon));
}

bool TLibraryAdder::AddAniFrames(const QString& file)
{
    std::vector<std::unique_ptr<TIcon>> frames;
    if (!ReadAniFrames(file, 0, cursorLib_ != nullptr, nullptr, &frames))
        return false;
    // The frames are read as icons; a cursor library takes each frame's hot spots from the file's
    // cursor entries, which the animated-cursor reader keeps.
    if (!iconLib_) {
        TAnimatedCursor cursor;
        try {
            cursor.LoadFromFile(file);
        } catch (const Exception&) {
            cursor.Clear();
        }
        if (cursor.GetFrameCount() == int(frames.size()))
            for (size_t i = 0; i < frames.size(); ++i) {
                const TIconImageList& from = cursor.GetFrame(int(i))->Images();
                TIconImageList& to = frames[i]->Images();
                for (int j = 0; j < std::min(from.Count(), to.Count()); ++j) {
                    to[j]->HotSpotX = from[j]->HotSpotX;
                    to[j]->HotSpotY = from[j]->HotSpotY;
                }
            }
    }
    const QString base = BaseName(file);
    // Positions count frame icons without images too, so names can have gaps.
    for (size_t i = 0; i < frames.size(); ++i)
        AddIcon(std::move(frames[i]), frames.size() == 1 ? base : base + QString::number(i));
    return true;
}

void TLibraryAdder::OtherKinds(const QString& file, int subKind, TPreparedAdd* prepared)
{
    if (iconLib_) {
        bool appended = false;
        TIconLibrary* read = TakePreparedModule(prepared, false);
        // The raw scan names its items by their place in the library: that one is read here.
        if (read && read->RawScanFirst < 0) {
            // As AppendFromFile into this library: the items after those there, and the file's
            // name and kind.
            while (read->Icons.Count() > 0)
                read->Icons.MoveIconTo(0, Items());
            iconLib_->FileName = read->FileName;
            iconLib_->IsModule = read->IsModule;
            iconLib_->Is32Bit = read->Is32Bit;
            iconLib_->IconCount = read->IconCount;
            iconLib_->GroupsWithoutImages = read->GroupsWithoutImages;
            appended = prepared->LibraryRead;
        } else {
            appended = iconLib_->AppendFromFile(file);
        }
        if (!appended)
            AddAniFrames(file);
        return;
    }
    if (cursorLib_->AppendFromFile(file))
        return;
    auto cursor = std::make_unique<TAdvancedCursor>();
    bool read = false;
    try {
        read = subKind == 2 ? cursor->LoadFromCursorFile(file) : cursor->LoadFromFile(file);
    } catch (const Exception&) {
        read = false;
    }
    if (read)
        AddIcon(std::move(cursor), BaseName(file));
    else
        AddAniFrames(file);
}

void TLibraryAdder::CheckArchiveSize(const QString& file, int kind) const
{
    const TFileFormat* format = FileFormatOfKind(kind);
    if (ScanRunning[KindIndex()] && format && format->Archive &&
        ArchiveSizeForScan(file) > int64_t(MaxArchiveSize) * kMiB)
        throw Exception(QStringLiteral("Archive too large: ") + file);
}

void TLibraryAdder::PadSources()
{
    while (sources_.Count() < Items().Count())
        sources_.InsertEmptySource(sources_.Count());
}

void TLibraryAdder::RecordSource(int item, const QString& sourceName, int indexInSource)
{
    while (sources_.Count() <= item)
        sources_.InsertEmptySource(sources_.Count());
    int source = sources_.IndexOfSourceFile(sourceName);
    if (source < 0) {
        sources_.SourceFiles.append(sourceName);
        source = int(sources_.SourceFiles.size()) - 1;
    }
    sources_.SetItemSource(item, source, indexInSource);
}

void TLibraryAdder::ReportHeldBack(const QString& message, QStringList* errors, bool silent)
{
    if (message.isEmpty())
        return;
    if (errors)
        errors->append(message);
    else if (!silent)
        host_.ShowNotice(message);
}

QString TLibraryAdder::WalkArchive(const QString& file, int kind, const TArchiveWalk& walk)
{
    // Folders exist for depths 0 to MaxArchiveDepth only: deeper archives stay closed.
    if (walk.Depth > MaxArchiveDepth)
        return {};
    if (walk.ShowStop)
        host_.ShowStopButton();
    // A walk started outside any other gets folders of its own: another window may walk at once.
    std::optional<TScanTempFolders> ownFolders;
    if (walk.Depth == 0)
        ownFolders.emplace();
    struct TCleanUp {
        TLibraryAddHost& host;
        int depth;
        ~TCleanUp()
        {
            ClearArchiveTempFolders(depth);
            host.SetStatusText(0, QString());
        }
    } cleanUp{host_, walk.Depth};
    QString source = file;
    if (walk.Join && IsFirstVolume(file)) {
        const QString joined = GetCombinedTempFolder() + QLatin1Char('/') + QFileInfo(file).fileName() +
                               QStringLiteral(".tmp.zip");
        if (JoinVolumes(file, joined))
            source = joined;
    }
    const QString outer = walk.DisplayName.isEmpty() ? source : walk.DisplayName;
    // The archive unpacks on a thread of its own while its first entries are added: the window
    // answers meanwhile, shows the items a few times a second, and Stop ends the unpacking.
    const int itemsBefore = Items().Count();
    QElapsedTimer sinceShown;
    const auto showAdded = [&] {
        if (sinceShown.isValid() ? sinceShown.elapsed() < kShowAddedEveryMs : Items().Count() == itemsBefore)
            return;
        host_.ShowAddedItems();
        sinceShown.start();
    };
    const auto answer = [&] {
        showAdded();
        host_.ProcessMessages();
        return !host_.ArchiveStopRequested();
    };
    TArchiveUnpacking unpacking(source, walk.Masks, kind, walk.Depth);
    if (!unpacking.List(answer))
        return {};
    // An archive that cannot be read has no entries.
    if (walk.Count && unpacking.Count() == 0) {
        if (walk.NothingFound)
            walk.NothingFound();
        return {};
    }
    if (walk.Extracting) {
        host_.SetStatusText(0, QStringLiteral("Extracting icons from %1").arg(file));
        host_.ShowStartingCursor();
        host_.ProcessMessages();
    }
    unpacking.Start();
    QString entry;
    for (int i = 0; unpacking.Next(entry, answer); ++i) {
        if (walk.Every20 && i % 20 == 0) {
            host_.SetStatusText(0, entry);
            host_.SetStatusText(1, QStringLiteral("%1 from %2").arg(i + 1).arg(std::max(unpacking.Total(), i + 1)));
        }
        showAdded();
        host_.ProcessMessages();
        if (walk.Apk && IsSkippedApkEntry(entry))
            continue;
        const QString display = outer + QLatin1Char('/') + RelativeEntryPath(entry, walk.Depth);
        host_.ArchiveEntry(display);
        walk.Add(entry, display);
        if (host_.StopRequested())
            break;
    }
    // The entries written are added all the same; the user learns what is missing.
    const QString held = unpacking.Held();
    if (held.isEmpty())
        return {};
    return (walk.DisplayName.isEmpty() ? file : walk.DisplayName) + QStringLiteral(": ") + held;
}

// ---- the non-interactive add ----

void TLibraryAdder::AddFileToLibrary(const QString& file, const QString& displayName, QStringList* errors, bool silent,
                                     bool allFiles, int depth)
{
    // As when a library opens a module: PNG images stay packed until drawn or edited, so that a
    // scan over thousands of icons keeps their stored bytes only.
    const TIconImage::TDeferUnpacking lazy;
    PadSources();
    const int before = Items().Count();
    // Items added before an error still get their sources and mark the library modified.
    struct TRecord {
        TLibraryAdder& adder;
        int before;
        QString name;
        ~TRecord()
        {
            if (adder.Items().Count() == before)
                return;
            adder.host_.SetModified();
            if (adder.sources_.Count() < adder.Items().Count())
                adder.sources_.RecordNewItemSources(name, adder.Items().Count());
        }
    } record{*this, before, displayName.isEmpty() ? file : displayName};

    if (iconLib_ == nullptr)
        allFiles = false;
    int sub = 0;
    TMemoryStream whole;
    // A scan may have read the file ahead on another thread.
    TPreparedAdd* prepared = depth == 0 ? TUsePreparedAdd::Take(file) : nullptr;
    std::optional<TFileMappingStream::TReadOnce> once;
    ReadOnceOf(file, prepared, once);
    const TFileKind kind = DetectOrTake(file, sub, whole, prepared);
    const bool cursorLib = cursorLib_ != nullptr;
    bool quiet = silent;
    try {
        CheckArchiveSize(file, kind);
        auto icon = cursorLib ? std::make_unique<TAdvancedCursor>() : std::make_unique<TIcon>();
        const auto entryAdd = [&](bool entryAllFiles) {
            return [this, errors, entryAllFiles, depth, &quiet](const QString& entry, const QString& display) {
                if (!ImportEntryItems(entry, Items(), sources_))
                    AddFileToLibrary(entry, display, errors, quiet, entryAllFiles, depth + 1);
            };
        };
        // The entry says how its files are taken; what it names nothing for goes the general way.
        const TFileFormat* format = FileFormatOfKind(kind);
        const unsigned take = format ? format->LibraryTake : 0u;
        if (take & ltIconFile && !cursorLib) {
            if (!TakePreparedIcon(prepared, {true, false, false}, icon, nullptr))
                ReadIconFile(*icon, file, sub, false, &whole);
            AddIcon(std::move(icon), BaseName(file));
        } else if (take & ltPicture && !cursorLib) {
            AddPictureFile(*icon, file, kind);
            AddIcon(std::move(icon), BaseName(file));
        } else if (take & ltSizedPicture) {
            int width = 0, height = 0;
            if (!AddSizedPictureFile(*format, *icon, file, false, width, height) && !ScanRunning[KindIndex()] && width > 0 &&
                height > 0 && format->AddImagesResized) {
                bool keep = true;
                int filter = 0;
                if (host_.AskSize(width, height, keep, filter))
                    format->AddImagesResized(file, *icon, width, height, keep, PictureAlphaThreshold, filter);
            }
            AddIcon(std::move(icon), BaseName(file));
        } else if (take & ltOneIcon && format->ReadIcon) {
            format->ReadIcon(file, *icon, 0);
            AddIcon(std::move(icon), BaseName(file));
        } else if (format && format->Archive) {
            TArchiveWalk walk;
            walk.Depth = depth;
            walk.DisplayName = displayName;
            walk.Count = true;
            walk.Extracting = true;
            if (cursorLib) {
                walk.Masks = ScanMasks(false);
                walk.NothingFound = [&] {
                    if (!quiet)
                        throw Exception(file + QStringLiteral(" - icons not found"));
                };
                walk.Add = entryAdd(false);
            } else {
                quiet = true;
                walk.ShowStop = true;
                walk.Every20 = true;
                if (IsArchivePackage(file, kind)) {
                    walk.Masks = QStringLiteral("*.*");
                    walk.Apk = true;
                    walk.Add = entryAdd(true);
                } else {
                    walk.Masks = ScanMasks(allFiles);
                    walk.Join = true;
                    walk.Add = entryAdd(allFiles);
                }
            }
            ReportHeldBack(WalkArchive(file, kind, walk), errors, silent);
        } else if (take & ltScanItems && format->ReadItems) {
            format->ReadItems(file, iconLib_, cursorLib_, true);
        } else {
            OtherKinds(file, sub, prepared);
        }
    } catch (const Exception& e) {
        if (quiet)
            return;
        if (!errors)
            throw;
        errors->append(e.Message());
    }
}

// ---- duplicate keys ----

namespace {
// The items of one file taken over between two looks at the window's events: keying and
// comparing 16 items of 256-pixel images takes a few tens of milliseconds.
constexpr int kTakeOverBetweenEvents = 16;
} // namespace

void TLibraryAdder::BuildDuplicateHashes(std::vector<uint32_t>& hashes, TBitmap& bitmapA, TBitmap& bitmapB) const
{
    hashes.assign(size_t(Items().Count()), 0);
    for (int i = 0; i < Items().Count(); ++i)
        if (const TIcon* item = Items().GetIcon(i))
            hashes[size_t(i)] = SafeHash(bitmapA, bitmapB, *item);
}

bool TLibraryAdder::IsDuplicate(const TIcon& icon, uint32_t key, const std::vector<uint32_t>& hashes) const
{
    // A key is a sum: only an equal item makes a duplicate.
    const int count = std::min(int(hashes.size()), Items().Count());
    for (int i = 0; i < count; ++i)
        if (hashes[size_t(i)] == key && Items().GetIcon(i) && Items().GetIcon(i)->IsSameAs(icon))
            return true;
    return false;
}

void TLibraryAdder::TakeOverItems(TIconList& from, const QString& sourceName, TBitmap& a, TBitmap& b,
                                  std::vector<uint32_t>& hashes)
{
    // Keying and comparing the thousands of groups of a large module takes seconds: the window
    // takes its events meanwhile, and a Stop (in the window or in a scan's progress window)
    // keeps what was taken so far.
    for (int position = 0; from.Count() > 0; ++position) {
        if (position > 0 && position % kTakeOverBetweenEvents == 0) {
            host_.ProcessMessages();
            if (host_.ArchiveStopRequested())
                break;
        }
        const TIcon* item = from.GetIcon(0);
        if (!item || item->Images().Count() == 0) {
            from.Delete(0);
            continue;
        }
        const uint32_t key = SafeHash(a, b, *item);
        if (search_.ExcludeDups && IsDuplicate(*item, key, hashes)) {
            from.Delete(0);
            continue;
        }
        from.MoveIconTo(0, Items());
        hashes.push_back(key);
        host_.SetModified();
        RecordSource(Items().Count() - 1, sourceName, position);
    }
}

void TLibraryAdder::AddItemWithoutDuplicates(const QString& file, const QString& displayName, int depth,
                                             TBitmap& bitmapA, TBitmap& bitmapB, std::vector<uint32_t>& hashes,
                                             QStringList* errors)
{
    const TIconImage::TDeferUnpacking lazy;
    PadSources();
    const int before = Items().Count();
    // Every image is drawn for its key: PNG data unpacked to be checked stays so until then, and
    // the items added wait as read afterwards, as other adds leave them.
    const TIconImage::TKeepUnpacked keep;
    struct THoldNewItems {
        const TIconList& items;
        int before;
        ~THoldNewItems()
        {
            for (int i = before; i < items.Count(); ++i)
                if (const TIcon* item = items.GetIcon(i))
                    for (const auto& image : item->Images())
                        image->HoldAsRead();
        }
    } hold{Items(), before};
    // Keys stay parallel to the items whatever the caller passed.
    if (hashes.size() > size_t(before))
        hashes.resize(size_t(before));
    while (hashes.size() < size_t(before))
        hashes.push_back(SafeHash(bitmapA, bitmapB, *Items().GetIcon(int(hashes.size()))));
    const QString sourceName = displayName.isEmpty() ? file : displayName;
    const bool cursorLib = cursorLib_ != nullptr;
    int sub = 0;
    TMemoryStream whole;
    TPreparedAdd* prepared = depth == 0 ? TUsePreparedAdd::Take(file) : nullptr;
    const TFileKind kind = DetectOrTake(file, sub, whole, prepared);
    // A single new icon: kept unless it duplicates an item, with index 0 in its source.
    const auto addTested = [&](std::unique_ptr<TIcon> icon, std::optional<uint32_t> known = std::nullopt) {
        if (!icon || icon->Images().Count() == 0)
            return;
        const uint32_t key = known ? *known : SafeHash(bitmapA, bitmapB, *icon);
        if (search_.ExcludeDups && IsDuplicate(*icon, key, hashes))
            return;
        Items().AddIcon(BaseName(file), std::move(icon));
        hashes.push_back(key);
        host_.SetModified();
        RecordSource(Items().Count() - 1, sourceName, 0);
    };
    try {
        CheckArchiveSize(file, kind);
        auto icon = std::make_unique<TIcon>();
        const TFileFormat* format = FileFormatOfKind(kind);
        if (!format)
            return;
        const unsigned take = format->LibraryTake;
        if (cursorLib && take & (ltPicture | ltSizedPicture))
            return;
        if (take & ltIconFile) {
            // A cursor library reads cursor files as cursors, which the read ahead does not.
            std::optional<uint32_t> key;
            if (!(cursorLib && sub == 2) && TakePreparedIcon(prepared, {true, true, false}, icon, &key)) {
                addTested(std::move(icon), key);
            } else {
                ReadIconFile(*icon, file, sub, cursorLib, &whole);
                addTested(std::move(icon));
            }
        } else if (format->ReadItems) {
            if (cursorLib) {
                TCursorLibrary temporary;
                format->ReadItems(file, nullptr, &temporary, false);
                TakeOverItems(temporary.Cursors, sourceName, bitmapA, bitmapB, hashes);
            } else if (TIconLibrary* read = kind == fkModule ? TakePreparedModule(prepared, true) : nullptr) {
                TakeOverItems(read->Icons, sourceName, bitmapA, bitmapB, hashes);
            } else {
                TIconLibrary temporary;
                format->ReadItems(file, &temporary, nullptr, false);
                TakeOverItems(temporary.Icons, sourceName, bitmapA, bitmapB, hashes);
            }
        } else if (take & ltFrames) {
            ReadAniFrames(file, TIconImageList::MaxCount, cursorLib, icon.get(), nullptr);
            addTested(std::move(icon));
        } else if (take & ltPicture) {
            AddPictureFile(*icon, file, kind);
            addTested(std::move(icon));
        } else if (take & ltSizedPicture) {
            int width = 0, height = 0;
            AddSizedPictureFile(*format, *icon, file, true, width, height);
            addTested(std::move(icon));
        } else if (format->ImportItems) {
            format->ImportItems(file, Items(), sources_, &hashes);
            if (Items().Count() != before)
                host_.SetModified();
        } else if (take & ltOneIcon) {
            if (format->ReadItemIcon)
                format->ReadItemIcon(file, *icon);
            else if (format->ReadIcon)
                format->ReadIcon(file, *icon, 0);
            addTested(std::move(icon));
        } else if (format->Archive) {
            TArchiveWalk walk;
            walk.Depth = depth;
            walk.Count = true;
            walk.Add = [&](const QString& entry, const QString& display) {
                AddItemWithoutDuplicates(entry, display, depth + 1, bitmapA, bitmapB, hashes, errors);
            };
            if (!cursorLib && IsArchivePackage(file, kind)) {
                walk.Masks = QStringLiteral("*.*");
                walk.Apk = true;
            } else {
                walk.Masks = ScanMasks(false);
                walk.Join = !cursorLib;
            }
            walk.ShowStop = !cursorLib;
            walk.Every20 = !cursorLib;
            ReportHeldBack(WalkArchive(file, kind, walk), errors, false);
        }
    } catch (const Exception& e) {
        QString message = e.Message();
        if (!message.contains(file))
            message = MessageAboutFile(message, file);
        if (!errors)
            throw Exception(message);
        errors->append(message);
    }
}

} // namespace glint
