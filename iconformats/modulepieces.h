#pragma once
// A module file as its readers see it: the file mapped read-only (MapFileBytes), so that every
// byte a reader looks at is the file's own, read by the system when first touched, and nothing
// is held or allocated at the file's size. A file another program shortens meanwhile gives zeros
// past its new end instead of a crash, and Shortened tells: the readers then read the file again
// as it is now. Every reader of module files reads them through it (the library opens, adds and
// scans); the raw scan streams through the file (ReadAt) holding none of it.
// TModuleGroups reads a PE module's (32- or 64-bit) icon groups one at a time over the mapping,
// from any thread.
#include "foundation/filemappingstream.h"
#include "iconformats/pemodule.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glint {

class TIcon;
class TResourceDetails;

// How far into the file the readers of the module whose first bytes are head can look: a PE
// module's headers and sections, a 16-bit module's resources; the whole file for anything else.
int64_t ModuleReach(const QByteArray& head, int64_t fileSize);

class TModulePieces {
public:
    // Maps the file and reads the headers and, for a PE module (32- or 64-bit), its resource
    // directory. A file that cannot be opened or mapped, or is too large, raises EFOpenError
    // naming it. Bytes a TReadOnce of the path on this thread holds already are taken instead.
    // While a TReadOnce of the path that holds only the file's head lives on this thread, its
    // open is taken (TReadOnce::ShareOpen): the file is not opened again.
    explicit TModulePieces(const QString& path);
    // The same over an open taken from a TReadOnce, on any thread.
    TModulePieces(const QString& path, TFileMappingStream::TReadOnce::TOpen open);
    // The file as it is now, opened afresh: an open or bytes held for it from before it was cut
    // short are not taken.
    struct TAsItIsNow {};
    TModulePieces(const QString& path, TAsItIsNow);
    // The same over bytes held: for fuzzing and tests.
    explicit TModulePieces(const QByteArray& bytes);
    ~TModulePieces();
    TModulePieces(const TModulePieces&) = delete;
    TModulePieces& operator=(const TModulePieces&) = delete;

    // The file's bytes. Where the address space cannot take the whole file, the part that the
    // module's headers reach (its sections or resources), which is all its readers look at.
    // Bytes shared from it keep the mapping after this object is gone. Where the system refuses
    // the mapping for any cause (address space, its count of mappings, open files), that part is
    // read into memory instead: a copy, which stays the file as it was read.
    const QByteArray& Bytes() const { return bytes_; }
    // The file's size at the open.
    int64_t FileSize() const { return fileSize_; }
    // Whether the module's groups are read one at a time: a PE module whose resource directory
    // was found.
    bool InPieces() const { return inPieces_; }
    // When InPieces: whether the module is PE32+.
    bool Is64() const { return is64_; }
    // When InPieces: the icon groups its directory lists (-1 without a resource directory).
    int IconGroups() const { return iconGroups_; }
    // Reads count bytes at offset into buffer (fewer past the end) straight from the file, not
    // through the mapping: for a reader that looks at bytes once and keeps none (the raw scan),
    // so that a large file's pages are not left resident. A file cut short meanwhile gives zeros
    // and sets Shortened.
    int64_t ReadAt(int64_t offset, char* buffer, int64_t count);
    // The bytes ReadAt gave so far: of this file, and of every file in the process (for tests
    // and measurements).
    int64_t BytesRead() const { return bytesRead_.load(std::memory_order_relaxed); }
    static int64_t AllBytesRead();
    // Whether the file is no longer the one opened: its stamp (device, inode, size, modify and
    // change time) differs in any way from the one taken with the size at the open, or a read
    // met its lost bytes (zeros). What was read must be read again from the file as it is now.
    bool Shortened() const;
    // Whether a read met the file's end before the bytes it was opened with (a cut), rather
    // than finding it otherwise changed.
    bool MetCut() const;
    struct TStamp {
        uint64_t device = 0, inode = 0;
        int64_t size = 0, modified = 0, changed = 0;
        bool operator==(const TStamp&) const = default;
    };
    // Why the bytes cannot be trusted: the module's cut when Shortened, else the damage of its
    // headers and resources (ModuleResourceDamage); empty for a whole module.
    QString Damage() const;

private:
    void Map(int fd, int64_t size);
    // Reads what the readers of the file (size bytes) reach into bytes_; false without the memory.
    bool ReadReach(int64_t size);
    void Prepare();

