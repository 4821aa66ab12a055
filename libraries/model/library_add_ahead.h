#pragma once
// The part of a library add that only reads the file, done ahead on another thread while a scan
// adds the files before it: the file's kind, its bytes, an icon file's images and, for the add
// that drops duplicates, the icon's key. The add itself (the library, messages, progress) stays
// on the scan's thread and takes the read through TUsePreparedAdd.
#include "foundation/filemappingstream.h"
#include "iconformats/filekinds.h"
#include "platform/streams.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <memory>

namespace glint {

class TIcon;
class TIconLibrary;

// How the add that takes the read reads an icon file.
struct TPrepareRules {
    // The scans' adds: the file's bytes read whole once, PNG images left packed.
    bool Scan = true;
    // The duplicate-excluding add: what checking unpacked is kept, and the key is made.
    bool Keyed = false;
    // Read as a cursor library reads it (cursor files keep their hot spots).
    bool CursorLibrary = false;
    bool operator==(const TPrepareRules&) const = default;
};

struct TPreparedAdd {
    TPreparedAdd();
    ~TPreparedAdd();
    TPreparedAdd(TPreparedAdd&&) noexcept;
    TPreparedAdd& operator=(TPreparedAdd&&) noexcept;

    QString File;
    TPrepareRules Rules;
    TFileKind Kind = fkUnknown;
    int SubKind = 0;
    TMemoryStream Whole;
    // Raised where the add detects the file's kind.
    std::exception_ptr DetectFailure;
    // An icon file read as an icon (null for other kinds), or what reading it raised.
    std::unique_ptr<TIcon> Icon;
    std::exception_ptr ReadFailure;
    // The duplicate key of Icon, when asked for.
    bool Keyed = false;
    uint32_t Key = 0;
    // A module read as an icon library's add reads it (null when not asked for or another kind):
    // loaded as the duplicate-excluding add loads it (Rules.Keyed), else appended to an empty
    // library; what reading it raised is ReadFailure.
    std::unique_ptr<TIconLibrary> Library;
    bool LibraryRead = false;
    // The open the file was read from here, for the add to go on reading from (null when it did
    // not open).
    std::shared_ptr<TFileMappingStream::TReadOnce::TOpen> Opened;
};

// The workers reading ahead for adds: adding each file on the calling thread takes about as long
// as reading it, so more readers win little, and each keeps memory of its own.
constexpr int kAddReadAheadThreads = 4;
// The duplicate-excluding add reads ahead on fewer: each reader also draws every image for the
// key, and its arena's high-water mark is added to the scan's peak; two keep the peak at what one
// thread takes with most of the time won.
constexpr int kKeyedAddReadAheadThreads = 2;
// Steps read ahead per reader by a scan that keeps every file it reads: what is read ahead is
// memory the library takes anyway, and with few steps ahead each reader soon waits for the
// scan's thread, the scan's thread for a reader, each wait a sleep and a wake.
constexpr int kKeptAddStepsAhead = 16;

// Reads as the add of the rules would; safe on any thread. With modules, a module file is read
// as an icon library's add takes it, so that its read, however large the file, is not the
// scan's thread's.
TPreparedAdd PrepareAdd(const QString& file, const TPrepareRules& rules, bool modules = false);

// While one lives on this thread, the top-level add of prepared.File takes the prepared read
// instead of reading the file again (once).
class TUsePreparedAdd {
public:
    explicit TUsePreparedAdd(TPreparedAdd& prepared);
    ~TUsePreparedAdd();
    TUsePreparedAdd(const TUsePreparedAdd&) = delete;
    TUsePreparedAdd& operator=(const TUsePreparedAdd&) = delete;

    // The read of file waiting for this thread's add, or null; taken once.
    static TPreparedAdd* Take(const QString& file);

private:
    TPreparedAdd* previous_;
};

} // namespace glint
