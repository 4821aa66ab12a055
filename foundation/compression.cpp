// The compressed container: header, checksum, lock, raw fallback and the file routines.
#include "foundation/compression.h"
#include "foundation/compression_coders.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cstring>

namespace glint {

using namespace compression;

namespace {

constexpr int64_t kMinCodedSize = 149;
// Written whenever a key is set. On reading, any nonzero lock counts as locked, but only this
// value makes the decoder unscramble the bytes.
constexpr uint32_t kLockScrambled = 2;

// Indexed by TCompressMethod, so the order must follow the enum. Each entry is exactly three
// characters because WriteHeader copies three.
const char* const kIdentifiers[5] = {"NON", "RLE", "$8^", "CUS", "IDD"};

struct THeader {
    TCompressMethod method = TCompressMethod::NON;
    uint32_t originalSize = 0;
    uint32_t checksum = 0;
    uint32_t lock = 0;
};

// Layout: signature in bytes 0 to 4, identifier in 5 to 7, original size at 8, archive type at 12,
// checksum at 13, lock at 17, which makes 21 bytes. RunExpansion reads the same offsets, so both
// must change together.
void WriteHeader(TStream& dest, TCompressMethod method, uint32_t originalSize, uint32_t checksum,
                 uint32_t lock) {
    uint8_t h[kCompressHeaderSize];
    std::memcpy(h, kCompressSignature, 5);
    std::memcpy(h + 5, kIdentifiers[int(method)], 3);
    PutU32LE(h + 8, originalSize);
    h[12] = 0;
    PutU32LE(h + 13, checksum);
    PutU32LE(h + 17, lock);
    dest.WriteBuffer(h, sizeof h);
}

bool HasSignature(const uint8_t* p) { return std::memcmp(p, kCompressSignature, 5) == 0; }

// Puts a destination back as it was before a failed operation, as far as the stream allows.
void RollBack(TStream& dest, int64_t pos, int64_t sizeBefore) {
    // Truncates only if the operation began at the old end or beyond. Otherwise cutting at pos
    // would also remove the caller's bytes that followed it.
    if (sizeBefore <= pos) {
        try {
            dest.SetSize(pos);
        } catch (const Exception&) {
            // Streams of fixed size keep their bytes; the position is still restored.
        }
    }
    dest.SetPosition(pos);
}

int32_t ElapsedMs(const QElapsedTimer& timer) {
    // Capped at the largest int32, about 24.8 days in milliseconds, instead of wrapping to a
    // negative time.
    return int32_t(std::min<qint64>(timer.elapsed(), INT32_MAX));
}

} // namespace

QByteArray CompressMethodIdentifier(TCompressMethod method) {
    int i = int(method);
    if (i < 0 || i > 4) return QByteArray();
    return QByteArray(kIdentifiers[i], 3);
}

void TMCompress::SetTargetPath(const QString& path) {
    targetPath_ = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

void TMCompress::CompressStream(TStream& dest, TStream& source, TCompressMethod method) {
    // Stays at 100 for data that ends up stored; only a successful coding run replaces it.
    ratio_ = 100;
    if (int(method) < 0 || int(method) > 4)
        throw EUnrecognizedCompressionMethod(QStringLiteral("Unrecognized compression method index %1").arg(int(method)));
    // Without a handler nothing could produce the custom format, so the data is stored.
    if (method == TCompressMethod::CUS && !OnCompress) method = TCompressMethod::NON;
    int64_t headerPos = dest.Position();
    int64_t sizeBefore = dest.Size();
    // Sources too large for the header's size field are stored as they are.
    int64_t size = source.Size();
    // A source of 148 bytes is stored, one of 149 is coded. The upper bound is the cap that
    // expansion enforces, so no container is coded with an original size above it.
    if (size < kMinCodedSize || size > int64_t(kMaxOriginalSize)) method = TCompressMethod::NON;
    source.SetPosition(0);
    try {
        RunCompression(dest, source, method, headerPos);
    } catch (...) {
        // Catches everything, a cancelled run included, so a partial header or half-coded data
        // does not stay behind where the stream can be cut back.
        headerSize_ = 0;
        RollBack(dest, headerPos, sizeBefore);
        throw;
    }
}

void TMCompress::StoreRaw(TStream& dest, TStream& source, int64_t headerPos) {
    // Both streams are repositioned because this also runs after a coder has given up, with the
    // source partly read and the destination partly written.
    source.SetPosition(0);
    int64_t size = source.Size();
    dest.SetPosition(headerPos);
    // Raw data that happens to begin with the signature would be misread as a container, so it
    // goes behind a header of the stored method instead.
    uint8_t head[5] = {};
    if (size >= 5 && source.Read(head, 5) == 5 && HasSignature(head)) {
        uint32_t sum = 0;
        source.SetPosition(0);
        uint8_t buf[kChunkSize];
        for (int64_t left = size; left > 0;) {
            int n = int(std::min<int64_t>(left, kChunkSize));
            source.ReadBuffer(buf, n);
            for (int i = 0; i < n; ++i) sum += buf[i];
            left -= n;
        }
        // A raw source may exceed the 32-bit field, so the size is clamped; expansion copies all
        // the bytes that remain and does not rely on it. The lock is 0 because raw bytes are not
        // scrambled, whatever the key.
        WriteHeader(dest, TCompressMethod::NON, uint32_t(std::min<int64_t>(size, UINT32_MAX)), sum, 0);
    }
    source.SetPosition(0);
    if (size > 0) dest.CopyFrom(source, size);
}

void TMCompress::RunCompression(TStream& dest, TStream& source, TCompressMethod method, int64_t headerPos) {
    QElapsedTimer timer;
    timer.start();
    if (method == TCompressMethod::NON) {
        StoreRaw(dest, source, headerPos);
        elapsedMs_ = ElapsedMs(timer);
        return;
    }
    int64_t size = source.Size();
    // Any key but 0 locks: a scrambled container without the lock could never be expanded.
    uint32_t lock = Key != 0 ? kLockScrambled : 0;
    // A placeholder that reserves the 21 bytes: checksum and coded length are known only after
    // coding, and the header is then written again over this one.
    WriteHeader(dest, method, uint32_t(size), 0, lock);
    headerSize_ = kCompressHeaderSize;
    uint32_t checksum = 0;
    int64_t stored = 0;
    QByteArray id = CompressMethodIdentifier(method);
    try {
        if (method == TCompressMethod::CUS) {
            // The handler writes after the header and reports the checksum and byte count itself
            // through the references; the final header and the ratio are built from them.
            OnCompress(dest, source, checksum, stored, id);
        } else {
            TCoderInput in(source, size, &OnShowProgress, false, 0, false);
            // For a 1000-byte source the second argument is 979, the coded length at which header
            // and data together equal the source.
            TCoderOutput out(dest, size - headerSize_, Key != 0, ScrambleValue(Key));
            switch (method) {
            case TCompressMethod::RLE: RleEncode(in, out); break;
            case TCompressMethod::LZHUF: LzhufEncode(in, out); break;
            default: Lh5Encode(in, out); break;
            }
            // The flush comes before the checksum and count are read, so that both include the
            // last bytes.
            out.Flush();
            checksum = out.Checksum();
            stored = out.Count();
        }
    } catch (const EUnableToCompress&) {
        // Data that does not shrink is no error: the raw copy overwrites the placeholder header
        // and the ratio remains 100.
        headerSize_ = 0;
        StoreRaw(dest, source, headerPos);
        // Whatever the coder wrote beyond the raw copy is dropped.
        int64_t end = dest.Position();
        if (dest.Size() > end) {
            try {
                dest.SetSize(end);
            } catch (const Exception&) {
            }
        }
        elapsedMs_ = ElapsedMs(timer);
        return;
    }
    elapsedMs_ = ElapsedMs(timer);
    headerSize_ = 0;
    // The key is mixed in modulo 2^32: a sum of 5000 with key 7 is saved as 5007, and key -1
    // subtracts one. Expansion with another key then finds a mismatch.
    checksum += uint32_t(Key);
    int64_t total = stored + kCompressHeaderSize;
    // The container's size as a percentage of the source, header included: 379 coded bytes from
    // 1000 give 400 * 100 / 1000 = 40. The size is at least 149 here, so neither division is by
    // zero.
    ratio_ = size <= 100000 ? int32_t(total * 100 / size) : int32_t(total / (size / 100));
    int64_t end = dest.Position();
    dest.SetPosition(headerPos);
    WriteHeader(dest, method, uint32_t(size), checksum, lock);
    // Returns behind the coded data, so whatever the caller writes next follows the container.
    dest.SetPosition(end);
}

void TMCompress::ExpandStream(TStream& dest, TStream& source) {
    int64_t pos = dest.Position();
    int64_t sizeBefore = dest.Size();
    try {
        RunExpansion(dest, source);
    } catch (...) {
        // Only the destination is restored; the source stays wherever reading stopped.
        RollBack(dest, pos, sizeBefore);
        throw;
    }
}

void TMCompress::RunExpansion(TStream& dest, TStream& source) {
    QElapsedTimer timer;
    timer.start();
    int64_t start = source.Position();
    int64_t stored = std::max<int64_t>(0, source.Size() - start);
    uint8_t h[kCompressHeaderSize];
    bool container = false;
    // A container has at least one byte behind its header, so 21 bytes or fewer are plain data.
    // Without the signature the source is rewound and copied through unchanged, which is how
    // headerless stored data comes back.
    if (stored > kCompressHeaderSize) {
        source.ReadBuffer(h, kCompressHeaderSize);
        container = HasSignature(h);
        if (!container) source.SetPosition(start);
    }
    if (!container) {
        if (stored > 0) dest.CopyFrom(source, stored);
        elapsedMs_ = ElapsedMs(timer);
        return;
    }
    if (h[12] != 0)
        throw EInvalidHeaderArchiveType(
            QStringLiteral("Expand can't handle caMulti archive type in compressed header"));
    QByteArray id(reinterpret_cast<const char*>(h + 5), 3);
    THeader head;
    int found = -1;
    for (int i = 0; i < 5 && found < 0; ++i)
        if (id == kIdentifiers[i]) found = i;
    if (found >= 0) {
        head.method = TCompressMethod(found);
    } else {
        // An unknown identifier is offered to OnRecognize. If accepted, it is expanded as a custom
        // method, and OnExpand still receives the original three characters.
        bool recognised = false;
        if (OnRecognize) OnRecognize(id, recognised);
        if (!recognised)
            throw EUnrecognizedCompressionMethod(QStringLiteral("Unrecognized compression method: \"%1\" in header")
                                                     .arg(QString::fromLatin1(id)));
        head.method = TCompressMethod::CUS;
    }
    head.originalSize = GetU32LE(h + 8);
    head.checksum = GetU32LE(h + 13);
    head.lock = GetU32LE(h + 17);
    stored -= kCompressHeaderSize;
    const TCompressMethod method = head.method;
    const bool locked = head.lock != 0;

    // Checked before memory is reserved or anything is decoded, against the stored size without
    // the header. The stored method is exempt because its size field is not used.
    if (method != TCompressMethod::NON) {
        if (head.originalSize > kMaxOriginalSize || int64_t(head.originalSize) > MaxExpandedSize(method, stored))
            throw EBadOriginalSize(
                QStringLiteral("Original size %1 in compressed header does not fit %2 stored bytes")
                    .arg(head.originalSize)
                    .arg(stored));
    }
    // Only at the end of the stream, since shrinking back to pos would otherwise cut off existing
    // bytes.
    if (auto* mem = dynamic_cast<TMemoryStream*>(&dest); mem && mem->Position() == mem->Size()) {
        // Room for the result up front, but never more than the stored bytes can plausibly give.
        int64_t expect = method == TCompressMethod::NON ? stored : int64_t(head.originalSize);
        // With 1000 stored bytes and a claimed 10,000,000, the reserve is 64,000 + 1,048,576 =
        // 1,112,576 bytes.
        int64_t reserve = std::min<int64_t>(expect, stored * 64 + (1 << 20));
        int64_t pos = mem->Position();
        mem->SetSize(pos + reserve);
        mem->SetSize(pos);
    }
    if (locked && method != TCompressMethod::NON && Key == 0)
        throw EInvalidKey(QStringLiteral("File locked -- valid key required"));

    uint32_t computed = 0;
    switch (method) {
    case TCompressMethod::NON:
        if (stored > 0) dest.CopyFrom(source, stored);
        elapsedMs_ = ElapsedMs(timer);
        return;
    case TCompressMethod::CUS:
        if (OnExpand) OnExpand(dest, source, computed, id, head.originalSize, stored);
        break;
    default: {
        // Needs the matching lock value as well as a key, so a key that happens to be set does not
        // disturb an unlocked container.
        bool unscramble = head.lock == kLockScrambled && Key != 0;
        TCoderInput in(source, stored, &OnShowProgress, unscramble, ScrambleValue(Key), true);
        TCoderOutput out(dest, -1, false, 0);
        try {
            switch (method) {
            case TCompressMethod::RLE: RleDecode(in, out, head.originalSize); break;
            case TCompressMethod::LZHUF: LzhufDecode(in, out, head.originalSize); break;
            default: Lh5Decode(in, out, head.originalSize); break;
            }
        } catch (const ELZHBadDecodeTable&) {
            // A wrong key turns the coded bytes into noise, which can show up as an impossible
            // decode table. For a locked container this is reported as a key error, not as damage.
            if (locked) throw EInvalidKey(QStringLiteral("File locked -- valid key required"));
            throw;
        }
        out.Flush();
        // The checksum covers every stored byte, also those after the last decoded symbol.
        while (in.GetByte() >= 0) {
        }
        computed = in.Checksum();
        break;
    }
    }
    elapsedMs_ = ElapsedMs(timer);
    // An unlocked container must match exactly. A locked one may also match once the key is added:
    // computed 5000 with key 7 accepts a header value of 5007. The output is already written at
    // this point, and ExpandStream takes it back when this raises.
    if (head.checksum != computed) {
        if (!locked) throw EBadChecksum(QStringLiteral("Bad checksum during expansion -- data may be invalid"));
        if (head.checksum != computed + uint32_t(Key))
            throw EInvalidKey(QStringLiteral("File locked -- valid key required"));
    }
}

TCodingResult CompressStreamToFile(TStream& stream, int32_t key, const QString& fileName) {
    TMCompress compressor;
    compressor.Key = key;
    stream.SetPosition(0);
    // The old file stays until the new one is complete.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    // Packing goes to memory first. A failed compression returns without a commit, and QSaveFile
    // then discards its temporary file.
    TMemoryStream packed;
    try {
        compressor.CompressStream(packed, stream, TCompressMethod::IDD);
    } catch (const Exception& e) {
        return TCodingResult::Failure(e.Message());
    } catch (const std::exception& e) {
        return TCodingResult::Failure(QString::fromUtf8(e.what()));
    }
    const QByteArray& bytes = packed.Bytes();
    if (file.write(bytes) != bytes.size() || !CommitSaveFile(file))
        return TCodingResult::Failure(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
    return TCodingResult::Success();
}

TCodingResult ExpandFileToStream(const QString& fileName, int32_t key, TStream& stream) {
    // Opened outside the try block, so a failure to open reaches the caller as an exception, while
    // expansion errors become a Failure result.
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    TMCompress expander;
    expander.Key = key;
    TCodingResult result = TCodingResult::Success();
    try {
        expander.ExpandStream(stream, file);
    } catch (const Exception& e) {
        result = TCodingResult::Failure(e.Message());
    } catch (const std::exception& e) {
        result = TCodingResult::Failure(QString::fromUtf8(e.what()));
    }
    // Rewinds to the very start on failure too, even if the stream already held data before the
    // expanded bytes.
    stream.SetPosition(0);
    return result;
}

// False also for a file that cannot be opened or has fewer than five bytes. Stored data without a
// header gives false as well, though ExpandFileToStream can read it.
bool IsCompressedFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    char head[5];
    if (file.read(head, 5) != 5) return false;
    return HasSignature(reinterpret_cast<const uint8_t*>(head));
}

} // namespace glint
