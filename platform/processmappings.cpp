/*
 * Turns the lines of /proc/self/maps into records and answers questions about addresses from them.
 * TMappedFilePlaces takes its list of private mappings once, when constructed, so mappings made or
 * removed later are not reflected. Place finds the mapping by binary search, and NoPagesCopied
 * builds on it, reading a mapping's page table on first use and answering from that copy
 * afterwards.
 */
#include "platform/processmappings.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace glint {

namespace {

uintptr_t PageBytes()
{
    static const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    return page;
}

} // namespace

std::vector<TFileMapping> ProcessFileMappings()
{
    std::vector<TFileMapping> out;
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return out;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long long begin = 0, end = 0, offset = 0, inode = 0;
        unsigned major = 0, minor = 0;
        char perms[8] = {};
        // The seven fields stand before the path, which is not needed. Inode 0 marks memory with
        // no file behind it, such as heap and stack.
        if (std::sscanf(line, "%llx-%llx %7s %llx %x:%x %llu", &begin, &end, perms, &offset, &major, &minor, &inode) !=
                7 ||
            inode == 0)
            continue;
        TFileMapping m;
        m.begin = uintptr_t(begin);
        m.end = uintptr_t(end);
        m.offset = int64_t(offset);
        m.device = makedev(major, minor);
        m.inode = ino_t(inode);
        m.protection = (perms[0] == 'r' ? PROT_READ : 0) | (perms[1] == 'w' ? PROT_WRITE : 0) |
                       (perms[2] == 'x' ? PROT_EXEC : 0);
        m.isPrivate = perms[3] == 'p';
        out.push_back(m);
    }
    std::fclose(maps);
    return out;
}

TMappedFilePlaces::TMappedFilePlaces()
{
    for (const TFileMapping& m : ProcessFileMappings())
        if (m.isPrivate)
            mappings_.push_back(m);
    // Runs parallel to mappings_; an empty inner vector means the page table has not been read
    // yet.
    copied_.resize(mappings_.size());
}

std::optional<TMappedFilePlaces::TPlace> TMappedFilePlaces::Place(const void* data, int64_t count) const
{
    const auto at = reinterpret_cast<uintptr_t>(data);
    if (!data || count < 0)
        return std::nullopt;
    // The mapping the bytes begin in: the last that begins at or before them.
    const auto it = std::upper_bound(mappings_.begin(), mappings_.end(), at,
                                     [](uintptr_t a, const TFileMapping& m) { return a < m.begin; });
    if (it == mappings_.begin())
        return std::nullopt;
    const TFileMapping& m = *std::prev(it);
    // Bytes that run on into a neighbouring mapping are refused. With a mapping 0x7000-0x9000 at
    // file offset 0x1000, data at 0x7800 leaves 0x1800 bytes: a count of 0x100 gives offset
    // 0x1800, a count of 0x2000 gives nothing.
    if (at >= m.end || uint64_t(count) > m.end - at)
        return std::nullopt;
    return TPlace{m.device, m.inode, m.offset + int64_t(at - m.begin), int(std::prev(it) - mappings_.begin())};
}

bool TMappedFilePlaces::NoPagesCopied(const void* data, int64_t count)
{
    const std::optional<TPlace> place = Place(data, count);
    if (!place)
        return false;
    const TFileMapping& m = mappings_[size_t(place->mapping)];
    std::vector<bool>& copied = copied_[size_t(place->mapping)];
    const uintptr_t page = PageBytes();
    const size_t pages = (m.end - m.begin) / page;
    if (copied.empty()) {
        // The page table's entries: bit 63 present, 62 swapped, 61 a page of the file (or shared).
        QFile map(QStringLiteral("/proc/self/pagemap"));
        // The table holds 8 bytes per virtual page. A failure here leaves copied empty, so the
        // answer is a cautious false and the next question tries again.
        if (!map.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !map.seek(qint64(m.begin / page) * 8))
            return false;
        const QByteArray entries = map.read(qint64(pages) * 8);
        if (entries.size() != qsizetype(pages) * 8)
            return false;
        copied.resize(pages);
        for (size_t k = 0; k < pages; ++k) {
            uint64_t entry = 0;
            std::memcpy(&entry, entries.constData() + 8 * k, 8);
            const bool present = entry >> 63 & 1, swapped = entry >> 62 & 1, file = entry >> 61 & 1;
            // A page that is neither present nor swapped has no copy: touching it would bring in
            // the file's bytes.
            copied[k] = (present && !file) || swapped;
        }
    }
    const auto at = reinterpret_cast<uintptr_t>(data);
    // A count of 0 is treated as 1, so last never falls before first. With 4096-byte pages, 0x20
    // bytes starting 0xff0 into the mapping cover pages 0 and 1.
    const size_t first = (at - m.begin) / page, last = (at + uintptr_t(std::max<int64_t>(count, 1)) - 1 - m.begin) / page;
    for (size_t k = first; k <= last && k < pages; ++k)
        if (copied[k])
            return false;
    return true;
}

} // namespace glint
