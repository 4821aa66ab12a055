#pragma once
// How the start-up benchmark's peers read a Windows module: its icon groups as icon files in
// memory, and each group's 48 pixel image through Qt's reader (both peers read it the same way).
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <initializer_list>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace glint::peer {

// Where each numbered resource of a type lies in a Windows module (32 or 64 bits): number ->
// (file offset, size), the first language of each; empty for anything else.
using TResourcePlaces = std::map<uint32_t, std::pair<qint64, uint32_t>>;
inline std::vector<TResourcePlaces> ModuleResources(const QByteArray& file, std::initializer_list<uint32_t> types)
{
    const auto u16 = [&](qint64 at) -> uint32_t {
        return at >= 0 && at + 2 <= file.size() ? uint32_t(uchar(file[at])) | uint32_t(uchar(file[at + 1])) << 8 : 0;
    };
    const auto u32 = [&](qint64 at) { return u16(at) | u16(at + 2) << 16; };
    std::vector<TResourcePlaces> out(types.size());
    const qint64 pe = u32(60);
    if (u16(0) != 0x5A4D || u32(pe) != 0x4550) return out;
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
    if (!delta) return out;
    const qint64 root = resources + *delta;
    const auto entries = [&](qint64 dir, const auto& each) {
        const uint32_t n = u16(dir + 12) + u16(dir + 14);
        for (uint32_t i = 0; i < n && i < 65536; ++i) each(u32(dir + 16 + 8 * i), u32(dir + 20 + 8 * i));
    };
    size_t t = 0;
    for (const uint32_t type : types) {
        TResourcePlaces& places = out[t++];
        entries(root, [&](uint32_t id, uint32_t at) {
            if (id != type || !(at & 0x80000000u)) return;
            entries(root + (at & 0x7FFFFFFF), [&](uint32_t number, uint32_t names) {
                if (!(names & 0x80000000u) || (number & 0x80000000u)) return;
                const qint64 languages = root + (names & 0x7FFFFFFF);
                const uint32_t leaf = u32(languages + 20);
                if (leaf & 0x80000000u) return;
                const qint64 data = root + leaf;
                places[number] = {qint64(u32(data)) + *delta, u32(data + 4)};
            });
        });
    }
    return out;
}

// The icon groups of a Windows module (32 or 64 bits), each made an icon file of its images in
// memory; empty for anything else. Groups and images are looked up by number.
inline std::vector<QByteArray> ModuleGroupIcons(const QByteArray& file)
{
    const std::vector<TResourcePlaces> found = ModuleResources(file, {3, 14});
    std::map<uint32_t, QByteArray> images;
    for (const auto& [number, place] : found[0])
        images[number] = file.mid(place.first, place.second);
    std::vector<QByteArray> icons;
    for (const auto& [number, place] : found[1]) {
        const QByteArray group = file.mid(place.first, place.second);
        const int count = group.size() >= 6 ? int(uchar(group[4]) | uchar(group[5]) << 8) : 0;
        QByteArray head = group.left(6), body;
        for (int k = 0; k < count && 6 + 14 * (k + 1) <= group.size(); ++k) {
            const QByteArray entry = group.mid(6 + 14 * k, 14);
            const auto image = images.find(uint32_t(uchar(entry[12]) | uchar(entry[13]) << 8));
            const QByteArray data = image == images.end() ? QByteArray() : image->second;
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

// Each icon group's 48 pixel image (its first one of that width) alone as an icon file, read
// straight from the module's bytes: only the group directories and those images are touched,
// as a viewer showing one size reads a mapped file. Empty for a group without one.
inline std::vector<QByteArray> ModuleGroupIcons48(const QByteArray& file)
{
    const std::vector<TResourcePlaces> found = ModuleResources(file, {3, 14});
    const auto inFile = [&](const std::pair<qint64, uint32_t>& place) {
        return place.first >= 0 && place.first + qint64(place.second) <= file.size();
    };
    std::vector<QByteArray> icons;
    icons.reserve(found[1].size());
    for (const auto& [number, place] : found[1]) {
        QByteArray icon;
        const uchar* group = reinterpret_cast<const uchar*>(file.constData()) + place.first;
        const int count = inFile(place) && place.second >= 6 ? int(group[4] | group[5] << 8) : 0;
        for (int k = 0; k < count && 6 + 14 * uint32_t(k + 1) <= place.second; ++k) {
            const uchar* entry = group + 6 + 14 * k;
            if (entry[0] != 48) continue;
            const auto image = found[0].find(uint32_t(entry[12] | entry[13] << 8));
            if (image == found[0].end() || !inFile(image->second)) break;
            const uint32_t size = image->second.second;
            icon.reserve(22 + qsizetype(size));
            icon.append("\0\0\1\0\1\0", 6);
            icon.append(reinterpret_cast<const char*>(entry), 8);
            for (uint32_t v : {size, 22u})
                for (int b = 0; b < 4; ++b) icon += char(v >> (8 * b));
            icon.append(file.constData() + image->second.first, qsizetype(size));
            break;
        }
        icons.push_back(std::move(icon));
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
