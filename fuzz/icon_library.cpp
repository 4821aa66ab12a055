// Opening any bytes as an icon library: module probing, the 32- and 16-bit readers, the loader
// stand-in and the raw scan, as the library windows do for a file, whole and in pieces as the
// scans and adds read it (a cursor library's too, and the names alone); and the window's open of a
// 32- or 64-bit module, its icons' bytes read ahead while its directory is decoded and its groups
// read from pieces of the bytes on two threads, then what a Stop after half of them gives back.
// The opens leave PNG images undecoded: each image's depth is asked, as the grid does.
#include "iconformats/cursorlibrary.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/modulepieces.h"
#include "iconformats/iconimage.h"
#include "platform/orderedwork.h"

#include <atomic>
#include <memory>
#include <vector>

using namespace glint;

namespace {

// PNG data whose depth its header does not tell is decoded when the depth is asked.
void AskDepths(const TIcon& item) {
    for (const auto& image : item.Images())
        image->GetBitsPerPixel();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TIconLibrary library;
    library.LoadFromBytes(QStringLiteral("/fuzz/library.dll"), bytes);
    for (int i = 0; i < library.GetCount(); ++i)
        AskDepths(*library.GetIcon(i));
    library.AppendFromBytes(QStringLiteral("/fuzz/library.dll"), bytes);
    TIconLibrary names;
    names.LoadNamesOnlyFromBytes(QStringLiteral("/fuzz/library.dll"), bytes);
    // The scans' and adds' read, group by group from pieces of the file.
    TIconLibrary inPieces;
    inPieces.LoadFromPieces(QStringLiteral("/fuzz/library.dll"), std::make_shared<TModulePieces>(bytes));
    inPieces.AppendFromPieces(QStringLiteral("/fuzz/library.dll"), std::make_shared<TModulePieces>(bytes));
    {
        TModulePieces namesPieces(bytes);
        TIconLibrary namesInPieces;
        namesInPieces.LoadNamesOnlyFromPieces(QStringLiteral("/fuzz/library.dll"), namesPieces);
    }
    for (int i = 0; i < inPieces.GetCount(); ++i)
        AskDepths(*inPieces.GetIcon(i));
    {
        TCursorLibrary cursors;
        TModulePieces pieces(bytes);
        cursors.LoadFromPieces(QStringLiteral("/fuzz/library.dll"), pieces);
    }
    auto pieces = std::make_shared<TModulePieces>(bytes);
    auto read = std::make_unique<TModuleGroups>(pieces);
    const TModuleGroups& groups = *read;
    std::vector<std::unique_ptr<TIcon>> items;
    {
        TOrderedWork<std::unique_ptr<TIcon>> ahead(groups.Count(), [&](int i) { return groups.Item(i); }, 2);
        for (int i = 0; i < groups.Count(); ++i) {
            items.push_back(ahead.Take(i));
            AskDepths(*items.back());
        }
    }
    const int kept = groups.Count() / 2;
    read->KeepOnlyGroups(kept);
    read.reset();
    items.resize(size_t(kept));
    for (const auto& item : items)
        AskDepths(*item);
    return 0;
}
