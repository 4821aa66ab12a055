// File-type icons: the DefaultIcon of an extension's class, with a one-step backup "Undo_1".
#include "wincustom/model/customizeicons_model.h"

#include "foundation/filesystem.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"

#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>

namespace glint {

namespace {
// One backup value per class key, beside the default value of DefaultIcon. SetTypeIcon moves the
// current location here before overwriting it, GetDefaultTypeIcon reads it, and RestoreTypeIcon
// writes it back and then deletes it.
const QString kUndo = QStringLiteral("Undo_1");

QString Dotted(const QString& extension) {
    const QString e = extension.trimmed();
    return e.startsWith(QLatin1Char('.')) ? e : u'.' + e;
}
// Lower case, because the callers compare the result with literal lower-case names: " .EXE"
// becomes "exe".
QString Undotted(const QString& extension) {
    const QString e = extension.trimmed();
    return (e.startsWith(QLatin1Char('.')) ? e.mid(1) : e).toLower();
}
} // namespace

// Splits a registry location into file and index text without loading anything. "shell32.dll,-154"
// gives the index text "-154" and a file looked up in the system folder first, then the Windows
// folder; a name found in neither stays as written. The index remains text because a leading minus
// means a name to LoadIconFromLocation.
TTypeIconLocation ParseTypeIconLocation(const QString& location, const TWinServices& services) {
    TTypeIconLocation result;
    if (location.isEmpty()) return result;
    const QString text = ExpandShellVars(location, services.WindowsFolder());
    // A leading percent sign left after expansion, as in "%1", means that the file supplies its
    // own icon, so there is no path to resolve and File stays empty.
    if (text.startsWith(QLatin1Char('%'))) {
        result.IndexText = text.mid(1);
        result.OwnIcon = true;
        return result;
    }
    QString file = text;
    // The last comma is the separator, so a path that itself contains commas keeps them as long as
    // an index follows.
    const qsizetype comma = text.lastIndexOf(QLatin1Char(','));
    if (comma >= 0) {
        result.IndexText = text.mid(comma + 1).trimmed();
        file = text.left(comma);
    }
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!file.isEmpty() && !file.startsWith(QLatin1Char('/'))) {
        if (IconFileExists(services.SystemFolder() + file)) file = services.SystemFolder() + file;
        else if (IconFileExists(services.WindowsFolder() + file)) file = services.WindowsFolder() + file;
    }
    result.File = file;
    return result;
}

