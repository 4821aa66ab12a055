// Vector files (SVG, AI, PDF) exported as PNG by Inkscape, run as a separate process.
#include "iconformats/pictureimport.h"
#include "iconformats/fileformats.h"
#include "iconformats/pictureclasses.h"
#include "iconformats/pictureimport_private.h"
#include "iconformats/pngimage.h"
#include "foundation/registryvalues.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include "platform/bitmapgraphic.h"
#include "platform/bitmap_qt.h"
#include <QImage>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace glint {

namespace {

// Turns SVG, AI, PDF and metafile input into bitmaps by having Inkscape write a PNG, which
// TPNGImage then reads back. The loaders make a temporary folder and call RunInkscapeExport, which
// looks for the program if no path is known yet, asks its version to choose the option style, and
// runs it. The found path, the flag that a search was made and the wait limit are shared by all
// calls in the process. A missing program shows up as false from the export, which
// ConvertVectorFileToBitmap passes on and LoadMetafileToBitmap32 turns into an exception.
QString inkscapePath;
bool searched = false;
int searchCount = 0;
// The limit applies to each wait separately: the version query, the start and the export. With
// 60000 one export can therefore block for about three minutes before the process is killed.
int timeoutMs = 60000;

// Only an existing executable file with one of these two exact names passes, in any letter case.
// Registry commands may name some other SVG editor, and this test is what rejects them.
bool Accepted(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    const QString name = info.fileName().toLower();
    return (name == QLatin1String("inkscape") || name == QLatin1String("inkscape.exe")) && info.isFile() &&
           info.isExecutable();
}

// Major version from "Inkscape 1.2.2 (...)"; -1 when it cannot be told.
int InkscapeMajorVersion(const QString& program) {
    QProcess process;
    process.start(program, {QStringLiteral("--version")});
    // This also returns false when the program could not be started, so that case gives -1 as
    // well.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Inkscape\\s+(\\d+)\\.")).match(QString::fromUtf8(process.readAll()));
    // "Inkscape 0.92.4" gives 0 and "Inkscape 1.2.2" gives 1. RunInkscapeExport compares with 0
    // only, so an unknown version gets the newer options.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

void SetInkscapeTimeout(int milliseconds) { timeoutMs = milliseconds; }
// Makes the next export search again, even after an earlier search found nothing. The timeout is
// kept.
void ResetInkscapeSearch() {
    inkscapePath.clear();
    searched = false;
    searchCount = 0;
}
int InkscapeSearchCount() { return searchCount; }

QString InkscapeCommandPath(const QString& command) {
    QString text = command;
    // The quoted placeholder goes first, since removing the bare one would leave its quotes
    // behind. For example, "C:\Apps\inkscape.exe" "%1" ends as C:\Apps\inkscape.exe once the
    // quotes and the trailing space are gone. A command with further arguments keeps them in the
    // text, fails Accepted and gives an empty path.
    text.replace(QLatin1String("\"%1\""), QString()).replace(QLatin1String("%1"), QString());
    text.remove(u'"').remove(QLatin1String(",0"));
    text = text.trimmed();
    return Accepted(text) ? text : QString();
}

QString ReadInkscapeCommand(HKEY root, const QString& keyPath) {
    try {
        return InkscapeCommandPath(ReadRegString(root, keyPath));
    } catch (const Exception&) {
        return {}; // a value that is no text names no program
    }
}

QString FindInkscape() {
    // With the flag cleared, a direct call that finds nothing still lets the next export search
    // once more.
    searched = false;
    // The remembered path is tested again on each call, so a program removed since then leads to a
    // new search. Only real searches raise the counter.
    if (Accepted(inkscapePath)) return inkscapePath;
    ++searchCount;
    inkscapePath.clear();
    // The commands registered for SVG files come first: a user may have chosen another build.
    static const struct {
        HKEY root;
        const char* path;
    } registered[] = {
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\svgzfile\\shell\\edit\\command\\"},
        {HKEY_CLASSES_ROOT, "svgzfile\\shell\\edit\\command\\"},
        {HKEY_CLASSES_ROOT, "svgfile\\shell\\opennew\\command\\"},
        {HKEY_CLASSES_ROOT, "svgfile\\shell\\open\\command\\"},
        {HKEY_CLASSES_ROOT, "svgfile\\shell\\Inkscape\\command\\"},
        {HKEY_CLASSES_ROOT, "svgfile\\shell\\edit\\command\\"},
        {HKEY_CLASSES_ROOT, "Applications\\inkscape.exe\\shell\\open\\command\\"},
        {HKEY_CURRENT_USER, "Software\\Classes\\Applications\\inkscape.exe\\shell\\open\\command\\"},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Inkscape\\DisplayIcon"},
    };
    for (const auto& entry : registered) {
        inkscapePath = ReadInkscapeCommand(entry.root, QString::fromLatin1(entry.path));
        // A non-empty result has already passed Accepted inside InkscapeCommandPath. If no entry
        // fits, the last assignment leaves the path empty for the candidates below.
        if (!inkscapePath.isEmpty()) return inkscapePath;
    }
    // findExecutable gives an empty string when the search path has no such program, and Accepted
    // turns that down.
    const QString candidates[] = {QStandardPaths::findExecutable(QStringLiteral("inkscape")),
                                  QStringLiteral("/usr/bin/inkscape"), QStringLiteral("/usr/local/bin/inkscape")};
    for (const QString& candidate : candidates) {
        if (Accepted(candidate)) {
            inkscapePath = candidate;
            break;
        }
    }
    return inkscapePath;
}

bool RunInkscapeExport(const QString& sourceFile, const QString& pngFile, int width, int height) {
    const QFileInfo source(sourceFile);
    if (!source.isFile()) return false;
    // After one failed search the flag keeps later exports from repeating the registry and disk
    // lookups for every file.
    if (inkscapePath.isEmpty() && !searched) FindInkscape();
    bool made = false;
    // The output must not exist beforehand: an old file would pass the test below as a fresh
    // result. The callers use a new temporary folder for this reason.
    if (!inkscapePath.isEmpty() && !QFileInfo::exists(pngFile)) {
        // An absolute path: a name starting with "-" is then no option.
        const QString input = source.absoluteFilePath();
        QStringList arguments;
        // Version 0 takes the short options with the input after -f. Later versions take the
        // export options and the input as a plain last argument.
        if (InkscapeMajorVersion(inkscapePath) == 0) {
            arguments = {QStringLiteral("-f"), input, QStringLiteral("-e"), pngFile};
            if (width > 0 && height > 0)
                arguments << QStringLiteral("-w") << QString::number(width) << QStringLiteral("-h") << QString::number(height);
        } else {
            arguments = {QStringLiteral("--export-type=png"), QStringLiteral("--export-filename=") + pngFile};
            // A size is passed only when both sides are positive; otherwise Inkscape chooses the
            // size of the drawing.
            if (width > 0 && height > 0)
                arguments << QStringLiteral("--export-width=%1").arg(width) << QStringLiteral("--export-height=%1").arg(height);
            arguments << input;
        }
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(inkscapePath, arguments);
        if (process.waitForStarted(timeoutMs) && process.waitForFinished(timeoutMs)) {
            // Success is judged by a non-empty output file, not by the exit code.
            made = QFileInfo(pngFile).isFile() && QFileInfo(pngFile).size() > 0;
        } else if (process.state() != QProcess::NotRunning) {
            // Reached when a wait ran out with the process still active. A program that failed to
            // start is not running and needs no kill. The second wait lets the process end before
            // the QProcess object is destroyed.
            process.kill();
            process.waitForFinished(5000);
        }
    }
    searched = true;
    return made;
}

bool ConvertVectorFileToBitmap(const QString& sourceFile, TBitmap& image, TBitmap& mask, int threshold, int width,
                               int height) {
    // A private folder: nothing planted in the shared temporary folder is followed or removed.
    QTemporaryDir folder;
    if (!folder.isValid()) return false;
    // completeBaseName drops only the last suffix, so "logo.v2.svg" becomes "logo.v2.png".
    const QString pngFile = folder.filePath(QFileInfo(sourceFile).completeBaseName() + QStringLiteral(".png"));
    // False means that no PNG was made. A PNG that cannot be read raises an exception from the
    // loader instead, so callers have to handle both. The folder is deleted on either path when it
    // goes out of scope.
    if (!RunInkscapeExport(sourceFile, pngFile, width, height)) return false;
    TPNGImage png;
    png.LoadFromFile(pngFile);
    png.AssignToBitmapMask(&image, &mask, threshold);
    return true;
}

// Zero for width and height asks for the metafile's own size. The target bitmap is assigned last,
// so a failed export or load leaves it as it was.
void LoadMetafileToBitmap32(const QString& fileName, int width, int height, TBitmap& bitmap) {
    QTemporaryDir folder;
    if (!folder.isValid()) throw EFCreateError(QStringLiteral("Cannot create a temporary folder"));
    const QString pngFile = folder.filePath(QStringLiteral("picture.png"));
    if (!RunInkscapeExport(fileName, pngFile, width, height)) throw EInvalidGraphic(QStringLiteral("Unknown file format"));
    TPNGImage png;
    png.LoadFromFile(pngFile);
    TBitmap image;
    png.AssignTo(image);
    image.SetPixelFormat(pf32bit);
    bitmap.Assign(image);
}

namespace {

// Windows metafiles have no reader here: Inkscape exports them, and without it they are of an
// unknown format as any file no class reads.
class TInkscapeMetafile : public TBitmapGraphic {
public:
    explicit TInkscapeMetafile(QString extension) : extension_(std::move(extension)) {}
    QString ClassName() const override { return QStringLiteral("TInkscapeMetafile"); }

    void LoadFromFile(const QString& fileName) override { LoadMetafileToBitmap32(fileName, 0, 0, *bitmap_); }
    void LoadFromStream(TStream& stream) override {
        QTemporaryDir folder;
        if (!folder.isValid()) throw EFCreateError(QStringLiteral("Cannot create a temporary folder"));
        // A stream carries no file name, so the registered extension supplies the suffix of the
        // temporary copy.
        const QString source = folder.filePath(QStringLiteral("picture.") + extension_.toLower());
        {
            // The inner block closes the file before Inkscape, a separate process, opens it;
            // otherwise data could still be unwritten or the file locked.
            TFileStream out(source, fmCreate);
            out.CopyFrom(stream, stream.Remaining());
        }
        LoadFromFile(source);
    }
    void SaveToStream(TStream&) override { throw EInvalidGraphic(QStringLiteral("Metafiles cannot be saved")); }

private:
    QString extension_;
};

} // namespace

// Both formats share one class and differ in the extension handed to the constructor, which
// matters only when loading from a stream.
void RegisterMetafilePictures() {
    RegisterPictureClass(QStringLiteral("Metafile"), QStringLiteral("WMF"), QStringLiteral("Windows Metafile"),
                                 [] { return std::make_unique<TInkscapeMetafile>(QStringLiteral("wmf")); });
    RegisterPictureClass(QStringLiteral("Metafile"), QStringLiteral("EMF"), QStringLiteral("Enhanced Metafile"),
                                 [] { return std::make_unique<TInkscapeMetafile>(QStringLiteral("emf")); });
}

} // namespace glint