    QString path_;
    int fd_ = -1;
    int64_t fileSize_ = 0;
    std::atomic<bool> shortened_{false}, metCut_{false};
    TStamp stamp_;
    std::atomic<int64_t> bytesRead_{0};
    QByteArray bytes_;
    bool inPieces_ = false;
    bool is64_ = false;
    int iconGroups_ = -1;
};

// The icon groups of a PE module read as TIconLibrary::Read32 reads them (a 32-bit module through
// the resource module, a 64-bit one through the loader stand-in), one at a time. Count is 0 for
// any other file: it is read as a whole instead.
class TModuleGroups {
public:
    explicit TModuleGroups(std::shared_ptr<TModulePieces> pieces);
    ~TModuleGroups();
    TModuleGroups(const TModuleGroups&) = delete;
    TModuleGroups& operator=(const TModuleGroups&) = delete;

    int Count() const { return int(groups_.size()); }
    QString Name(int index) const;
    // Group index's icon with the images its directory lists (none when the group is damaged),
    // their bytes shared from the mapping and not looked at: they are checked, and the damaged
    // ones left out, when the icon's images are first asked for (TIconImage::TCheckOnUse). Safe
    // on any thread at the same time as other groups.
    std::unique_ptr<TIcon> Item(int index) const;
    TModulePieces& Pieces() const { return *pieces_; }
    // Drops the mapping's pages that the first kept groups' directories and images do not lie
    // on from the process (the headers, the resource directory, groups a Stop left out): the
    // system reads them again from the file if anything looks at them.
    void KeepOnlyGroups(int kept);
    // Drops the pages the directories of groups first to end - 1 lie on from the process once
    // their items are read (Item looks at nothing else): the system reads a page again from the
    // file (its cache) when something looks at it. So a read of the whole module keeps resident
    // only what is being read and what is shown, not every page it passed. Safe on any thread
    // at the same time as Item.
    void DropGroupPages(int first, int end) const;

private:
    // each for the image resources of a group's directory (read), in its order.
    void ForEachImage(const QByteArray& directory, const std::function<void(const TResourceDetails&)>& each) const;

    std::shared_ptr<TModulePieces> pieces_;
    std::unique_ptr<TResourceModule> module_;
    std::unique_ptr<TResourceModule::TLookupIndex> lookup_;
    std::vector<const TResourceDetails*> groups_;
};

// A module's groups as the library window opens them, the directory decoded on the calling thread
// (its heap opened for the directory's objects first). Raises like TModulePieces.
// prepared is given the pieces once the headers and directory are read, before the decode.
// open: the path's open taken from a TReadOnce (TReadOnce::ShareOpen), used instead of opening it.
std::unique_ptr<TModuleGroups> ReadModuleGroups(const QString& path,
                                                const std::function<void(const TModulePieces&)>& prepared = {},
                                                std::optional<TFileMappingStream::TReadOnce::TOpen> open = {});

// A file named on the command line, read as ReadModuleGroups does on a thread of its own while the
// main window is built, when it is a PE module; one at a time. The file is opened there once.
void StartModuleReadAhead(const QString& path);
// That open of path (TReadOnce::ShareOpen), for the open that reads the file to take instead of
// opening it again; nothing when path is not being read ahead or could not be opened. Taken once.
std::optional<TFileMappingStream::TReadOnce::TOpen> TakeModuleReadAheadOpen(const QString& path);
// The icon groups the directory of path lists (TModulePieces::IconGroups), once the read ahead
// of path has read it; nothing when path is not being read ahead as a PE module.
std::optional<int> ModuleReadAheadIconGroups(const QString& path);
// What was read ahead of path, once its thread is done (null when nothing or another file was
// read ahead, or the read failed: the caller reads the file itself and meets its error). What
// was read of another file is dropped.
std::unique_ptr<TModuleGroups> TakeModuleReadAhead(const QString& path);
// Drops what nobody took, its thread ended first.
void EndModuleReadAhead();

} // namespace glint
