/*
 * Carries picture files over to the virtual stream operations, and finds picture classes through
 * one process-wide lookup that SetLookup fills. While its functions are unset, finding and
 * creating give nullptr and listing gives an empty vector.
 */
#include "platform/graphic.h"
#include "platform/streams.h"

namespace glint {

void TGraphic::LoadFromFile(const QString& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const QString& fileName) {
    TSaveFileStream file(fileName);
    SaveToStream(file);
    // Reached only when SaveToStream did not throw, so a picture that failed halfway is never
    // committed.
    file.Commit();
}

void TGraphic::Assign(const TGraphic& source) { RefuseAssign(source.ClassName()); }

void TGraphic::RefuseAssign(const QString& sourceClass) const {
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(sourceClass, ClassName()));
}

namespace {
TPicture::TLookup& Lookup() {
    static TPicture::TLookup lookup;
    return lookup;
}

QString Normalised(const QString& extension) {
    // Only one leading dot goes: ".ico" and "ico" both ask for "ico".
    return extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
}
} // namespace

void TPicture::SetLookup(TLookup lookup) { Lookup() = std::move(lookup); }

const TPictureFormat* TPicture::FindFileFormat(const QString& extension) {
    return Lookup().find ? Lookup().find(Normalised(extension)) : nullptr;
}

std::vector<TPictureFormat> TPicture::FileFormats() {
    return Lookup().all ? Lookup().all() : std::vector<TPictureFormat>{};
}

std::unique_ptr<TGraphic> TPicture::CreateGraphic(const QString& extension) {
    const TPictureFormat* f = FindFileFormat(extension);
    return f && f->factory ? f->factory() : nullptr;
}

} // namespace glint
