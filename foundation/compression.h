#pragma once
// Compressed container: one stream coded into another behind a 21-byte header, with a checksum of
// the stored bytes and an optional numeric lock key that scrambles them. Small or incompressible
// data is stored as it is, without a header.
#include "platform/exception.h"
#include "platform/streams.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace glint {

GLINT_DECLARE_EXCEPTION(ELZHBadDecodeTable, Exception);
GLINT_DECLARE_EXCEPTION(EUnableToCompress, Exception);
GLINT_DECLARE_EXCEPTION(EUnrecognizedCompressionMethod, Exception);
GLINT_DECLARE_EXCEPTION(EInvalidHeaderArchiveType, Exception);
GLINT_DECLARE_EXCEPTION(EBadChecksum, Exception);
GLINT_DECLARE_EXCEPTION(EInvalidKey, Exception);
// The progress handler asked to stop; nothing of the operation is left in the destination.
GLINT_DECLARE_EXCEPTION(ECodingCancelled, Exception);
// The header claims more original bytes than its stored bytes can hold or than we expand at all.
GLINT_DECLARE_EXCEPTION(EBadOriginalSize, Exception);

// Method indexes; their identifiers in the header are "NON", "RLE", "$8^", "CUS" and "IDD".
enum class TCompressMethod : int { NON = 0, RLE = 1, LZHUF = 2, CUS = 3, IDD = 4 };

// Expansion never produces more than this many bytes, whatever the header says.
inline constexpr uint32_t kMaxOriginalSize = 256u * 1024 * 1024;
inline constexpr int kCompressHeaderSize = 21;
// "PK" 01 01 1A
inline constexpr char kCompressSignature[5] = {'P', 'K', '\x01', '\x01', '\x1A'};

QByteArray CompressMethodIdentifier(TCompressMethod method);

class TMCompress {
public:
    using TCompressEvent = std::function<void(TStream& dest, TStream& source, uint32_t& checksum,
                                              int64_t& storedCount, const QByteArray& methodId)>;
    using TExpandEvent = std::function<void(TStream& dest, TStream& source, uint32_t& checksum,
                                            const QByteArray& methodId, uint32_t originalSize,
                                            int64_t storedSize)>;
    using TCheckFileEvent = std::function<void(const QString& fileName, bool& accept)>;
    using TRecognizeEvent = std::function<void(const QByteArray& methodId, bool& recognised)>;
    // Receives the percentage of input read; setting it to -1 cancels the operation.
    using TProgressEvent = std::function<void(int& percent)>;

    TCompressEvent OnCompress;
    TExpandEvent OnExpand;
    TCheckFileEvent OnCheckFile;
    TRecognizeEvent OnRecognize;
    TProgressEvent OnShowProgress;
    bool MakeDirectories = false;
    bool ExceptionOnFileError = false;
    bool CheckSpaceBeforeExpand = false;
    int32_t Key = 0;

    const QString& TargetPath() const { return targetPath_; }
    void SetTargetPath(const QString& path);

    // Compresses the whole source (from its start) into dest at dest's position.
    void CompressStream(TStream& dest, TStream& source, TCompressMethod method);
    // Expands from source's position to its end into dest at dest's position. On any error the
    // destination is put back as it was (as far as the stream allows) and the error is raised.
    void ExpandStream(TStream& dest, TStream& source);

    int32_t CompressionRatio() const { return ratio_; }
    int32_t ElapsedTime() const { return elapsedMs_; }

private:
    void RunCompression(TStream& dest, TStream& source, TCompressMethod method, int64_t headerPos);
    void StoreRaw(TStream& dest, TStream& source, int64_t headerPos);
    void RunExpansion(TStream& dest, TStream& source);

    QString targetPath_;
    int32_t ratio_ = 100;
    int32_t elapsedMs_ = 0;
    int32_t headerSize_ = 0;
};

// Outcome of the file routines. Deliberately not convertible to bool: the old convention of
// "false means success" was too easy to misread.
class TCodingResult {
public:
    static TCodingResult Success() { return TCodingResult(QString(), true); }
    static TCodingResult Failure(QString message) { return TCodingResult(std::move(message), false); }
    bool Succeeded() const { return ok_; }
    bool Failed() const { return !ok_; }
    const QString& ErrorMessage() const { return error_; }

private:
    TCodingResult(QString error, bool ok) : error_(std::move(error)), ok_(ok) {}
    QString error_;
    bool ok_;
};

// Compresses the whole stream with "IDD" and the key into fileName. The file is replaced only when
// compression succeeded; a file that cannot be created raises EFCreateError.
TCodingResult CompressStreamToFile(TStream& stream, int32_t key, const QString& fileName);
// Expands fileName into stream (rewound afterwards); a file that cannot be opened raises EFOpenError.
TCodingResult ExpandFileToStream(const QString& fileName, int32_t key, TStream& stream);
// True when the file starts with the container signature.
bool IsCompressedFile(const QString& fileName);

} // namespace glint
