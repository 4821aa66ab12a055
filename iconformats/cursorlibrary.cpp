#include "iconformats/cursorlibrary.h"
#include "iconformats/modulepieces.h"
#include "foundation/filemappingstream.h"
#include "iconformats/peloader.h"
#include "platform/streams.h"

#include <QFileInfo>

namespace glint {

bool T32BitReaderC::ReadIcons() {
    Names.Clear();
    TLoadedResourceModule module;
    if (!module.LoadFromBytes(bytes_)) return false;
    // Bytes read in pieces: the cursors' groups and images are read before they are looked at.
    for (int i = 0; i < module.GetResourceCount(); ++i) {
        const TResourceDetails& item = *module.GetResourceDetails(i);
        if (item.ResourceType() == QLatin1String("12") || item.ResourceType() == QLatin1String("1")) {
            const QByteArray& data = item.Data().Bytes();
            TResourceDetails::TShareData::Need(reinterpret_cast<const uint8_t*>(data.constData()), data.size());
        }
    }
    const TResourceModule::TLookupIndex lookup(module);
    for (const QString& name : module.NamesOfType(QStringLiteral("12"))) {
        auto cursor = std::make_unique<TAdvancedCursor>();
        try {
            cursor->LoadCursorFromModule(module, name);
        } catch (const Exception&) {
            // "Invalid resource size" and the like end this group only.
            continue;
        }
        if (cursor->Images().Count() > 0) Names.AddIcon(name, std::move(cursor));
    }
    return true;
}

bool T32BitReaderC::ReadNamesOnly() { return ReadGroupNames(QStringLiteral("12")); }

TCursorLibrary::~TCursorLibrary() {
    while (Cursors.Count() > 0) Cursors.Delete(Cursors.Count() - 1);
}

bool TCursorLibrary::Read(const QString& path, const QByteArray& bytes, bool append,
                          TResourceDetails::TShareData::TNeed need) {
    const TIconImage::TDeferUnpacking lazy;
    FileName = path;
    if (!append) Cursors.Clear();
    const TShareLibraryBytes share(bytes, Cursors, std::move(need));
    IsModule = ProbeModuleBytes(bytes, Is32Bit);
    if (!IsModule) return false;
    std::unique_ptr<TICLReader> reader;
    if (Is32Bit) {
        reader = std::make_unique<T32BitReaderC>(path, bytes);
    } else {
        auto read16 = std::make_unique<T16BitReaderC>(path, bytes);
        if (need) read16->SetNeed([need](size_t offset, size_t count) { need(int64_t(offset), int64_t(count)); });
        reader = std::move(read16);
    }
    if (!reader->ReadIcons()) return false;
    while (reader->Names.Count() > 0) reader->Names.MoveIconTo(0, Cursors);
    return true;
}

namespace {

QByteArray ReadCursorFile(const QString& path) {
    const TFileMappingStream file(path);
    if (!file.Opened()) TFileMappingStream::RaiseOpenError(path);
    return file.Bytes();
}

} // namespace

bool TCursorLibrary::LoadFromBytes(const QString& path, const QByteArray& bytes) { return Read(path, bytes, false); }
bool TCursorLibrary::AppendFromBytes(const QString& path, const QByteArray& bytes) { return Read(path, bytes, true); }
bool TCursorLibrary::LoadFromFile(const QString& path) {
    TModulePieces pieces(path);
    return ReadPieces(path, pieces, false);
}

bool TCursorLibrary::AppendFromFile(const QString& path) {
    TModulePieces pieces(path);
    return ReadPieces(path, pieces, true);
}

bool TCursorLibrary::ReadPieces(const QString& path, TModulePieces& pieces, bool append) {
    bool is32 = false;
    if (!ProbeModulePieces(pieces, is32) && !pieces.Shortened()) return Read(path, pieces.Bytes(), append);
    // A 16-bit module is read as its reader asks, as a PE module in pieces is.
    if (!pieces.InPieces() && is32) {
        const QByteArray& whole = pieces.Whole();
        return Read(path, pieces.Shortened() ? ReadCursorFile(path) : whole, append);
    }
    const int before = Cursors.Count();
    const bool read = Read(path, pieces.Bytes(), append, [&pieces](int64_t offset, int64_t count) { pieces.Need(offset, count); });
    if (!pieces.Shortened()) return read;
    // Cut short meanwhile: read as it is now.
    while (Cursors.Count() > before) Cursors.Delete(Cursors.Count() - 1);
    return Read(path, ReadCursorFile(path), append);
}

QByteArray TCursorLibrary::Bytes16(const QString& baseName) const { return T16BitWriterC(Cursors, baseName).Bytes(); }

bool TCursorLibrary::SaveToFile16(const QString& path, const T16BitWriter::TProgress& progress) {
    return T16BitWriterC(Cursors, QFileInfo(path).completeBaseName()).Write(path, progress);
}

} // namespace glint
