#pragma once
// Ini files with the Windows rules: sections and keys compared without case, values kept as
// written (only trimmed), key order kept, ';' lines are comments. Lines nobody edits are written
// back byte for byte; saving goes through a temporary file renamed over the target.
#include "platform/exception.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace glint {

GLINT_DECLARE_EXCEPTION(EIniFileException, Exception);

// Whether a settings file may be opened: it is missing or a regular file. Anything else (a FIFO,
// a device, a folder) would block or mislead a reader; it is noted once per run for the user.
bool SettingsFileUsable(const QString& fileName);
// The files refused by SettingsFileUsable since the last call, each named once per run.
QStringList TakeRefusedSettingsFiles();

class TCustomIniFile {
public:
    explicit TCustomIniFile(QString fileName);
    virtual ~TCustomIniFile();
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const QString& FileName() const { return fileName_; }

    QString ReadString(const QString& section, const QString& ident, const QString& def) const;
    // Raises EIniFileException for a name or value that would break the file's structure
    // (line breaks, a key holding '=') and when the file cannot be written.
    void WriteString(const QString& section, const QString& ident, const QString& value);
    // Decimal, or hex with "$" or "0x"; the default for anything else.
    int ReadInteger(const QString& section, const QString& ident, int def) const;
    void WriteInteger(const QString& section, const QString& ident, int value);
    bool ReadBool(const QString& section, const QString& ident, bool def) const;
    void WriteBool(const QString& section, const QString& ident, bool value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;
    void ReadSection(const QString& section, QStringList& keys) const;
    void ReadSections(QStringList& sections) const;
    void ReadSectionValues(const QString& section, QStringList& lines) const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& ident);

    // Writes the file now (atomically).
    virtual void UpdateFile();

    // The file's content as it would be written, and a load from bytes (the file name is kept).
    QByteArray ToBytes() const;
    void LoadFromBytes(const QByteArray& bytes);

    // Files larger than this are not read, and never overwritten.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

protected:
    // Called after every change; TIniFile saves here.
    virtual void Changed() {}
    // Re-read the file before each operation when it changed on disk (another object or program
    // wrote it), so that write-through objects on one file never undo each other's changes.
    void SetFollowFile(bool on) { followFile_ = on; }

private:
    enum class Kind : uint8_t { Other, Section, Key };
    struct Line {
        QByteArray text; // without its line end
        QByteArray eol;  // "\n", "\r\n" or empty for a last line without one
        Kind kind = Kind::Other;
        QString name;    // section or key name, trimmed
        int valueStart = 0; // Key: index in the decoded text where the value begins
    };

    void Load() const;
    void LoadBytes(const QByteArray& bytes) const;
    void Sync() const;
    QByteArray FileStamp() const;
    void Parse(Line& line) const;
    QString Decode(const QByteArray& bytes) const;
    QByteArray Encode(const QString& text);
    int FindKey(const QString& section, const QString& ident) const;
    // The first line of each key in the section, in file order.
    std::vector<const Line*> SectionKeys(const QString& section) const;
    QByteArray DefaultEol() const;

    QString fileName_;
    mutable std::vector<Line> lines_;
    mutable QByteArray bom_;
    mutable bool utf8_ = true;
    mutable bool keepOut_ = false; // too large or no regular file: never read nor written
    mutable QByteArray stamp_;
    bool followFile_ = false;
};

// Every change is written to the file at once, and every operation sees the file as it is now.
class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(QString fileName) : TCustomIniFile(std::move(fileName)) { SetFollowFile(true); }

protected:
    void Changed() override { UpdateFile(); }
};

// Changes stay in memory until UpdateFile.
class TMemIniFile : public TCustomIniFile {
public:
    using TCustomIniFile::TCustomIniFile;
};

} // namespace glint
