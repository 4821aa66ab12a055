#pragma once
// Cursor libraries: named static cursors in one module file, read from 16-bit (NE) and 32-bit
// (PE) modules and written in the 16-bit form, by the icon-library readers and writer set to
// cursor resources.
#include "iconformats/iconlibrary.h"

namespace glint {

class TModulePieces;

class TCursorLibrary {
public:
    TCursorLibrary() = default;
    ~TCursorLibrary();
    TCursorLibrary(const TCursorLibrary&) = delete;
    TCursorLibrary& operator=(const TCursorLibrary&) = delete;

    // The file's cursors replace the list (appended by the Append forms); true once the file's
    // reader ran. No raw scan. A missing file raises EFOpenError.
    bool LoadFromFile(const QString& path);
    bool LoadFromBytes(const QString& path, const QByteArray& bytes);
    bool AppendFromFile(const QString& path);
    bool AppendFromBytes(const QString& path, const QByteArray& bytes);
    // Both over the mapped file (TModulePieces): a file cut short meanwhile is read again as it
    // is now.
    bool LoadFromPieces(const QString& path, TModulePieces& pieces) { return ReadPieces(path, pieces, false); }
    bool AppendFromPieces(const QString& path, TModulePieces& pieces) { return ReadPieces(path, pieces, true); }
    // The 16-bit form; at most 32767 cursors and images, duplicate names allowed. progress as
    // in T16BitWriter::WriteTo; false when it stopped the save and the old file stays.
    bool SaveToFile16(const QString& path, const T16BitWriter::TProgress& progress = {});
    QByteArray Bytes16(const QString& baseName = {}) const;

    TIcon* GetCursor(int index) const { return Cursors.GetIcon(index); }
    int GetCount() const { return Cursors.Count(); }

    QString FileName;
    bool IsModule = false;
    bool Is32Bit = false;
    TIconList Cursors;

private:
    bool Read(const QString& path, const QByteArray& bytes, bool append);
    bool ReadPieces(const QString& path, TModulePieces& pieces, bool append);
};

// 32-bit modules through the loader stand-in: cursor groups (type 12) by name; a group that
// cannot be read is left out, the others stay.
class T32BitReaderC : public TICLReader {
public:
    using TICLReader::TICLReader;
    bool ReadIcons() override;
    bool ReadNamesOnly() override;
};

// 16-bit cursor libraries: types 0x8001 and 0x800C only.
class T16BitReaderC : public T16BitReader {
public:
    T16BitReaderC(const QString& path, QByteArray bytes) : T16BitReader(path, std::move(bytes), true) {}
};

class T16BitWriterC : public T16BitWriter {
public:
    explicit T16BitWriterC(const TIconList& cursors, QString baseName = {})
        : T16BitWriter(cursors, true, std::move(baseName)) {}
};

} // namespace glint