// Tries the file as an icon library, then as a single icon, then as an animated cursor, and
// gathers the result in one list so that the index rules below are the same for all three. Returns
// null for a missing file, an index that matches nothing, or an exception from a loader; the
// caller owns the returned icon.
std::unique_ptr<TIcon> LoadIconFromLocation(const QString& file, const QString& indexText) {
    if (!IconFileExists(file)) return nullptr;
    const QString index = indexText.isEmpty() ? QStringLiteral("0") : indexText;
    try {
        TIconList items;
        TIconLibrary library;
        if (library.LoadFromFile(file) && library.GetCount() > 0) {
            // Going from last to first while inserting at position 0 leaves the list in library
            // order, which a positional index depends on.
            for (int i = library.GetCount() - 1; i >= 0; --i) {
                const QString name = library.Icons.Name(i);
                items.InsertIcon(0, name, library.Icons.TakeIcon(i));
            }
        } else {
            auto icon = std::make_unique<TIcon>();
            if (icon->LoadFromFile(file) && icon->Images().Count() > 0) {
                items.InsertIcon(0, ExtractFileName(file), std::move(icon));
            } else {
                std::vector<std::unique_ptr<TIcon>> frames;
                TIcon loader;
                loader.LoadFromAniFile(file, 0, &frames);
                const QString stem = QFileInfo(file).completeBaseName();
                // Frames without images are skipped, but names keep the frame number: if the
                // second of three frames is empty, the list holds stem1 and stem3 at positions 0
                // and 1.
                for (size_t i = 0; i < frames.size(); ++i)
                    if (frames[i] && frames[i]->Images().Count() > 0)
                        items.InsertIcon(items.Count(), frames.size() > 1 ? stem + QString::number(i + 1) : stem,
                                         std::move(frames[i]));
            }
        }
        int position = -1;
        // "-101" looks for the icon named "101", while "2" takes the third icon in the list.
        if (index.startsWith(QLatin1Char('-'))) {
            position = items.IndexOfName(index.mid(1));
        } else {
            bool ok = false;
            position = index.toInt(&ok);
            // A failed toInt yields 0, which would silently select the first icon, so unreadable
            // text is turned into "not found".
            if (!ok) position = -1;
        }
        if (position < 0 || position >= items.Count()) return nullptr;
        return items.TakeIcon(position);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Flattens an icon image to ARGB. A 32-bit image is returned as rendered; for other depths the
// mask decides. Where the mask is set, a black pixel becomes transparent and another colour
// becomes the inverse of the background, so the result suits just the background it was made for:
// (0, 128, 128) gives (255, 127, 127).
QImage IconImagePixels(const TIconImage& image, QRgb background) {
    TBitmap colour, mask;
    image.Render(nullptr, &colour, ColorNone, &mask);
    QImage pixels = BitmapToQImage(colour).convertToFormat(QImage::Format_ARGB32);
    if (colour.PixelFormat() == pf32bit) return pixels;
    const QImage bits = BitmapToQImage(mask).convertToFormat(QImage::Format_RGB32);
    const QRgb inverted = qRgb(255 - qRed(background), 255 - qGreen(background), 255 - qBlue(background));
    for (int y = 0; y < std::min(pixels.height(), bits.height()); ++y)
        for (int x = 0; x < std::min(pixels.width(), bits.width()); ++x) {
            // Mask black means opaque, so the colour pixel stays.
            if (qRed(bits.pixel(x, y)) == 0) continue;
            pixels.setPixel(x, y, (pixels.pixel(x, y) & 0xFFFFFF) == 0 ? qRgba(0, 0, 0, 0) : inverted);
        }
    return pixels;
}

// Returns a null image when there is no icon or no image to choose; otherwise a size by size
// picture on a solid background.
QImage FileTypePreview(const TIcon* icon, int size, int depth, TColor colour) {
    const TIconImage* image = icon ? icon->GetBestImage(size, size, depth) : nullptr;
    if (!image) return {};
    const QImage picture = IconImagePixels(*image, ToQColor(colour).rgb());
    QImage preview(size, size, QImage::Format_RGB32);
    preview.fill(ToQColor(colour));
    QPainter p(&preview);
    const int w = picture.width();
    // The whole square is the default target. At size 48, a 16 or 32 wide image is drawn 32 wide
    // from (8, 8), and a 40 wide one keeps its 40 and ends at the edge.
    QRect target(0, 0, size, size);
    // A 48 preview shows a small image at (8, 8) in a 32 square; one wider than the preview is
    // scaled into the whole square rather than cut to its top-left corner.
    if (size == 48 && w != 48 && w <= 48) target = QRect(8, 8, std::max(32, w), std::max(32, w));
    p.drawImage(target, picture);
    return preview;
}

// Lists, without the dot, the extensions that have a class. A registry failure while reading the
// names gives an empty list instead of an exception.
QStringList TCustomIconsModel::ListFileExtensions() {
    QStringList result;
    QStringList names;
    try {
        reg_.CloseKey();
        reg_.SetRootKey(HKEY_CLASSES_ROOT);
        reg_.GetKeyNames(names);
    } catch (const std::exception&) {
        return result;
    }
    // Exactly four digits are skipped: ".1234" is left out, ".123" stays.
    static const QRegularExpression fourDigits(QStringLiteral("^\\.\\d{4}$"));
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1Char('.')) || fourDigits.match(name).hasMatch()) continue;
        // An extension without a class has no DefaultIcon key that could be customized.
        if (ReadValue(HKEY_CLASSES_ROOT, name, {}).isEmpty()) continue;
        result << name.mid(1);
    }
    result.sort();
    return result;
}

// The result tells whether a location was found; className and contentType may be filled even when
// it is false. All three are cleared first, so a blank extension leaves no old text behind.
bool TCustomIconsModel::GetFileTypeInfo(const QString& extension, QString& location, QString& className,
                                        QString& contentType) {
    location.clear();
    className.clear();
    contentType.clear();
    if (extension.trimmed().isEmpty()) return false;
    const QString key = Dotted(extension);
    className = ReadValue(HKEY_CLASSES_ROOT, key, {});
    contentType = ReadValue(HKEY_CLASSES_ROOT, key, QStringLiteral("Content Type"));
    if (!className.isEmpty()) location = ReadValue(HKEY_CLASSES_ROOT, className + QStringLiteral("\\DefaultIcon"), {});
    return !location.isEmpty();
}

QString TCustomIconsModel::GetUnknownTypeIconLocation() {
    const QString value = ReadValue(
        HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Icons"),
        QStringLiteral("0"));
    return value.isEmpty() ? services_.SystemFolder() + QStringLiteral("shell32.dll,0") : value;
}

