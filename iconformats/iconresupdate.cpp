#include "iconformats/iconresupdate.h"
#include "iconformats/filekinds.h"
#include "iconformats/peimage.h"
#include "iconformats/iconimage.h"
#include "iconformats/pemodule.h"
#include "iconformats/resourcegraphics.h"
#include "platform/endian.h"
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace glint {

namespace {

const QString SNotLibrary = QStringLiteral("Not icon library file");
const QString SIconAmounts = QStringLiteral("Icon amounts in source file and library are different");
const QString SImageAmounts = QStringLiteral("Icon %1: images amounts in file and library are different");
const QString SDataSizes = QStringLiteral("Icon %1, subicon %2: data sizes in source file and library are different");
const QString SInvalidIcon = QStringLiteral("Invalid icon in the source file");
const QString SFrames = QStringLiteral("Icon %1: frame quantity in source file and library are different");
const QString SProtector = QStringLiteral("Exe-protector is possible used by file creator");
const QString SNotFound = QStringLiteral("Icon %1, subicon %2: the old image data were not found in the file");
const QString SSigned = QStringLiteral("The file is signed: saving icons into it would break its signature");
const QString SRenamed = QStringLiteral("Icon %1 was renamed from \"%2\" to \"%3\": icon names cannot be changed in this module");
const QString SShared = QStringLiteral("Icon %1, subicon %2 would change too: the file shares its image data with an edited icon");
const QString SNameTaken = QStringLiteral("Icon %1: the name \"%2\" is taken by another icon of the module");
const QString SNotKept = QStringLiteral("Icon %1: the rebuilt module would not hold it as the library does");
const QString SWide = QStringLiteral("A 64-bit module can take only images of unchanged size");
const QString SWideBytes = QStringLiteral("A 64-bit module can take only images whose stored data keep their byte count: "
                                          "icon %1, subicon %2 keeps its size, but its %3 now take %4 bytes instead of %5");
const QString SWideRebuild = QStringLiteral("The resources of a 64-bit module cannot be rebuilt");

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(path));
    return file.readAll();
}

