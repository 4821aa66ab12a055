#pragma once
// A file's bytes mapped read-only into memory, as a QByteArray that parts can be shared from
// (SharedBytes) without copying: the system reads each page as it is first touched, from the
// page cache other programs share, and nothing is allocated at the file's size.
//
// A file that another program shortens under its mapping would end its reader with SIGBUS. A
// handler of ours catches that inside our mappings, lays zero pages over the lost range and marks
// the mapping cut short: the reader goes on and then asks MappedBytesLost (or checks the file's
// size) and reports or reads again as the file is now. Faults anywhere else go to the handler
// that was there before.
//
// A mapping shows the file's pages as they are now: another file copied over it in place (the
// inode kept) would show through as if it were the one mapped. Each mapping keeps its file's
// stamp (device, inode, size and modify time) and an open of it: bytes of a mapping
// whose file was written since at its size or larger are neither intact nor kept. A file
// replaced by a rename leaves the mapping on the file that was mapped, whose bytes stay intact.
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
// errno telling why. fd may be closed afterwards.
QByteArray MapFileBytes(int fd, int64_t size);

// The first size bytes of fd read into memory, for a reader whose mapping the system refused:
// null without the memory for them (errno ENOMEM; above the limit LimitMappedBytesForTests sets
// too, as the address space it stands for would refuse them), fewer when the file ends first.
QByteArray ReadFileBytes(int fd, int64_t size);

// Whether any of the size bytes at data lie in a mapping (of MapFileBytes) whose file was found
// cut short under them, so that they read as zeros now, or whose file was written since at its
// size or larger (its stamp asked). False for bytes outside our mappings.
bool MappedBytesLost(const void* data, int64_t size);

// Looks at each page of the size bytes at data, at the file's size and its stamp, and tells
// whether they are still the file's that was mapped: false when they lie in a mapping whose file
// is now cut short before their end or was written since at its size or larger. True for bytes
// outside our mappings.
bool MappedBytesIntact(const void* data, int64_t size);

// Whether data lies in a mapping whose file's stamp differs in any way from the one at the
// mapping: written, touched, cut short or grown (one fstat). For a window to learn that the file
// it was read from is no longer what it read, whether or not its items' bytes are still intact.
bool MappedFileChanged(const void* data);

// Whether data lies in a mapping whose file was written since it was mapped (not only cut short):
// its bytes may be another file's.
bool MappedFileReplaced(const void* data);

// Looks once at the file of every mapping held (one fstat each) and returns how many changes
// (cuts and writes) were found in mapped files so far: a caller that saw the same count before
// has no lost bytes to look for since.
uint64_t CheckMappedFiles();

// After this process patched the open file fd in place (its size kept, the pages its mappings
// hold under the patch copied first): its mappings take the file's new modify time as theirs, so
// that our own write is not met as another program's.
void TakeOwnWrite(int fd);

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
// Makes MapFileBytes refuse mappings above most bytes as the system refuses them when the address
// space is used up (ENOMEM), and ReadFileBytes reads above them; 0 lifts the limit. For tests: the sanitizers need all the address
// space, so that a real limit (ulimit -v) cannot be set under them.
void LimitMappedBytesForTests(int64_t most);

} // namespace glint
