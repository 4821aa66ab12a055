#include "iconformats/iconresupdate.h"
#include "iconformats/agrfile.h"
#include "iconformats/peimage.h"
#include "iconformats/subIcon.h"
#include "iconformats/unitPEFile.h"
#include "iconformats/unitResourceGraphics.h"
#include "platform/Endian.h"
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <set>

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
const QString SWide = QStringLiteral("A 64-bit module can take only images of unchanged size");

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

// A patched PE image keeps a valid checksum when it had one.
void FixChecksum(QByteArray& bytes) {
    TPEHeaders h;
    if (!PeHeaders(bytes, h)) return;
    const size_t at = h.optOffset + 64;
    if (at + 4 > size_t(bytes.size()) || GetU32LE(reinterpret_cast<const uint8_t*>(bytes.constData()) + at) == 0)
        return;
    PutU32LE(reinterpret_cast<uint8_t*>(bytes.data()) + at, TPEModule::ImageChecksum(bytes, at));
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
    TIconLibrary source;
    source.LoadFromBytes(path, file);
    if (source.GetCount() != library.GetCount()) return SIconAmounts;
    for (int i = 0; i < library.GetCount(); ++i) {
        const TSubIconList& ours = library.GetIcon(i)->Images();
        const TSubIconList& theirs = source.GetIcon(i)->Images();
        if (ours.Count() != theirs.Count()) return SImageAmounts.arg(i);
        for (int j = 0; j < ours.Count(); ++j)
            if (ours[j]->Data().size() != theirs[j]->Data().size()) return SDataSizes.arg(i).arg(j);
    }
    if (IsSigned(file)) return SSigned;
    QByteArray working = file;
    bool changed = false;
    for (int i = 0; i < library.GetCount(); ++i)
        for (int j = 0; j < library.GetIcon(i)->Images().Count(); ++j) {
            const TSubIcon& image = *library.GetIcon(i)->Images()[j];
            const QByteArray& old = source.GetIcon(i)->Images()[j]->Data();
            if (image.Data() == old) continue;
            int count = 0;
            int64_t at = FindFirstOccurrence(old, file, count);
            // Bytes the file does not hold as read (a packed image): patching cannot place them.
            if (at < 0) return SNotFound.arg(i).arg(j);
            if (count > 1) {
                // The occurrence that reads back as the new image, tried in memory.
                for (; at >= 0; at = FindNextOccurrence(old, file, at + 1)) {
                    QByteArray trial = working;
                    trial.replace(qsizetype(at), image.Data().size(), image.Data());
                    TIconLibrary check;
                    check.LoadFromBytes(path, trial);
                    if (check.GetCount() == library.GetCount() &&
                        check.GetIcon(i)->Images().Count() == library.GetIcon(i)->Images().Count() &&
                        SameSubIcons(*check.GetIcon(i)->Images()[j], image))
                        break;
                }
                if (at < 0) return SNotFound.arg(i).arg(j);
            }
            working.replace(qsizetype(at), image.Data().size(), image.Data());
            changed = true;
        }
    if (changed) {
        FixChecksum(working);
        SaveBytesToFile(path, working);
    }
    return {};
}

QString RebuildIconResources(const QString& sourcePath, const QString& destination, const TIconLibrary& library) {
    const QByteArray file = ReadAll(sourcePath);
    TPEHeaders headers;
    if (PeHeaders(file, headers) && headers.is64) return SWide;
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
    // Every group's members are found before any of them is renamed.
    std::vector<std::vector<TIconCursorResourceDetails*>> members;
    std::set<const TResourceDetails*> used;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i]->GetImageCount() != library.GetIcon(int(i))->Images().Count()) return SFrames.arg(i);
        std::vector<TIconCursorResourceDetails*> images;
        for (int j = 0; j < groups[i]->GetImageCount(); ++j) {
            TIconCursorResourceDetails* image = groups[i]->GetImage(j);
            if (!image) throw Exception(QStringLiteral("Icon %1, subicon %2: the image resource is missing").arg(i).arg(j));
            images.push_back(image);
            used.insert(image);
        }
        members.push_back(images);
    }
    // New numbers start above every icon resource outside the groups, so none repeats.
    int next = 0;
    for (int i = 0; i < module.GetResourceCount(); ++i) {
        const TResourceDetails* d = module.GetResourceDetails(i);
        if (d->ResourceType() == QLatin1String("3") && !used.count(d)) {
            bool ok = false;
            const int n = d->ResourceName().toInt(&ok);
            if (ok) next = std::max(next, n);
        }
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        const TAdvancedIcon& icon = *library.GetIcon(int(i));
        groups[i]->SetResourceName(library.Icons.Name(int(i)));
        QByteArray dir = groups[i]->Data().Bytes();
        for (size_t j = 0; j < members[i].size(); ++j) {
            const TSubIcon& image = *icon.Images()[int(j)];
            ++next;
            if (next > 0xFFFF) throw Exception(QStringLiteral("Too many images for one module"));
            members[i][j]->SetResourceName(QString::number(next));
            TIconDirEntry e;
            TMemoryStream data(image.FileData(e));
            members[i][j]->ChangeData(data);
            uint8_t* entry = reinterpret_cast<uint8_t*>(dir.data()) + 6 + 14 * j;
            e.Encode(entry);
            PutU16LE(entry + 12, uint16_t(next));
        }
        TMemoryStream d(dir);
        groups[i]->ChangeData(d);
    }
    try {
        SaveBytesToFile(destination, module.Encode());
    } catch (const EPEException& e) {
        return e.Message();
    }
    return {};
}

QString UpdateIconLibraryFile(const QString& path, const TIconLibrary& library) {
    TFileKind kind;
    int sub = 0;
    DetectFileKind(path, kind, sub);
    if (kind != fkModule) return SNotLibrary;
    try {
        QString message = PatchIconData(path, library);
        if (!message.isEmpty() && message != SSigned && sub == 2) {
            const QString rebuilt = RebuildIconResources(path, path, library);
            // Say why the in-place method failed as well as why the rebuild did.
            message = rebuilt.isEmpty() ? QString() : message + "\n" + rebuilt;
        }
        return message;
    } catch (const std::exception& e) {
        return SProtector + " (" + QString::fromUtf8(e.what()) + ")";
    }
}

} // namespace glint
