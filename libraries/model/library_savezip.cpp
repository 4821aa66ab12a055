/*
 * Writes zip archives of library items, or of one entry produced by a callback, through a save
 * stream that takes the target's place only on Commit. For a whole library, the unique entry names
 * are settled first, then each item is encoded in memory and written out under its name. Leaving
 * before Commit therefore keeps the old file. A step callback can end either loop.
 */
#include "libraries/model/library_savezip.h"

#include "foundation/filesystem.h"
#include "foundation/strings.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/fileformats.h"
#include "iconformats/memoryzip.h"
#include "platform/exception.h"
#include "platform/streams.h"

#include <QDateTime>
#include <QFileInfo>

#include <optional>
#include <set>

namespace glint {

namespace {

bool Step(const TZipExportStep& step, const char* stage, int index)
{
    // The callback runs at indexes 0, 20, 40 and so on; the steps between, or a missing callback,
    // count as permission to go on.
    return index % 20 != 0 || !step || step(QString::fromLatin1(stage), index);
}

} // namespace

bool ZipEntryNames(const TIconList& items, QStringList& names, const TZipExportStep& step)
{
    names.clear();
    std::set<QString> taken;
    for (int i = 0; i < items.Count(); ++i) {
        if (!Step(step, "Checking", i))
            return false;
        QString name = MakeSafeFileName(items.Name(i).left(255));
        // Repeats until the name is free, since a counted-up name may be taken too. "Icon" and
        // "icon" collide, as the set holds lower-case forms.
        while (taken.count(name.toLower()))
            name = IncrementName(name);
        taken.insert(name.toLower());
        names << name;
    }
    return true;
}

bool WriteItemsZip(const TIconList& items, const QString& format, const QString& readme, const QString& fileName,
                   const TZipExportStep& step)
{
    QStringList names;
    // Names and writer are settled before the stream is opened, so a stop or an unknown format
    // leaves the target untouched.
    if (!ZipEntryNames(items, names, step))
        return false;
    const TFileFormat* writer = FileFormatZipping(format);
    if (!writer || !writer->ZipItem)
        throw Exception(QStringLiteral("No zip entry is written as %1").arg(format));
    if (items.Count() == 0 && readme.isEmpty())
        return false;
    // Each entry goes to the file as soon as it is made: the archive is never held whole. A stop
    // or an error drops the temporary file and keeps the old one.
    TSaveFileStream file(fileName);
    TZipMemoFile zip;
    zip.BeginWrite(file);
    const QDateTime now = QDateTime::currentDateTime();
    for (int j = 0; j < items.Count(); ++j) {
        if (!Step(step, "Saving", j))
            return false;
        TMemoryStream stream;
        writer->ZipItem(*items.GetIcon(j), stream);
        const int entry = zip.AddEntry(names[j] + QLatin1Char('.') + format, 0);
        zip.SetEntryData(entry, stream.Bytes());
        zip.SetEntryDate(entry, now);
        // Writes this entry out before the next item is encoded.
        zip.WriteEntries();
    }
    if (!readme.isEmpty()) {
        const int entry = zip.AddEntry(QStringLiteral("Readme.txt"), 0);
        zip.SetEntryData(entry, readme.toUtf8());
        zip.SetEntryDate(entry, now);
    }
    zip.EndWrite();
    file.Commit();
    return QFileInfo(fileName).isFile();
}

bool WriteOneEntryZip(const QString& entry, const std::function<void(TStream&)>& write, const QString& readme,
                      const QString& fileName)
{
    // The file's own failures make no message: the caller tells that nothing was written.
    std::optional<TSaveFileStream> file;
    // Opening has its own try block because the stream must outlive it, hence the optional. Only a
    // create error becomes false here.
    try {
        file.emplace(fileName);
    } catch (const EFCreateError&) {
        return false;
    }
    TZipMemoFile zip;
    zip.BeginWrite(*file);
    try {
        zip.WriteEntryFrom(entry, QDateTime::currentDateTime(), write);
        if (!readme.isEmpty())
            zip.SetEntryData(zip.AddEntry(QStringLiteral("Readme.txt")), readme.toUtf8());
        zip.EndWrite();
        // Must follow EndWrite, which completes the archive.
        file->Commit();
    } catch (const EWriteError&) {
        return false;
    }
    return QFileInfo(fileName).isFile();
}

} // namespace glint
