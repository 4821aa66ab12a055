#pragma once
// Minimal Windows modules with icon groups, built byte by byte for the detection and walk tests.
#include <QByteArray>
#include <cstdint>
#include <vector>

namespace glint::test {

inline void Put16(QByteArray& b, int off, uint16_t v) {
    if (b.size() < off + 2)
        b.resize(off + 2, '\0');
    b[off] = char(v & 0xFF);
    b[off + 1] = char(v >> 8);
}
inline void Put32(QByteArray& b, int off, uint32_t v) {
    Put16(b, off, uint16_t(v & 0xFFFF));
    Put16(b, off + 2, uint16_t(v >> 16));
}

// The old header with its pointer at 60 to the new one at 64.
inline QByteArray MzStub() {
    QByteArray b(64, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 60, 64);
    return b;
}

// A 16-bit module whose resource table holds an icon type record (0x8003) with iconCount names
// and, when groupCount >= 0, an icon-group record (0x800E) with groupCount names.
inline QByteArray MakeNeModule(int iconCount, int groupCount) {
    QByteArray b = MzStub();
    const int ne = 64;
    b.resize(ne + 64, '\0');
    b[ne] = 'N';
    b[ne + 1] = 'E';
    const int rsrc = 64; // relative to the NE header
    Put16(b, ne + 36, rsrc);
    int pos = ne + rsrc;
    Put16(b, pos, 4); // alignment shift
    pos += 2;
    auto typeRecord = [&](uint16_t type, int count) {
        Put16(b, pos, type);
        Put16(b, pos + 2, uint16_t(count));
        Put32(b, pos + 4, 0);
        pos += 8;
        for (int i = 0; i < count; ++i) {
            Put16(b, pos, uint16_t(8 + i));      // data offset (shifted)
            Put16(b, pos + 2, 1);                // length
            Put16(b, pos + 4, 0x1C30);           // flags
            Put16(b, pos + 6, uint16_t(0x8001 + i));
            Put32(b, pos + 8, 0);
            pos += 12;
        }
    };
    typeRecord(0x8003, iconCount);
    if (groupCount >= 0)
        typeRecord(0x800E, groupCount);
    Put16(b, pos, 0);
    pos += 2;
    Put16(b, ne + 38, uint16_t(pos - ne)); // resident names follow
    b.resize(pos + 16, '\0');
    return b;
}

// A PE32 or PE32+ module with one resource section: icons (type 3) and, per entry of
// languagesPerGroup, one icon group (type 14) with that many languages.
inline QByteArray MakePeModule(bool pe64, const std::vector<int>& languagesPerGroup) {
    QByteArray b = MzStub();
    const int pe = 64;
    b.resize(pe + 24, '\0');
    b[pe] = 'P';
    b[pe + 1] = 'E';
    Put16(b, pe + 4, pe64 ? 0x8664 : 0x14C);
    Put16(b, pe + 6, 1); // one section
    const int optSize = pe64 ? 240 : 224;
    Put16(b, pe + 20, uint16_t(optSize));
    const int opt = pe + 24;
    b.resize(opt + optSize, '\0');
    Put16(b, opt, pe64 ? 0x20B : 0x10B);
    const int dirs = pe64 ? 112 : 96;
    Put32(b, opt + dirs - 4, 16);
    const uint32_t rva = 0x2000;
    Put32(b, opt + dirs + 16, rva);
    const int sec = opt + optSize;
    b.resize(sec + 40, '\0');
    b.replace(sec, 5, ".rsrc");
    const int table = 0x200;
    Put32(b, sec + 12, rva);
    Put32(b, sec + 20, table);
    b.resize(table, '\0');

    // Directories are laid out one after another; offsets are relative to the table.
    QByteArray r;
    auto dir = [&](int at, int ids) {
        Put16(r, at + 12, 0);
        Put16(r, at + 14, uint16_t(ids));
        return at + 16;
    };
    const int groups = int(languagesPerGroup.size());
    int next = 0;
    int rootEntries = dir(next, 2);
    next = rootEntries + 2 * 8;
    const int iconDir = next;
    next = dir(iconDir, 0);
    const int groupDir = next;
    next = dir(groupDir, groups) + groups * 8;
    Put32(r, rootEntries, 3);
    Put32(r, rootEntries + 4, 0x80000000u | uint32_t(iconDir));
    Put32(r, rootEntries + 8, 14);
    Put32(r, rootEntries + 12, 0x80000000u | uint32_t(groupDir));
    const int dataEntry = 0x800; // leaves point at a dummy data entry
    for (int g = 0; g < groups; ++g) {
        const int langDir = next;
        const int langs = languagesPerGroup[size_t(g)];
        next = dir(langDir, langs) + langs * 8;
        for (int l = 0; l < langs; ++l) {
            Put32(r, langDir + 16 + l * 8, uint32_t(0x409 + l));
            Put32(r, langDir + 16 + l * 8 + 4, uint32_t(dataEntry));
        }
        Put32(r, groupDir + 16 + g * 8, uint32_t(g + 1));
        Put32(r, groupDir + 16 + g * 8 + 4, 0x80000000u | uint32_t(langDir));
    }
    r.resize(dataEntry + 16, '\0');
    Put32(b, sec + 8, uint32_t(r.size()));  // virtual size
    Put32(b, sec + 16, uint32_t(r.size())); // size of raw data
    b.append(r);
    return b;
}

} // namespace glint::test

