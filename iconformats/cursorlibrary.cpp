/*
 * Loads named cursors from 16-bit or 32-bit module bytes into a list and writes such a list back
 * as a 16-bit module. The loads from files, mapped pieces and bytes all end in Read, which probes
 * the bytes, picks the reader for the module's width and moves what it found into Cursors.
 */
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
    const TResourceModule::TLookupIndex lookup(module);
    for (const QString& name : module.NamesOfType(QStringLiteral("12"))) {
        auto cursor = std::make_unique<TAdvancedCursor>();
        try {
            cursor->LoadCursorFromModule(module, name);
        } catch (const Exception&) {
            // "Invalid resource size" and the like end this group only.
            continue;
        }
        // A group that loaded without giving an image is not listed.
        if (cursor->Images().Count() > 0) Names.AddIcon(name, std::move(cursor));
    }
    // True means the module was loaded, even if it held no readable cursor.
    return true;
}

bool T32BitReaderC::ReadNamesOnly() { return ReadGroupNames(QStringLiteral("12")); }

TCursorLibrary::~TCursorLibrary() {
    while (Cursors.Count() > 0) Cursors.Delete(Cursors.Count() - 1);
}

bool TCursorLibrary::Read(const QString& path, const QByteArray& bytes, bool append) {
    const TIconImage::TDeferUnpacking lazy;
    FileName = path;
    // Happens before the bytes are probed, so a replacing load of something that is not a module
    // leaves the list empty.
    if (!append) Cursors.Clear();
    const TShareLibraryBytes share(bytes, Cursors);
    IsModule = ProbeModuleBytes(bytes, Is32Bit);
    if (!IsModule) return false;
    std::unique_ptr<TICLReader> reader;
    if (Is32Bit) reader = std::make_unique<T32BitReaderC>(path, bytes);
    else reader = std::make_unique<T16BitReaderC>(path, bytes);
    // Returning here adds nothing; an appending load keeps the cursors it had. The loop below
    // takes index 0 each time, which keeps the reader's order.
    if (!reader->ReadIcons()) return false;
    while (reader->Names.Count() > 0) reader->Names.MoveIconTo(0, Cursors);
    return true;
}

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
    // The items share the mapping's bytes, which outlive the pieces.
    const std::shared_ptr<TModulePieces> borrowed(&pieces, [](TModulePieces*) {});
    // The borrowed pointer has a deleter that does nothing, so the caller still owns pieces. The
    // lambda reads from in, not from pieces, since it may be handed a different mapping when the
    // file is read again.
    return ReadAsItIsNow(borrowed, path, Cursors,
                         [&](const std::shared_ptr<TModulePieces>& in) { return Read(path, in->Bytes(), append); });
}

QByteArray TCursorLibrary::Bytes16(const QString& baseName) const { return T16BitWriterC(Cursors, baseName).Bytes(); }

bool TCursorLibrary::SaveToFile16(const QString& path, const T16BitWriter::TProgress& progress) {
    // completeBaseName drops only the last suffix, so "a.b.icl" gives the base name "a.b".
    return T16BitWriterC(Cursors, QFileInfo(path).completeBaseName()).Write(path, progress);
}

} // namespace glint