// The PE headers of the bytes, when they are a PE image.
bool PeHeaders(const QByteArray& bytes, TPEHeaders& headers) {
    try {
        headers = ReadPEHeaders(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        return true;
    } catch (const EPEException&) {
        return false;
    }
}

bool IsSigned(const QByteArray& bytes) {
    TPEHeaders h;
    return PeHeaders(bytes, h) && (h.Directory(4).first != 0 || h.Directory(4).second != 0);
}

// The bytes a module stores for the image: a PNG-packed image's PNG, not its unpacked pixels.
QByteArray Stored(const TIconImage& image) {
    TIconDirEntry entry;
    return image.FileData(entry);
}

// Per icon, per image: what the library's images are stored as (packing an edited image once).
using TStoredImages = std::vector<std::vector<QByteArray>>;

TStoredImages StoredImages(const TIconLibrary& library) {
    TStoredImages stored(size_t(library.GetCount()));
    for (int i = 0; i < library.GetCount(); ++i)
        for (int j = 0; j < library.GetIcon(i)->Images().Count(); ++j)
            stored[size_t(i)].push_back(Stored(*library.GetIcon(i)->Images()[j]));
    return stored;
}

// Whether the module bytes read back as the library: each icon under its name with its images
// as stored (matched by name, as a rebuild may reorder the groups). -1 when they do, else the
// first icon that does not, with in image the first image that differs (-1 when none is found).
int FirstIconNotKept(const QString& path, const QByteArray& bytes, const TIconLibrary& library,
                     const TStoredImages& stored, int& image) {
    TIconLibrary back;
    back.LoadFromBytes(path, bytes);
    std::vector<bool> taken(size_t(back.GetCount()), false);
    for (int i = 0; i < library.GetCount(); ++i) {
        image = -1;
        bool found = false;
        for (int k = 0; k < back.GetCount() && !found; ++k) {
            if (taken[size_t(k)] || back.Icons.Name(k) != library.Icons.Name(i) || !back.GetIcon(k)) continue;
            const TIconImageList& images = back.GetIcon(k)->Images();
            if (images.Count() != int(stored[size_t(i)].size())) continue;
            int differs = -1;
            for (int j = 0; j < images.Count() && differs < 0; ++j)
                if (Stored(*images[j]) != stored[size_t(i)][size_t(j)]) differs = j;
            if (differs < 0) {
                taken[size_t(k)] = true;
                found = true;
            } else if (image < 0) {
                image = differs;
            }
        }
        if (!found) return i;
    }
    return -1;
}

// Why a 64-bit module, whose resources are not rebuilt, cannot take the library: the first
// image whose stored data changed byte count, in the user's terms.
QString WideRefusal(const QString& path, const QByteArray& file, const TIconLibrary& library) {
    TIconLibrary source;
    source.LoadFromBytes(path, file);
    if (source.GetCount() != library.GetCount()) return SWideRebuild;
    for (int i = 0; i < library.GetCount(); ++i) {
        const TIconImageList& ours = library.GetIcon(i)->Images();
        const TIconImageList& theirs = source.GetIcon(i)->Images();
        if (ours.Count() != theirs.Count()) return SWideRebuild;
        for (int j = 0; j < ours.Count(); ++j) {
            const QByteArray now = Stored(*ours[j]);
            const QByteArray before = Stored(*theirs[j]);
            if (now.size() == before.size()) continue;
            if (ours[j]->GetWidth() != theirs[j]->GetWidth() || ours[j]->GetHeight() != theirs[j]->GetHeight())
                return SWide;
            const bool png = now.startsWith("\x89PNG");
            return SWideBytes.arg(i).arg(j)
                .arg(png ? QStringLiteral("compressed PNG data") : QStringLiteral("data"))
                .arg(now.size())
                .arg(before.size());
        }
    }
    return SWideRebuild;
}

// For each image of the module's icon, the library image that stands for it: the first one left
// that stores the same bytes (untouched), else of its size and depth, else of its size (a depth
// changed), else the first one left (a new size). Empty when the counts differ.
std::vector<int> ModuleOrder(const TIconImageList& module, const TIconImageList& ours) {
    if (module.Count() != ours.Count()) return {};
    std::vector<QByteArray> theirBytes, ourBytes;
    for (int k = 0; k < module.Count(); ++k) {
        theirBytes.push_back(Stored(*module[k]));
        ourBytes.push_back(Stored(*ours[k]));
    }
    std::vector<int> order(size_t(module.Count()), -1);
    std::vector<bool> taken(size_t(ours.Count()), false);
    enum { sameBytes, sizeAndDepth, size, any };
    for (const int match : {sameBytes, sizeAndDepth, size, any})
        for (int k = 0; k < module.Count(); ++k) {
            const TIconImage& theirs = *module[k];
            for (int j = 0; j < ours.Count() && order[size_t(k)] < 0; ++j) {
                if (taken[size_t(j)]) continue;
                const bool sides = ours[j]->GetWidth() == theirs.GetWidth() && ours[j]->GetHeight() == theirs.GetHeight();
                if ((match == sameBytes && ourBytes[size_t(j)] == theirBytes[size_t(k)]) ||
                    (match == sizeAndDepth && sides && ours[j]->GetBitsPerPixel() == theirs.GetBitsPerPixel()) ||
                    (match == size && sides) || match == any) {
                    order[size_t(k)] = j;
                    taken[size_t(j)] = true;
                }
            }
        }
    return order;
}

// The library with the images of each icon in the module's order, where they were only put in
// another (an editor sorts an icon's images when it saves it): the module keeps its own order, and
// every image is compared with the one it replaces. Null when every icon stands in that order.
std::unique_ptr<TIconLibrary> InModuleOrder(const QString& path, const QByteArray& file, const TIconLibrary& library) {
    TIconLibrary source;
    source.LoadFromBytes(path, file);
    if (source.GetCount() != library.GetCount()) return nullptr;
    std::vector<std::vector<int>> orders;
    bool reordered = false;
    for (int i = 0; i < library.GetCount(); ++i) {
        if (!library.GetIcon(i) || !source.GetIcon(i)) return nullptr;
        orders.push_back(ModuleOrder(source.GetIcon(i)->Images(), library.GetIcon(i)->Images()));
        for (size_t k = 0; k < orders.back().size(); ++k) reordered |= orders.back()[k] != int(k);
    }
    if (!reordered) return nullptr;
    auto out = std::make_unique<TIconLibrary>();
    for (int i = 0; i < library.GetCount(); ++i) {
        auto icon = std::make_unique<TIcon>();
        const TIconImageList& ours = library.GetIcon(i)->Images();
        if (orders[size_t(i)].empty())
            icon->Assign(library.GetIcon(i));
        else
            for (const int j : orders[size_t(i)]) icon->Images().Add(ours[j]->CreateCopy());
        out->Icons.InsertIcon(i, library.Icons.Name(i), std::move(icon));
    }
    return out;
}

} // namespace

