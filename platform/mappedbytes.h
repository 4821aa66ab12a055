#pragma once
// A file's bytes mapped read-only into memory, as a QByteArray that parts can be shared from
// (SharedBytes) without copying: the system reads each page as it is first touched, from the
// page cache other programs share, and nothing is allocated at the file's size.
//
// A file that another program shortens under its mapping would end its reader with SIGBUS. A
// handler of ours catches that inside our mappings, lays zero pages over the lost range and marks
// the mapping cut short: the reader goes on and then asks MappedBytesLost and reports or reads
// again as the file is now. Faults anywhere else go to the handler that was there before.
//
// A mapping shows the file's pages as they are now: another file copied over it in place (the
// inode kept) would show through as if it were the one mapped. Each mapping keeps its file's
// stamp (device, inode, size, modify and change time) and an open of it. One rule: once the
// file's stamp differs in any field, a shorter size included, none of the mapping's bytes are
// the file's (a cut and a shorter rewrite look alike). A copy made from them counts only when
// the stamp was still the same after it was made: copy, then look.
//
// A mapping stays while any QByteArray shares its bytes, however long the items made from it
// live; ReleaseUnusedMappings unmaps those nothing shares any more.
#include <QByteArray>

#include <cstdint>
#include <utility>
#include <vector>

namespace glint {

// The first size bytes (1 or more) of the open regular file fd, mapped read-only; a null
// QByteArray when the system refuses the mapping (address space used up, too many mappings),
// errno telling why. fd may be closed afterwards. fileSize is the file's size as the caller saw
// it (-1: not asked): when the mapping's own look at the file finds another, the file changed in
// between and the mapping counts as changed from the start.
QByteArray MapFileBytes(int fd, int64_t size, int64_t fileSize = -1);

// The first size bytes of fd read into memory, for a reader whose mapping the system refused:
// null without the memory for them (errno ENOMEM; above the limit LimitMappedBytesForTests sets
// too, as the address space it stands for would refuse them), fewer when the file ends first.
QByteArray ReadFileBytes(int fd, int64_t size);

// Whether any of the size bytes at data lie in a mapping (of MapFileBytes) whose file changed
// since (its stamp asked, one fstat) or was found cut short under them, so that they read as
// zeros now. False for bytes outside our mappings.
bool MappedBytesLost(const void* data, int64_t size);

// The one question every road asks before it takes bytes of a mapping and after it copied them:
// whether the size bytes at data are still the file's that was mapped (its stamp unchanged, one
// fstat). True for bytes outside our mappings.
bool MappedBytesIntact(const void* data, int64_t size);

// One pass asking of many bytes whether they are still their file's (MappedBytesIntact with it):
// each mapped file is asked once, at the first bytes of it met, not once per image, so that a
// look at every image of a library of thousands of items from one module costs one fstat. A
// change after a file's question is met by the next pass.
class TMappedFileLooks {
public:
    TMappedFileLooks() = default;
    TMappedFileLooks(const TMappedFileLooks&) = delete;
    TMappedFileLooks& operator=(const TMappedFileLooks&) = delete;

private:
    friend bool MappedBytesIntact(const void* data, int64_t size, TMappedFileLooks& looks);
    // Each mapping asked in this pass: whether its file was asked (fstat answered) and changed.
    struct TAnswer {
        const void* slot = nullptr;
        bool asked = false, changed = false;
    };
    std::vector<TAnswer> answers_;
};
bool MappedBytesIntact(const void* data, int64_t size, TMappedFileLooks& looks);

// Whether data lies in a mapping whose file's stamp differs in any way from the one at the
// mapping (one fstat).
bool MappedFileChanged(const void* data);

// Whether a read of data's mapping met pages its file no longer has (it was cut short).
bool MappedBytesMetCut(const void* data);

// Looks at the files of the mappings held that something happened to since the last call (the
// system tells which; one fstat each), and at those it cannot watch (network file systems), and
// returns how many changes were found in mapped files so far: a caller that saw the same count
// before has no lost bytes to look for since. An idle pass costs what changed.
uint64_t CheckMappedFiles();

// After this process patched the open file fd in place (its size kept, the pages its mappings
// hold under the patch copied first): its mappings take the file's new modify and change times
// as theirs, so that our own write is not met as another program's.
void TakeOwnWrite(int fd);

// This process renames a file over path (a save): the file there loses its name, which gives it
// a new change time and no new byte. Made before the rename; Done after it lets the mappings of
// that file take the new change time as theirs, so that our own save is not met as another
// program's change. Without Done (the rename failed) nothing changes.
class TOwnReplace {
public:
    explicit TOwnReplace(const char* path);
    void Done();

private:
    bool known_ = false;
    uint64_t device_ = 0, inode_ = 0;
    int64_t size_ = 0, time_ = 0;
};

// The pages of a mapping of MapFileBytes that the bytes from data to to lie on (rounded out to
// whole pages, within the mapping data lies in) leave the process: the bytes stay where they are,
// and the system maps a page again from the file (its cache) when it is next looked at. Nothing
// for bytes outside our mappings, nor for a mapping that a write of ours gave copies of its own
// (MappedPagesCopied): those copies are the only place their old bytes are left.
void GiveBackMappedRange(const void* data, const void* to);
// The same for the pages of each span (bytes, count), spans of one mapping a few pages apart
// given back as one range.
void GiveBackMappedPages(std::vector<std::pair<const char*, int64_t>> spans);
// A pass over many items' bytes (a check of every image) hands each item's bytes here: their
// pages leave the process a batch at a time, so that the pass does not leave every page of a
// large mapped file resident.
class TLookedAtBytes {
public:
    TLookedAtBytes() = default;
    ~TLookedAtBytes() { Flush(); }
    TLookedAtBytes(const TLookedAtBytes&) = delete;
    TLookedAtBytes& operator=(const TLookedAtBytes&) = delete;
    void Add(const QByteArray& data);
    void Flush();

private:
    static constexpr size_t kBatch = 256;
    std::vector<std::pair<const char*, int64_t>> spans_;
};
// Pages of the mapping that data lies in were made its own copies (a patch of the file by this
// process): none of its pages is given back from then on.
void MappedPagesCopied(const void* data);

// Whether data lies inside a mapping of MapFileBytes.
bool InMappedBytes(const void* data);

// Unmaps the mappings whose bytes no QByteArray shares any more. Cheap when there are none.
void ReleaseUnusedMappings();

// How many mappings are held (shared or not yet released): for tests.
int HeldMappings();
// How many files CheckMappedFiles looked at so far: for tests.
uint64_t FilesLookedAtByPasses();
// How often mapped files were asked for their stamp (one fstat each) so far: for tests.
uint64_t MappedFileQuestions();
// Makes MapFileBytes refuse mappings above most bytes as the system refuses them when the address
// space is used up (ENOMEM), and ReadFileBytes reads above them; 0 lifts the limit. For tests: the sanitizers need all the address
// space, so that a real limit (ulimit -v) cannot be set under them.
void LimitMappedBytesForTests(int64_t most);

} // namespace glint
