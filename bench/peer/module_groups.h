#pragma once
// How the start-up benchmark's peers read a Windows module: its icon groups as icon files in
// memory, and each group's 48 pixel image through Qt's reader (both peers read it the same way).
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace glint::peer {

// The icon groups of a Windows module (32 or 64 bits), each made an icon file of its images in
// memory; empty for anything else. Groups and images are looked up by number.
inline std::vector<QByteArray> ModuleGroupIcons(const QByteArray& file)
{
    const auto u16 = [&](qint64 at) -> uint32_t {
        return at >= 0 && at + 2 <= file.size() ? uint32_t(uchar(file[at])) | uint32_t(uchar(file[at + 1])) << 8 : 0;
    };
    const auto u32 = [&](qint64 at) { return u16(at) | u16(at + 2) << 16; };
    const qint64 pe = u32(60);
    if (u16(0) != 0x5A4D || u32(pe) != 0x4550) return {};
    const qint64 optional = pe + 24;
    const qint64 directories = optional + (u16(optional) == 0x20B ? 112 : 96);
    const uint32_t resources = u32(directories + 2 * 8);
    // The file offset minus the address of the section holding the resources.
    std::optional<qint64> delta;
    for (uint32_t i = 0; i < u16(pe + 6); ++i) {
        const qint64 section = optional + u16(pe + 20) + 40 * qint64(i);
        const uint32_t va = u32(section + 12), size = std::max(u32(section + 8), u32(section + 16));
        if (resources >= va && resources < va + size) delta = qint64(u32(section + 20)) - va;
    }
    if (!delta) return {};
    const qint64 root = resources + *delta;
    // Type directory -> (number -> data) of the first language of each numbered entry.
    const auto leaves = [&](uint32_t type) {
        std::map<uint32_t, QByteArray> out;
        const auto entries = [&](qint64 dir, const auto& each) {
            const uint32_t n = u16(dir + 12) + u16(dir + 14);
            for (uint32_t i = 0; i < n && i < 65536; ++i) each(u32(dir + 16 + 8 * i), u32(dir + 20 + 8 * i));
        };
        entries(root, [&](uint32_t id, uint32_t at) {
            if (id != type || !(at & 0x80000000u)) return;
            entries(root + (at & 0x7FFFFFFF), [&](uint32_t number, uint32_t names) {
                if (!(names & 0x80000000u) || (number & 0x80000000u)) return;
                const qint64 languages = root + (names & 0x7FFFFFFF);
                const uint32_t leaf = u32(languages + 20);
                if (leaf & 0x80000000u) return;
                const qint64 data = root + leaf;
                out[number] = file.mid(qint64(u32(data)) + *delta, u32(data + 4));
            });
        });
        return out;
    };
    const std::map<uint32_t, QByteArray> images = leaves(3);
    std::vector<QByteArray> icons;
    for (const auto& [number, group] : leaves(14)) {
        const int count = group.size() >= 6 ? int(uchar(group[4]) | uchar(group[5]) << 8) : 0;
        QByteArray head = group.left(6), body;
        for (int k = 0; k < count && 6 + 14 * (k + 1) <= group.size(); ++k) {
            const QByteArray entry = group.mid(6 + 14 * k, 14);
            const auto found = images.find(uint32_t(uchar(entry[12]) | uchar(entry[13]) << 8));
            const QByteArray data = found == images.end() ? QByteArray() : found->second;
            const uint32_t offset = uint32_t(6 + 16 * count + body.size());
            head += entry.left(8);
            for (uint32_t v : {uint32_t(data.size()), offset})
                for (int b = 0; b < 4; ++b) head += char(v >> (8 * b));
            body += data;
        }
        icons.push_back(head + body);
    }
    return icons;
}

// The group's 48 pixel image (its first one of that width); null when it has none.
inline QImage Image48(const QByteArray& group)
{
    QBuffer buffer;
    buffer.setData(group);
    QImageReader reader(&buffer, "ico");
    for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i)
        if (uchar(group[6 + 16 * i]) == 48)
            return reader.read();
    return {};
}

} // namespace glint::peer