int64_t FindNextOccurrence(const QByteArray& pattern, const QByteArray& buffer, int64_t start) {
    if (pattern.isEmpty() || start < 0) return -1;
    const qsizetype at = buffer.indexOf(pattern, qsizetype(start));
    return at < 0 ? -1 : int64_t(at);
}

int64_t FindFirstOccurrence(const QByteArray& pattern, const QByteArray& buffer, int& count) {
    count = 0;
    const int64_t first = FindNextOccurrence(pattern, buffer, 0);
    for (int64_t at = first; at >= 0; at = FindNextOccurrence(pattern, buffer, at + 1)) ++count;
    return first;
}

QString PatchIconData(const QString& path, const TIconLibrary& library) {
    const QByteArray file = ReadAll(path);
    // Any change would break the signature.
    if (IsSigned(file)) return SSigned;
    TIconLibrary source;
    source.LoadFromBytes(path, file);
    if (source.GetCount() != library.GetCount()) return SIconAmounts;
    // Bytes are compared as the file stores them: a PNG-packed image as its PNG.
    const TStoredImages stored = StoredImages(library);
    TStoredImages old(size_t(library.GetCount()));
    for (int i = 0; i < library.GetCount(); ++i) {
        const TIconImageList& theirs = source.GetIcon(i)->Images();
        if (int(stored[size_t(i)].size()) != theirs.Count()) return SImageAmounts.arg(i);
        for (int j = 0; j < theirs.Count(); ++j) {
            old[size_t(i)].push_back(Stored(*theirs[j]));
            if (stored[size_t(i)][size_t(j)].size() != old[size_t(i)][size_t(j)].size())
                return SDataSizes.arg(i).arg(j);
        }
    }
    // Patching writes image bytes only: a new name needs the resources rebuilt.
    for (int i = 0; i < library.GetCount(); ++i)
        if (library.Icons.Name(i) != source.Icons.Name(i))
            return SRenamed.arg(i).arg(source.Icons.Name(i), library.Icons.Name(i));
    // The patches by place, each new image's bytes where its old ones stand; the file is written
    // with them as it is read, never copied whole.
    std::map<int64_t, QByteArray> patches;
    // The file with the patches so far and one more, for telling apart occurrences of one image.
    const auto patched = [&](int64_t at, const QByteArray& image) {
        QByteArray trial = file;
        for (const auto& [place, bytes] : patches) trial.replace(qsizetype(place), bytes.size(), bytes);
        trial.replace(qsizetype(at), image.size(), image);
        return trial;
    };
    for (int i = 0; i < library.GetCount(); ++i)
        for (size_t j = 0; j < stored[size_t(i)].size(); ++j) {
            const QByteArray& image = stored[size_t(i)][j];
            const QByteArray& before = old[size_t(i)][j];
            if (image == before) continue;
            int count = 0;
            int64_t at = FindFirstOccurrence(before, file, count);
            if (at < 0) return SNotFound.arg(i).arg(j);
            if (count > 1) {
                // The occurrence that reads back as the new image, tried in memory.
                for (; at >= 0; at = FindNextOccurrence(before, file, at + 1)) {
                    TIconLibrary check;
                    check.LoadFromBytes(path, patched(at, image));
                    if (check.GetCount() == library.GetCount() &&
                        check.GetIcon(i)->Images().Count() == int(stored[size_t(i)].size()) &&
                        Stored(*check.GetIcon(i)->Images()[int(j)]) == image)
                        break;
                }
                if (at < 0) return SNotFound.arg(i).arg(j);
            }
            // Two images of one place: the later one stands, as it would written over the other;
            // places that only overlap would mix them.
            const auto next = patches.lower_bound(at);
            if ((next != patches.end() && next->first != at && next->first < at + image.size()) ||
                (next != patches.begin() && std::prev(next)->first + std::prev(next)->second.size() > at))
                return SShared.arg(i).arg(j);
            patches[at] = image;
        }
    if (patches.empty()) return {};
    // A PE image keeps a valid checksum when it had one: its field is written last.
    TPEHeaders headers;
    int64_t checksumAt = -1;
    if (PeHeaders(file, headers)) {
        const size_t at = headers.optOffset + 64;
        if (at + 4 <= size_t(file.size()) && GetU32LE(reinterpret_cast<const uint8_t*>(file.constData()) + at) != 0)
            checksumAt = int64_t(at);
    }
    TSaveFileStream out(path);
    TImageWriter writer(out);
    int64_t from = 0;
    const auto copyTo = [&](int64_t to) {
        if (checksumAt >= from && checksumAt < to) {
            writer.Write(file.constData() + from, checksumAt - from);
            writer.Zeros(4);
            from = checksumAt + 4;
        }
        writer.Write(file.constData() + from, to - from);
        from = to;
    };
    for (const auto& [place, bytes] : patches) {
        copyTo(place);
        writer.Write(bytes);
        from = place + bytes.size();
    }
    copyTo(file.size());
    if (checksumAt >= 0) {
        QByteArray sum(4, '\0');
        PutU32LE(reinterpret_cast<uint8_t*>(sum.data()), writer.Checksum());
        writer.At(checksumAt, sum);
    }
    // Image data that several icons share in the file would change for all of them: the file
    // written is read back before it replaces the old one.
    int image = -1;
    const int icon = FirstIconNotKept(path, out.Written(), library, stored, image);
    if (icon >= 0) return SShared.arg(icon).arg(std::max(image, 0));
    out.Commit();
    return {};
}

