/*
 * Supplies the file and assignment defaults of graphics and keeps the process-wide list of picture
 * formats. File access is routed through the stream methods, and a format's factory creates the
 * graphic for an extension. Extensions are compared without a leading dot and regardless of case,
 * so ".BMP" and "bmp" name one entry.
 */
#include "platform/TGraphic.h"
#include "platform/Streams.h"

namespace glint {

void TGraphic::LoadFromFile(const QString& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const QString& fileName) {
    // The picture is encoded in memory first, so an exception from SaveToStream leaves an existing
    // file untouched.
    TMemoryStream buffer;
    SaveToStream(buffer);
    buffer.SaveToFile(fileName);
}

void TGraphic::Assign(const TGraphic& source) { RefuseAssign(source.ClassName()); }

void TGraphic::RefuseAssign(const QString& sourceClass) const {
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(sourceClass, ClassName()));
}

namespace {
std::vector<TPictureFormat>& Registry() {
    static std::vector<TPictureFormat> formats;
    return formats;
}

QString Normalised(const QString& extension) {
    return extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
}
} // namespace

void TPicture::RegisterFileFormat(const QString& extension, const QString& description,
                                  TGraphicFactory factory) {
    // Removing the old entry first keeps one entry per extension; the latest registration wins.
    UnregisterFileFormat(extension);
    Registry().push_back({Normalised(extension), description, std::move(factory)});
}

void TPicture::UnregisterFileFormat(const QString& extension) {
    const QString ext = Normalised(extension);
    std::erase_if(Registry(), [&](const TPictureFormat& f) {
        return f.extension.compare(ext, Qt::CaseInsensitive) == 0;
    });
}

// The pointer leads into the registry's vector, so registering or unregistering a format can
// invalidate it.
const TPictureFormat* TPicture::FindFileFormat(const QString& extension) {
    const QString ext = Normalised(extension);
    for (const TPictureFormat& f : Registry())
        if (f.extension.compare(ext, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

std::vector<TPictureFormat> TPicture::FileFormats() { return Registry(); }

std::unique_ptr<TGraphic> TPicture::CreateGraphic(const QString& extension) {
    const TPictureFormat* f = FindFileFormat(extension);
    return f && f->factory ? f->factory() : nullptr;
}

} // namespace glint
