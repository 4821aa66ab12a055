/*
 * Downloads one address to a file by running a separate loader program and following the small
 * status file it shares with it. DownloadWithLoader writes a first status record, starts the
 * child, then polls the file, shows its state in the progress window and ends on completion,
 * error, stop, size limit or timeout. Afterwards it removes the status file, and the target too
 * unless the download succeeded. The setup and the download counter are static and shared by all
 * downloads.
 */
#include "libraries/model/library_webload.h"

#include "foundation/filesystem.h"
#include "libraries/model/archiveunpacking.h"
#include "foundation/systeminfo.h"
#include "iconformats/fileformats.h"
#include "platform/exception.h"
#include "platform/streams.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>

namespace glint {

namespace {

// Stores the low byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
// Shifting the unsigned copy keeps negative values well defined.
void PutInt32(QByteArray& bytes, int at, int32_t value)
{
    const auto v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(uint8_t(v >> (8 * i)));
}

int32_t GetInt32(const QByteArray& bytes, int at)
{
    uint32_t v = 0;
    // The cast to uint8_t comes before the widening, as a signed char of 0x80 would otherwise set
    // all the higher bits.
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return int32_t(v);
}

// Sequence is left out: the comparison serves the stall timer, which only a change of state, error
// or byte counts should restart.
bool SameStatus(const TLoaderStatus& a, const TLoaderStatus& b)
{
    return a.State == b.State && a.Error == b.Error && a.Total == b.Total && a.Received == b.Received;
}

// Both states end the polling, but DownloadWithLoader counts only 'F' as a success.
bool Finished(const TLoaderStatus& s) { return s.State == 'F' || s.State == 'B'; }

// Waits ms milliseconds while the program's events (and the child's) are handled.
void PollWait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// Bytes 0 to 2 hold state, error and sequence, 3 to 6 the total and 7 to 10 the received count.
// DecodeLoaderStatus reads the same offsets, so the two must change together.
QByteArray EncodeLoaderStatus(const TLoaderStatus& status)
{
    QByteArray bytes(LoaderStatusSize, '\0');
    bytes[0] = char(status.State);
    bytes[1] = char(status.Error);
    bytes[2] = char(status.Sequence);
    PutInt32(bytes, 3, status.Total);
    PutInt32(bytes, 7, status.Received);
    return bytes;
}

bool DecodeLoaderStatus(const QByteArray& bytes, TLoaderStatus& status)
{
    // A short record leaves status untouched, so a caller keeps its last good values.
    if (bytes.size() < LoaderStatusSize)
        return false;
    status.State = uint8_t(bytes[0]);
    status.Error = uint8_t(bytes[1]);
    status.Sequence = uint8_t(bytes[2]);
    status.Total = GetInt32(bytes, 3);
    status.Received = GetInt32(bytes, 7);
    return true;
}

bool ReadLoaderStatus(TLoaderStatus& status, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return DecodeLoaderStatus(file.read(LoaderStatusSize), status);
}

bool WriteLoaderStatus(const TLoaderStatus& status, const QString& fileName)
{
    // QSaveFile writes to a temporary file and replaces the real one on commit, so a reader does
    // not meet a half-written record.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(EncodeLoaderStatus(status)) != LoaderStatusSize) {
        file.cancelWriting();
        return false;
    }
    return CommitSaveFile(file);
}

QString GetLoaderTempDir() { return GetTempDir() + QStringLiteral("tmpzipsc") + TScanTempFolders::CurrentPart(); }
QString GetLoaderTempPath() { return AddBackslash(GetLoaderTempDir()); }
QString GetLoaderStatusFile() { return GetLoaderTempPath() + QStringLiteral("status.tmp"); }

// Falls back to "1.htm" when the last part of the address cannot serve as a file name.
// "status.tmp" is refused in any case because the status file has that name. The length is
// measured in encoded bytes, not characters: in UTF-8, 120 Cyrillic letters take 240 bytes and are
// refused.
QString LoaderTargetName(const QString& address)
{
    const QString name = ExtractLastPart(address);
    bool plain = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
                 name.compare(QLatin1String("status.tmp"), Qt::CaseInsensitive) != 0 &&
                 QFile::encodeName(name).size() <= 200;
    for (const QChar c : name)
        plain = plain && c.unicode() >= 0x20 && c.unicode() != 0x7F && c != u'/';
    return plain ? name : QStringLiteral("1.htm");
}

namespace {

bool IsArchiveTarget(const QString& target)
{
    const TFileFormat* format = FileFormatOfExtension(GetLowerExt(target));
    return format && format->Archive;
}

// An icon or a page over its limit is no archive.
QString TooLargeText(bool archive)
{
    return archive ? QStringLiteral("Archive too large") : QStringLiteral("The file is too large");
}

} // namespace

int64_t LoaderSizeLimit(const QString& target)
{
    // 8 << 20 is 8388608 bytes for archives, 512 << 10 is 524288 bytes for everything else.
    return IsArchiveTarget(target) ? int64_t(8) << 20 : int64_t(512) << 10;
}

// A text left null means that the window keeps what it shows. State 'F' sets no File text, for
// example, so the label from the download stays.
TLoaderStateTexts LoaderStateTexts(const TLoaderStatus& s)
{
    TLoaderStateTexts t;
    const QString received = QStringLiteral("Received (bytes)") + u':';
    // With 500 bytes of 2000 this gives "500 from 2000"; with an unknown total, just "500".
    const auto fromTotal = [&s](const QString& count) {
        return s.Total > 0 ? count + u' ' + QStringLiteral("from") + u' ' + QString::number(s.Total) : count;
    };
    switch (s.State) {
    case 'O':
        t.Path = QStringLiteral("Opening") + u':';
        break;
    case 'R':
        t.File = received;
        if (s.Total > 0)
            t.FileValue = fromTotal(QStringLiteral("0"));
        break;
    case 'D':
        t.Path = QStringLiteral("Downloading") + u':';
        t.File = received;
        t.FileValue = fromTotal(QString::number(s.Received));
        break;
    case 'F':
        t.Path = QStringLiteral("Downloading") + u':';
        t.FileValue = fromTotal(QString::number(s.Received));
        break;
    case 'B':
        t.Path = QStringLiteral("Terminated");
        break;
    default:
        break;
    }
    // An error overrides the path text of any state. The code is shown as a character, so the byte
    // 0x34 reads "Error #4".
    if (s.Error != 0)
        t.Path = QStringLiteral("Error") + QStringLiteral(" #") + QChar(char16_t(s.Error));
    return t;
}

TLoaderSetup& LoaderSetup()
{
    static TLoaderSetup setup;
    return setup;
}

QString LoaderProgram()
{
    const QString& chosen = LoaderSetup().Program;
    return chosen.isEmpty() ? GetAppDir() + QStringLiteral("glint-loader") : chosen;
}

// Being one byte, the counter goes from 255 back to 0. The first download gets 1.
uint8_t& LoaderDownloadCounter()
{
    static uint8_t counter = 0;
    return counter;
}

QString LoaderFailureText(const TLoaderResult& result)
{
    if (result.Ok)
        return {};
    // Must come before the switch: a download over the limit also carries the error Stopped, which
    // would give an empty text.
    if (result.TooLarge)
        return TooLargeText(result.Archive);
    switch (result.Status.Error) {
    case loader_error::Stopped: return {};
    case loader_error::Refused: return QStringLiteral("Only http, https and ftp addresses can be downloaded");
    case loader_error::Http: return QStringLiteral("The server did not send the file");
    case loader_error::TimedOut: return QStringLiteral("The server did not answer in time");
    case loader_error::TooLarge: return QStringLiteral("The file is too large");
    case loader_error::Write: return QStringLiteral("The downloaded file could not be written");
    case loader_error::Arguments: return QStringLiteral("The downloader could not be started");
    default: return QStringLiteral("The server could not be reached or the transfer failed");
    }
}

TLoaderResult DownloadWithLoader(const QString& address, const QString& target, bool limit,
                                 TScanProgress& progress)
{
    const TLoaderSetup& setup = LoaderSetup();
    const QString statusFile = GetLoaderStatusFile();
    TLoaderResult result;
    TLoaderStatus& status = result.Status;
    result.Archive = IsArchiveTarget(target);
    // The fresh record is written before the child starts, so that the first polls do not take the
    // end state of an earlier download for this one's.
    status.Sequence = ++LoaderDownloadCounter();
    WriteLoaderStatus(status, statusFile);

    const QString program = LoaderProgram();
    if (!QFileInfo(program).isFile()) {
        QFile::remove(statusFile);
        throw Exception(QStringLiteral("File not found") + QStringLiteral(": ") + program);
    }
    // The child gets 0 when no limit applies, and the loop below then skips its own size check as
    // well.
    const int64_t maxBytes = LoaderSizeLimit(target);
    QProcess child;
    child.setProgram(program);
    // The address is one argument after "--": nothing in it can become an option or a command.
    child.setArguments({statusFile, target, QString::number(limit ? maxBytes : 0), QStringLiteral("--"), address});
    child.setStandardInputFile(QProcess::nullDevice());
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start();
    bool failed = !child.waitForStarted(10000);
    if (!failed && setup.Started)
        setup.Started(child.processId());

    QElapsedTimer clock;
    clock.start();
    // Zero makes the stall time run from the start, so a child that never changes the status is
    // caught too.
    qint64 lastChange = 0;
    TLoaderStatus previous = status;
    while (!failed) {
        PollWait(setup.PollMs);
        // Taken before the status is read: if the child has already exited, the record read next
        // is its last one. In the opposite order it could finish between the two steps, and a
        // complete download would count as failed.
        const bool exited = child.state() == QProcess::NotRunning;
        TLoaderStatus read;
        if (ReadLoaderStatus(read, statusFile)) {
            status = read;
            if (!SameStatus(status, previous))
                lastChange = clock.elapsed();
            previous = status;
        }
        const TLoaderStateTexts texts = LoaderStateTexts(status);
        if (!texts.Path.isNull())
            progress.SetText(TProgressText::Path, texts.Path);
        if (!texts.File.isNull())
            progress.SetText(TProgressText::File, texts.File);
        if (!texts.FileValue.isNull())
            progress.SetText(TProgressText::FileValue, texts.FileValue);
        // Asked on its own line because || would not call it when a stop is already requested.
        const bool skip = progress.TakeSkip();
        if (progress.StopRequested() || skip) {
            status.Error = loader_error::Stopped;
            break;
        }
        progress.ProcessMessages();
        // The announced size and the bytes received both count.
        if (limit && (status.Total > maxBytes || status.Received > maxBytes || status.Error == loader_error::TooLarge)) {
            // The error keeps the result from being Ok even if the child has already reported 'F',
            // and TooLarge tells this case from a stop by the user.
            status.Error = loader_error::Stopped;
            result.TooLarge = true;
            break;
        }
        // End states are tested before the exit, so a child that reported 'F' and left is a
        // success. Only one that exits without an end state, stalls or exceeds the total time
        // fails.
        if (status.Error != 0 || Finished(status))
            break;
        if (exited || clock.elapsed() - lastChange > setup.StallMs || clock.elapsed() > setup.TotalMs)
            failed = true;
    }
    if (child.state() != QProcess::NotRunning) {
        // A finished loader is leaving on its own; any other is stopped before the next download.
        if (!(status.State == 'F' && status.Error == 0 && child.waitForFinished(2000))) {
            child.kill();
            // Waiting for the end of the killed child matters because its target is removed below,
            // and it must not still be writing to it.
            child.waitForFinished(5000);
        }
    }
    // A final state alone is not enough: the target must exist as a file. After a timeout the
    // error may still be 0, which LoaderFailureText turns into its general transfer message.
    result.Ok = !failed && status.Error == 0 && status.State == 'F' && QFileInfo(target).isFile();
    if (!result.Ok)
        QFile::remove(target);
    QFile::remove(statusFile);
    if (result.TooLarge)
        progress.SetText(TProgressText::FileValue, TooLargeText(result.Archive));
    return result;
}

} // namespace glint
