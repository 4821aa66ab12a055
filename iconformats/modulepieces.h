#pragma once
// A module file read in pieces, so that opening a large library holds only what its items keep:
// the file's bytes stand in one block of the file's size, of which only the parts a reader looks
// at are read (in 64 KB steps); the rest stays zero and takes no memory. The file is read, never
// mapped: another program shortening it meanwhile leaves zeros, not a crash, and Shortened tells.
// Every reader of module files reads them through it (the library opens, adds and scans): a PE
// module's headers, directory and groups, a 16-bit module's headers, table and groups as its
// reader asks for them, and the raw scan streams through the file (ReadAt) holding none of it.
// TModuleGroups reads a PE module's (32- or 64-bit) icon groups one at a time over such a block,
// each group's images read from the file only when the group is, from any thread.
#include "foundation/filemappingstream.h"
#include "iconformats/pemodule.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace glint {

class TIcon;
class TResourceDetails;

class TModulePieces {
public:
    // The file's headers and, for a PE module (32- or 64-bit), its resource directory are read
    // now; a file of another kind is read whole when Whole asks. A file that cannot be opened or
    // is too large raises EFOpenError naming it. Bytes a TReadOnce of the path on this thread
    // holds already are taken instead of reading the file again.
    // While a TReadOnce of the path that holds only the file's head lives on this thread, its
    // open and head are taken (TReadOnce::ShareOpen): the file is not opened or its head read again.
    explicit TModulePieces(const QString& path);
    // The same over an open taken from a TReadOnce, on any thread.
    TModulePieces(const QString& path, TFileMappingStream::TReadOnce::TOpen open);
    // The same over bytes held (each piece copied when needed): for fuzzing and tests.
    explicit TModulePieces(const QByteArray& bytes);
    ~TModulePieces();
    TModulePieces(const TModulePieces&) = delete;
    TModulePieces& operator=(const TModulePieces&) = delete;

    // The block: the file's size, its bytes where read, zeros elsewhere. Bytes shared from it
    // keep it alive after this object is gone.
    const QByteArray& Bytes() const { return bytes_; }
    // Whether parts of the file are left unread until needed: a PE module whose resource
    // directory was read.
    bool InPieces() const { return inPieces_; }
    // When InPieces: whether the module is PE32+.
    bool Is64() const { return is64_; }
    // When InPieces: the icon groups its directory lists (-1 without a resource directory).
    int IconGroups() const { return iconGroups_; }
    // Reads the bytes at offset that are not read yet; safe on any thread at the same time.
    void Need(int64_t offset, int64_t count);
    // Need for bytes that lie inside the block (a part shared from it); others are left alone.
    void NeedPart(const QByteArray& part);
    // Reads all of the file; the whole block.
    const QByteArray& Whole();
    // Reads count bytes at offset into buffer (fewer past the end) straight from the file, not
    // into the block: for a reader that looks at bytes once and keeps none (the raw scan). A file
    // cut short meanwhile gives zeros and sets Shortened.
    int64_t ReadAt(int64_t offset, char* buffer, int64_t count);
    // The bytes read from the file so far, into the block and by ReadAt (the head a TReadOnce
    // read counted among them): what the readers asked for.
    int64_t ReadBytes() const { return readBytes_.load(std::memory_order_relaxed); }
    // The bytes of the block read so far: all it holds in memory.
    int64_t HeldBytes() const { return std::min(heldSteps_.load(std::memory_order_relaxed) * kStepBytes, int64_t(bytes_.size())); }
    static constexpr int64_t kStepBytes = 64 * 1024;
    // Whether a read found the file shorter than it was at the open (cut short meanwhile): the
    // block then holds zeros where the bytes were.
    bool Shortened() const { return shortened_.load(std::memory_order_acquire); }
    // Why the block cannot be trusted: the module's cut when Shortened, else the damage of its
    // headers and resources (ModuleResourceDamage); empty for a whole module.
    QString Damage() const;

    // While one lives, threads of its own read the parts of the file that hold the icon groups
    // and images (of a module InPieces), in file order, each part once, until stop is set or all
    // are read: what the groups' readers will need, read while the window decodes the directory.
    // Destroyed, it ends its threads after the part each is reading.
    class TReadAhead {
    public:
        TReadAhead(TModulePieces& pieces, int threads, const std::atomic<bool>& stop);
        ~TReadAhead();
        // Waits until every part is read or stop is set.
        void Wait();
        TReadAhead(const TReadAhead&) = delete;
        TReadAhead& operator=(const TReadAhead&) = delete;