void TCustomIconsModel::CheckExtensionAllowed(const QString& extension) {
    const QString e = Undotted(extension);
    if (e == QLatin1String("exe") || e == QLatin1String("ico") || e == QLatin1String("cur") || e == QLatin1String("ani"))
        throw Exception(QStringLiteral("You are not allowed to customize icon for .%1 extension").arg(e));
}

// An empty result means that the type has no fixed icon and the caller must turn to the backup.
QString TCustomIconsModel::GetBuiltInTypeIcon(const QString& extension) const {
    const QString e = Undotted(extension);
    for (const char* own : {"exe", "ico", "cur", "ani", "icl", "nil"})
        if (e == QLatin1String(own)) return QStringLiteral("%1");
    if (e == QLatin1String("bmp")) {
        // Only a Paint program that is there: a missing one would replace the backup with nothing.
        for (const QString& folder : {services_.WindowsFolder(), services_.SystemFolder()})
            if (IconFileExists(folder + QStringLiteral("mspaint.exe"))) return folder + QStringLiteral("mspaint.exe,1");
    }
    return {};
}

// Looks in the same order as RestoreTypeIcon, built-in icon first and then the backup, so it shows
// what a restore would write. Empty when there is neither.
QString TCustomIconsModel::GetDefaultTypeIcon(const QString& extension) {
    const QString builtIn = GetBuiltInTypeIcon(extension);
    if (!builtIn.isEmpty()) return builtIn;
    const QString className = ReadValue(HKEY_CLASSES_ROOT, Dotted(extension), {});
    if (className.isEmpty()) return {};
    return ReadValue(HKEY_CLASSES_ROOT, className + QStringLiteral("\\DefaultIcon"), kUndo);
}

void TCustomIconsModel::SetTypeIcon(const QString& location, int index, const QString& extension) {
    if (location.isEmpty() || extension.trimmed().isEmpty()) return;
    if (location == DefaultMarker) {
        RestoreTypeIcon(extension);
        return;
    }
    // Index 0 is left out and a "%1" location never gets one: file "a.dll" with index 3 is stored
    // as "a.dll,3".
    const QString value =
        !location.startsWith(QLatin1Char('%')) && index != 0 ? location + u',' + QString::number(index) : location;
    const QString className = ReadValue(HKEY_CLASSES_ROOT, Dotted(extension), {});
    if (className.isEmpty()) return;
    const QString key = className + QStringLiteral("\\DefaultIcon");
    const QString current = ReadValue(HKEY_CLASSES_ROOT, key, {});
    // The backup is written before the new value. Going from A to B to C leaves B in the backup,
    // so a restore goes back one step and not to A.
    if (!current.isEmpty() && current != ReadValue(HKEY_CLASSES_ROOT, key, kUndo))
        WriteValue(HKEY_CLASSES_ROOT, key, kUndo, current);
    WriteValue(HKEY_CLASSES_ROOT, key, {}, value);
}

void TCustomIconsModel::RestoreTypeIcon(const QString& extension) {
    const QString className = ReadValue(HKEY_CLASSES_ROOT, Dotted(extension), {});
    if (className.isEmpty()) return;
    const QString key = className + QStringLiteral("\\DefaultIcon");
    QString value = GetBuiltInTypeIcon(extension);
    if (value.isEmpty()) value = ReadValue(HKEY_CLASSES_ROOT, key, kUndo);
    // With nothing to restore, the current icon is left alone.
    if (value.isEmpty()) return;
    WriteValue(HKEY_CLASSES_ROOT, key, {}, value);
    if (!OpenKey(HKEY_CLASSES_ROOT, key, false))
        throw ERegistryException(QStringLiteral("Failed to open key %1").arg(key));
    // Deleted after the value has been written, so a failed write keeps the backup. DeleteValue
    // acts on the open key, hence the OpenKey above.
    reg_.DeleteValue(kUndo);
    reg_.CloseKey();
}

void TCustomIconsModel::ApplyFileTypeIcon() {
    const QString extension = TypeExtension.trimmed();
    if (extension.isEmpty()) return;
    // The location is read before and after the change, and the icon cache is rebuilt just when
    // the text differs; the desktop is refreshed either way.
    QString before, after, className, contentType;
    GetFileTypeInfo(extension, before, className, contentType);
    SetTypeIcon(TypeIconLocation, TypeIconIndex, extension);
    GetFileTypeInfo(extension, after, className, contentType);
    if (after != before) RebuildIconCache();
    RefreshDesktop();
}

} // namespace glint