namespace glint::test {

// A 16-bit icon library: icon images (type 3) and groups (type 14) with real data, laid out at
// the alignment shift, then the names table. Group g lists the images given for it; an image
// number absent from the icon table makes a dangling reference.
struct NeLibrarySpec {
    std::vector<QByteArray> images;             // icon image data, numbered 1, 2, ...
    std::vector<std::vector<int>> groups;       // per group: image numbers
    std::vector<QByteArray> names;              // the names table after the type list
    int shift = 4;
};

inline QByteArray MakeNeLibrary(const NeLibrarySpec& s) {
    QByteArray b = MzStub();
    Put32(b, 60, 0x80);
    b.resize(0x80, '\0');
    const int ne = 0x80;
    b.resize(ne + 64, '\0');
    b[ne] = 'N';
    b[ne + 1] = 'E';
    const int rsrc = 64;
    Put16(b, ne + 36, rsrc);
    // The resource table: shift, two type records, the end, the names.
    QByteArray t;
    Put16(t, 0, uint16_t(s.shift));
    int pos = 2;
    const int iconRecord = pos;
    Put16(t, pos, 0x8003);
    Put16(t, pos + 2, uint16_t(s.images.size()));
    pos += 8 + 12 * int(s.images.size());
    const int groupRecord = pos;
    Put16(t, pos, 0x800E);
    Put16(t, pos + 2, uint16_t(s.groups.size()));
    pos += 8 + 12 * int(s.groups.size());
    Put16(t, pos, 0);
    pos += 2;
    t.resize(pos, '\0');
    for (const QByteArray& n : s.names) {
        t += char(n.size());
        t += n;
    }
    t += '\0';
    b += t;
    Put16(b, ne + 38, uint16_t(b.size() - ne)); // resident names: a module name, then the end
    b += "\x03ICL";
    b += QByteArray(3, '\0');
    const int unit = 1 << s.shift;
    auto place = [&](const QByteArray& data, int entry) {
        b.resize((b.size() + unit - 1) / unit * unit, '\0');
        Put16(b, ne + rsrc + entry, uint16_t(b.size() / unit));
        Put16(b, ne + rsrc + entry + 2, uint16_t((data.size() + unit - 1) / unit));
        Put16(b, ne + rsrc + entry + 4, 0x1C30);
        b += data;
    };
    for (size_t i = 0; i < s.images.size(); ++i) {
        const int entry = iconRecord + 8 + 12 * int(i);
        place(s.images[i], entry);
        Put16(b, ne + rsrc + entry + 6, uint16_t(0x8000 | (i + 1)));
    }
    for (size_t g = 0; g < s.groups.size(); ++g) {
        QByteArray dir;
        Put16(dir, 0, 0);
        Put16(dir, 2, 1);
        Put16(dir, 4, uint16_t(s.groups[g].size()));
        for (size_t k = 0; k < s.groups[g].size(); ++k) {
            const int number = s.groups[g][k];
            const int at = 6 + 14 * int(k);
            dir.resize(at + 14, '\0');
            if (number >= 1 && number <= int(s.images.size())) {
                const QByteArray& img = s.images[size_t(number - 1)];
                const auto* h = reinterpret_cast<const uint8_t*>(img.constData());
                const int w = int(h[4] | (h[5] << 8)), bits = h[14];
                dir[at] = char(w >= 256 ? 0 : w);
                dir[at + 1] = char(w >= 256 ? 0 : w);
                dir[at + 2] = char(bits < 8 ? 1 << bits : 0);
                Put16(dir, at + 4, 1);
                Put16(dir, at + 6, uint16_t(bits));
                Put32(dir, at + 8, uint32_t(img.size()));
            }
            Put16(dir, at + 12, uint16_t(number));
        }
        const int entry = groupRecord + 8 + 12 * int(g);
        place(dir, entry);
        Put16(b, ne + rsrc + entry + 6, uint16_t(0x8000 | (g + 1)));
    }
    b.resize((b.size() + unit - 1) / unit * unit, '\0');
    return b;
}

} // namespace glint::test
