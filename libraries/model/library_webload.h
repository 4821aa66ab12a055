#pragma once
// Downloads of the internet icon search through our downloader program glint-loader: the status
// record both sides exchange through a small file, the downloader folder, the target names, and
// the wait that follows a download and can stop, skip or refuse it.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace glint {

// The 11-byte record of the status file: State (0, 'O', 'R', 'D', 'F' or 'B'), Error (0, or a
// character naming the downloader's error), Sequence, Total and Received (signed 32-bit,
// little-endian).
struct TLoaderStatus {
    uint8_t State = 0;
    uint8_t Error = 0;
    uint8_t Sequence = 0;
    int32_t Total = 0;
    int32_t Received = 0;
};
constexpr int LoaderStatusSize = 11;

// The downloader's error characters.
namespace loader_error {
constexpr uint8_t Stopped = 1;     // the program's own: stop, skip or the size limit
constexpr uint8_t Arguments = 'A'; // started wrongly
constexpr uint8_t Refused = 'U';   // not an http, https or ftp address (also after a redirect)
constexpr uint8_t Http = 'H';      // a reply other than 2xx
constexpr uint8_t TimedOut = 'T';
constexpr uint8_t TooLarge = 'L';  // the size limit was reached
constexpr uint8_t Write = 'W';     // the target could not be written
constexpr uint8_t Network = 'N';   // any other failure of the transfer
} // namespace loader_error

QByteArray EncodeLoaderStatus(const TLoaderStatus& status);
// False unless bytes holds at least the 11 bytes of a record.
bool DecodeLoaderStatus(const QByteArray& bytes, TLoaderStatus& status);
// Reads the first 11 bytes; false when the file is missing or shorter.
bool ReadLoaderStatus(TLoaderStatus& status, const QString& fileName);
// Replaces the file in one step (a reader never sees half a record); false when that failed.
bool WriteLoaderStatus(const TLoaderStatus& status, const QString& fileName);

// "tmpzipsc" in the private temporary folder (with the running scan's unique part), without and
// with the trailing '/'.
QString GetLoaderTempDir();
QString GetLoaderTempPath();
QString GetLoaderStatusFile();
// The file a download of address is saved as: the part after the last '/', ':' or '\' inside
// folder, or "1.htm" when that part is empty or no plain file name of ours (".", "..", control
// characters, too long, the status file's own name).
QString LoaderTargetName(const QString& address);
// The largest download accepted for target: 8 MiB for zip and rar, else 512 KiB.
int64_t LoaderSizeLimit(const QString& target);

// What a download shows and reads in the progress window.
enum class TProgressText { Path, File, PathValue, FileValue, CountValue };

class TScanProgress {
public:
    virtual ~TScanProgress() = default;
    virtual void SetText(TProgressText field, const QString& text) = 0;
    virtual bool StopRequested() = 0;
    // Skip pressed since the last call; reading clears it.
    virtual bool TakeSkip() = 0;
    // Skip pressed twice within a second; reading clears it.
    virtual bool TakeDoubleSkip() = 0;
    virtual bool Paused() = 0;
    virtual void ShowSkip() = 0;
    virtual void ProcessMessages() = 0;
};

// The texts one status record shows; a field left null is not changed.
struct TLoaderStateTexts {
    QString Path, File, FileValue;
};
TLoaderStateTexts LoaderStateTexts(const TLoaderStatus& status);

// How the downloader is found and watched.
struct TLoaderSetup {
    QString Program;            // empty: glint-loader in the program folder
    int PollMs = 100;
    int StallMs = 60000;        // the status unchanged this long: the download failed
    int TotalMs = 330000;       // a download never takes longer (the loader gives up at 300 s)
    std::function<void(int64_t pid)> Started;  // tests watch the child
};
TLoaderSetup& LoaderSetup();
QString LoaderProgram();

// The program-wide download counter, 0 at start.
uint8_t& LoaderDownloadCounter();

struct TLoaderResult {
    bool Ok = false;
    bool TooLarge = false;      // the size limit ended it
    bool Archive = false;       // the target is an archive, which has the larger limit
    TLoaderStatus Status;       // the last record read
};

// Why a download failed, in words; empty when it did not fail or the user stopped or skipped it.
QString LoaderFailureText(const TLoaderResult& result);

// Downloads address into target through the downloader and waits for it, showing its states.
// Stop, Skip, the size limit, a stall, the total time-out and a child that ends without
// finishing end the wait as a failure; the child is killed and waited for before returning, and
// a failed download leaves no target. Raises "File not found: <path>" when the downloader is
// missing.
TLoaderResult DownloadWithLoader(const QString& address, const QString& target, bool limit,
                                 TScanProgress& progress);

} // namespace glint
