#pragma once
// The file mappings of this process as the system lists them (/proc/self/maps): which mappings a
// write to a file would show through, and where a mapped byte lies in its file, so that two views
// of one file's bytes (an item read when the file was opened, and the file as mapped again) are
// known to be the same bytes without reading either.
#include <cstdint>
#include <optional>
#include <vector>
#include <sys/types.h>

namespace glint {

struct TFileMapping {
    uintptr_t begin = 0, end = 0;  // addresses
    int64_t offset = 0;            // the file offset of begin
    dev_t device = 0;
    ino_t inode = 0;
    int protection = 0;            // PROT_READ, PROT_WRITE, PROT_EXEC
    bool isPrivate = false;        // copy on write, not shared with the file
};

// Every mapping of a file (anonymous memory left out), in address order; empty when the system
// does not tell.
std::vector<TFileMapping> ProcessFileMappings();

// The private file mappings as they are at its making, looked up by address.
class TMappedFilePlaces {
public:
    TMappedFilePlaces();

    struct TPlace {
        dev_t device;
        ino_t inode;
        int64_t offset;  // in the file
        int mapping;     // which mapping: the same number for bytes of one mapping
    };
    // Where the count bytes at data lie, when they lie in one private mapping of a file.
    std::optional<TPlace> Place(const void* data, int64_t count) const;
    // Whether no page under the count bytes at data is a copy of the process's own (a private
    // mapping's page written to, as a patch of its file copies them first): of a private file
    // mapping, only such pages may hold other bytes than the file. Each mapping's page table is
    // read once, on the first question about it.
    bool NoPagesCopied(const void* data, int64_t count);

private:
    std::vector<TFileMapping> mappings_;
    // Per mapping asked about: for each of its pages whether it is a copy of the process's own.
    std::vector<std::vector<bool>> copied_;
};

} // namespace glint