    private:
        TModulePieces& pieces_;
        const std::atomic<bool>& stop_;
        std::atomic<bool> ending_{false};
        std::atomic<size_t> next_{0};
        std::vector<std::thread> threads_;
    };

private:
    // head: the file's first bytes as read already.
    void Prepare(const QByteArray& head = {});
    // Reads the step once, whichever thread asks first; the others wait for it.
    void ReadStep(int64_t step);

    QString path_;
    QByteArray source_; // bytes standing for the file
    int fd_ = -1;
    std::atomic<bool> shortened_{false};
    std::atomic<int64_t> heldSteps_{0};
    std::atomic<int64_t> readBytes_{0};
    QByteArray bytes_;
    char* base_ = nullptr;
    bool inPieces_ = false;
    bool is64_ = false;
    int iconGroups_ = -1;
    // Per 64 KB step: 0 unread, 1 being read, 3 being read and waited for, 2 read.
    std::unique_ptr<std::atomic<int>[]> steps_;
    int64_t stepCount_ = 0;
    // The steps holding icon groups' and images' bytes, ascending.
    std::vector<int64_t> iconSteps_;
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
    // Group index's icon with the images it could read (none when the group is damaged); the
    // images' bytes are read from the file now. Safe on any thread at the same time as other
    // groups.
    std::unique_ptr<TIcon> Item(int index) const;
    TModulePieces& Pieces() const { return *pieces_; }
    // Gives the pages of the block that the first kept groups' directories and images do not lie
    // on back to the system (GiveBackPages): what was read ahead for groups a Stop left out, the
    // headers and resource directory. Nothing may read those bytes afterwards. Ends ReadAhead
    // first.
    void KeepOnlyGroups(int kept);
    // Reads the steps of the icons' bytes ahead on threads of its own, in file order, while the
    // groups are read, until KeepOnlyGroups or this object's end.
    void ReadAhead(int threads);

private:
    // each for the image resources of a group's directory (read), in its order.
    void ForEachImage(const QByteArray& directory, const std::function<void(const TResourceDetails&)>& each) const;

    std::shared_ptr<TModulePieces> pieces_;
    std::unique_ptr<TResourceModule> module_;
    std::unique_ptr<TResourceModule::TLookupIndex> lookup_;
    std::vector<const TResourceDetails*> groups_;
    // The reading ahead ends as its object goes, never through its stop flag.
    const std::atomic<bool> noStop_{false};
    // Last: ended first.
    std::unique_ptr<TModulePieces::TReadAhead> reading_;
};

// A module's groups as the library window opens them, the directory decoded on the calling thread
// (its heap opened for the directory's objects first) while up to 4 more threads (a core left for
// this one) read the icons' bytes ahead until stop is set; then the groups returned go on reading
// them so (TModuleGroups::ReadAhead). Raises like TModulePieces.
// prepared is given the pieces once the headers and directory are read, before the decode.
// open: the path's open taken from a TReadOnce (TReadOnce::ShareOpen), used instead of opening it.
std::unique_ptr<TModuleGroups> ReadModuleGroups(const QString& path, const std::atomic<bool>& stop,
                                                const std::function<void(const TModulePieces&)>& prepared = {},
                                                std::optional<TFileMappingStream::TReadOnce::TOpen> open = {});

// A file named on the command line, read as ReadModuleGroups does on a thread of its own while the
// main window is built, when it is a PE module; one at a time.
void StartModuleReadAhead(const QString& path);
// The icon groups the directory of path lists (TModulePieces::IconGroups), once the read ahead
// of path has read it; nothing when path is not being read ahead as a PE module.
std::optional<int> ModuleReadAheadIconGroups(const QString& path);
// What was read ahead of path, once its thread is done (null when nothing or another file was
// read ahead, or the read failed: the caller reads the file itself and meets its error). What
// was read of another file is dropped.
std::unique_ptr<TModuleGroups> TakeModuleReadAhead(const QString& path);
// Ends the reading of the icons' bytes ahead (Stop while an open waits for them).
void StopModuleReadAhead();
// Drops what nobody took, its thread ended first.
void EndModuleReadAhead();

} // namespace glint