QString RebuildIconResources(const QString& sourcePath, const QString& destination, const TIconLibrary& library) {
    const QByteArray file = ReadAll(sourcePath);
    TPEHeaders headers;
    if (PeHeaders(file, headers) && headers.is64) return WideRefusal(sourcePath, file, library);
    if (IsSigned(file)) return SSigned;
    TPEResourceModule module;
    module.LoadFromBytes(file);
    std::vector<TIconGroupResourceDetails*> groups;
    for (int i = 0; i < module.GetResourceCount(); ++i)
        if (auto* g = dynamic_cast<TIconGroupResourceDetails*>(module.GetResourceDetails(i))) {
            if (g->GetImageCount() == 0) return SInvalidIcon;
            groups.push_back(g);
        }
    if (int(groups.size()) != library.GetCount()) return SIconAmounts;
    // Every group's members are found before any image resource is added.
    std::vector<std::vector<TIconCursorResourceDetails*>> members;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i]->GetImageCount() != library.GetIcon(int(i))->Images().Count()) return SFrames.arg(i);
        std::vector<TIconCursorResourceDetails*> images;
        for (int j = 0; j < groups[i]->GetImageCount(); ++j) {
            TIconCursorResourceDetails* image = groups[i]->GetImage(j);
            if (!image) throw Exception(QStringLiteral("Icon %1, subicon %2: the image resource is missing").arg(i).arg(j));
            images.push_back(image);
        }
        members.push_back(images);
    }
    // Two groups of one name and language would leave one of them in the module.
    for (size_t i = 0; i < groups.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (groups[k]->ResourceLanguage == groups[i]->ResourceLanguage &&
                library.Icons.Name(int(k)).compare(library.Icons.Name(int(i)), Qt::CaseInsensitive) == 0)
                return SNameTaken.arg(i).arg(library.Icons.Name(int(i)));
    // Only what changed is written: an image whose bytes are the module's keeps its resource and
    // directory entry, an edited one takes its resource's place and number, and a group with
    // neither a change nor a new name keeps its directory as it is.
    const TStoredImages stored = StoredImages(library);
    std::map<const TResourceDetails*, QByteArray> before;
    for (const auto& images : members)
        for (const TIconCursorResourceDetails* member : images) before.emplace(member, member->Data().Bytes());
    // An image resource an unchanged entry names stays as it is for that entry.
    std::set<const TResourceDetails*> kept;
    for (size_t i = 0; i < groups.size(); ++i)
        for (size_t j = 0; j < members[i].size(); ++j)
            if (stored[i][j] == before[members[i][j]]) kept.insert(members[i][j]);
    // New numbers, for edited images whose resource is shared with other bytes, start above every
    // icon resource of the module, so none repeats.
    int next = 0;
    for (int i = 0; i < module.GetResourceCount(); ++i) {
        const TResourceDetails* d = module.GetResourceDetails(i);
        if (d->ResourceType() == QLatin1String("3")) next = std::max(next, d->ResourceName().toInt());
    }
    // An image resource several groups share keeps one number while they store the same bytes
    // in it; a group whose image differs gets a resource of its own, which later groups storing
    // the same bytes share.
    std::map<const TIconCursorResourceDetails*, std::vector<std::pair<int, QByteArray>>> written;
    for (size_t i = 0; i < groups.size(); ++i) {
        const TIcon& icon = *library.GetIcon(int(i));
        if (groups[i]->ResourceName() != library.Icons.Name(int(i))) groups[i]->SetResourceName(library.Icons.Name(int(i)));
        QByteArray dir = groups[i]->Data().Bytes();
        bool changed = false;
        for (size_t j = 0; j < members[i].size(); ++j) {
            TIconCursorResourceDetails* member = members[i][j];
            if (stored[i][j] == before[member]) continue;
            changed = true;
            TIconDirEntry e;
            const QByteArray data = icon.Images()[int(j)]->FileData(e);
            std::vector<std::pair<int, QByteArray>>& versions = written[member];
            const auto same = std::find_if(versions.begin(), versions.end(), [&](const auto& v) { return v.second == data; });
            int number = groups[i]->GetImageId(int(j));
            if (same != versions.end()) {
                number = same->first;
            } else {
                if (!versions.empty() || kept.count(member)) {
                    number = ++next;
                    if (next > 0xFFFF) throw Exception(QStringLiteral("Too many images for one module"));
                    auto* copy = static_cast<TIconCursorResourceDetails*>(TResourceDetails::CreateNew(
                        ResourceDetailsClassOf<TIconResourceDetails>(), &module, member->ResourceLanguage,
                        QString::number(number)));
                    if (!copy) throw Exception(QStringLiteral("Too many images for one module"));
                    copy->CodePage = member->CodePage;
                    copy->MemoryFlags = member->MemoryFlags;
                    member = copy;
                }
                versions.emplace_back(number, data);
                TMemoryStream bytes(data);
                member->ChangeData(bytes);
            }
            uint8_t* entry = reinterpret_cast<uint8_t*>(dir.data()) + 6 + 14 * j;
            e.Encode(entry);
            PutU16LE(entry + 12, uint16_t(number));
        }
        if (!changed) continue;
        TMemoryStream d(dir);
        groups[i]->ChangeData(d);
    }
    // Written as it is made, then read back before it replaces the old file.
    TSaveFileStream out(destination);
    try {
        module.WriteTo(out);
    } catch (const EPEException& e) {
        return e.Message();
    }
    int image = -1;
    const int lost = FirstIconNotKept(destination, out.Written(), library, stored, image);
    if (lost >= 0) return SNotKept.arg(lost);
    out.Commit();
    return {};
}

QString UpdateIconLibraryFile(const QString& path, const TIconLibrary& library) {
    TFileKind kind;
    int sub = 0;
    DetectFileKind(path, kind, sub);
    if (kind != fkModule) return SNotLibrary;
    try {
        const std::unique_ptr<TIconLibrary> ordered = InModuleOrder(path, ReadAll(path), library);
        const TIconLibrary& writing = ordered ? *ordered : library;
        QString message = PatchIconData(path, writing);
        if (!message.isEmpty() && message != SSigned && sub == 2) {
            const QString rebuilt = RebuildIconResources(path, path, writing);
            // Say why the in-place method failed as well as why the rebuild did, once each.
            if (rebuilt.isEmpty()) message.clear();
            else if (rebuilt != message) message += "\n" + rebuilt;
        }
        return message;
    } catch (const std::exception& e) {
        return SProtector + " (" + QString::fromUtf8(e.what()) + ")";
    }
}

} // namespace glint
