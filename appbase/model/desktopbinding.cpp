/*
 * Makes the program the desktop's default for a file type, or gives the type back to the previous
 * default. SetFileAssociation looks the extension up in FileAssociations, edits the type's line in
 * mimeapps.list, keeps or restores the old line through a TRegistry key, and hands the new type
 * list to WriteEntryAndPackage. That list is read back from the desktop entry itself, so the entry
 * is the record of which types are bound. IsFileAssociated reads the same files and also guards
 * the unregistering. DesktopExecLine serves both to write the Exec value and to recognise it.
 */
#include "appbase/model/desktopbinding.h"

#include "foundation/windowutils_core.h"
#include "platform/inifile.h"
#include "platform/registry.h"
#include "platform/userfolder.h"
#include "platform/streams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace glint {

const std::array<TFileAssociation, 8> FileAssociations = {{
    {"icl", "application/x-glintmark-icl", "Icon Library", true},
    {"icc", "application/x-glintmark-icc", "Icon Collection", true},
    {"cur", "image/x-win-bitmap", "Windows Cursor", false},
    {"ani", "application/x-navi-animation", "Animated Cursor", false},
    {"ico", "image/vnd.microsoft.icon", "Windows Icon", false},
    {"icpr", "application/x-glintmark-icpr", "Icon Project", true},
    {"icns", "image/x-icns", "Mac OS Icon", false},
    {"rsrc", "application/x-glintmark-rsrc", "Mac OS Icon", true},
}};

const char* const GlintDesktopId = "glintmark.desktop";

namespace {

QString gProgram;

const QString DefaultApps = QStringLiteral("Default Applications");
const QString EntrySection = QStringLiteral("Desktop Entry");
const QString UndoKeyBase = QStringLiteral("Software\\Brightvale\\Glintmark\\FileExts\\.");
const QString UndoValue = QStringLiteral("ProgID_Undo_A");
constexpr int ToolTimeoutMs = 60000;


const TFileAssociation* Find(const QString& ext)
{
    for (const TFileAssociation& a : FileAssociations)
        if (ext.compare(QLatin1String(a.Ext), Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

QString MimeAppsFile() { return UserConfigHome() + QStringLiteral("mimeapps.list"); }
QString EntryFile() { return UserDataHome() + QStringLiteral("/applications/") + QLatin1String(GlintDesktopId); }
QString PackageFile() { return UserDataHome() + QStringLiteral("/mime/packages/glintmark.xml"); }

// Trimming can turn a blank part into an empty one that SkipEmptyParts has not caught, hence the
// second removal: "a.desktop; ;b.desktop;" gives two ids.
QStringList Ids(const QString& value)
{
    QStringList ids = value.split(u';', Qt::SkipEmptyParts);
    for (QString& id : ids)
        id = id.trimmed();
    ids.removeAll(QString());
    return ids;
}

// The types our entry lists, when the entry is there.
QStringList EntryTypes(bool* runsUs = nullptr)
{
    if (runsUs)
        *runsUs = false;
    if (!QFileInfo(EntryFile()).isFile())
        return {};
    const TIniFile entry(EntryFile());
    // Ours only if Exec matches the line that would be written now; an entry left by a copy at
    // another path does not count.
    if (runsUs) {
        const QString exec = DesktopExecLine(AssociationProgram());
        *runsUs = !exec.isEmpty() && entry.ReadString(EntrySection, QStringLiteral("Exec"), QString()) == exec;
    }
    return Ids(entry.ReadString(EntrySection, QStringLiteral("MimeType"), QString()));
}

// QSaveFile leaves the existing file in place until the commit, so a failed write does not cut it
// short. The callers here ignore the result.
bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && CommitSaveFile(file);
}

QByteArray XmlText(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

// Our entry lists the types; it goes with its last type. Our own types follow the entry.
void WriteEntryAndPackage(const QStringList& types)
{
    if (types.isEmpty()) {
        QFile::remove(EntryFile());
    } else {
        // A path that cannot be quoted ends the whole update here, leaving the entry and the
        // package as they were.
        const QString exec = DesktopExecLine(AssociationProgram());
        if (exec.isEmpty())
            return;
        QByteArray text = "[Desktop Entry]\nType=Application\nName=Glintmark\n"
                          "Comment=Edit Windows icons, cursors and icon libraries\n";
        text += "Exec=" + exec.toUtf8() + "\nTerminal=false\nCategories=Graphics;2DGraphics;\n";
        text += "MimeType=" + types.join(u';').toUtf8() + ";\n";
        WriteWhole(EntryFile(), text);
    }
    // Rebuilt whole from the table, so a type that left the list loses its definition without any
    // editing of the old file.
    QByteArray xml;
    for (const TFileAssociation& a : FileAssociations) {
        if (!a.OwnType || !types.contains(QLatin1String(a.Mime)))
            continue;
        xml += "  <mime-type type=\"" + QByteArray(a.Mime) + "\">\n    <comment>" + XmlText(QLatin1String(a.Description)) +
               "</comment>\n";
        if (QLatin1String(a.Ext) == QLatin1String("icc"))
            // *.icc is also the colour profiles' glob: the content tells the two apart.
            xml += "    <magic priority=\"80\"><match type=\"string\" offset=\"0\" value=\"ICC0\"/></magic>\n";
        xml += "    <glob pattern=\"*." + QByteArray(a.Ext) + "\"/>\n  </mime-type>\n";
    }
    if (xml.isEmpty())
        QFile::remove(PackageFile());
    else
        WriteWhole(PackageFile(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
                                      xml + "</mime-info>\n");
    // Both tools run after a removal too, so that their databases forget the dropped types; the
    // folders are made first because they may not exist yet.
    QDir().mkpath(UserDataHome() + QStringLiteral("/mime/packages"));
    RunAndWait(QStringLiteral("update-mime-database"), {UserDataHome() + QStringLiteral("/mime")}, QString(),
               ToolTimeoutMs);
    QDir().mkpath(UserDataHome() + QStringLiteral("/applications"));
    RunAndWait(QStringLiteral("update-desktop-database"), {UserDataHome() + QStringLiteral("/applications")}, QString(),
               ToolTimeoutMs);
}

} // namespace

QString UserDataHome()
{
    const QString value = qEnvironmentVariable("XDG_DATA_HOME");
    return value.startsWith(u'/') ? QDir::cleanPath(value) : QDir::homePath() + QStringLiteral("/.local/share");
}

void SetAssociationProgram(const QString& path) { gProgram = path; }

QString AssociationProgram()
{
    return gProgram.isEmpty() ? QCoreApplication::applicationFilePath() : gProgram;
}

// Escapes in two layers, and the order matters: the backslashes added for the quotes must be
// doubled too. /opt/a$b becomes /opt/a\$b, then /opt/a\\$b; a backslash in the path ends as four.
// A control character gives an empty result, since a line break would end the key's line.
QString DesktopExecLine(const QString& program)
{
    QString quoted;
    for (const QChar c : program) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {};
        // Inside the quotes these four are escaped with a backslash ...
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // ... and a string value escapes each backslash once more; a literal % is doubled.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\")).replace(QStringLiteral("%"), QStringLiteral("%%"));
    return u'"' + quoted + QStringLiteral("\" %F");
}

bool IsFileAssociated(const QString& ext, const QString& progId)
{
    const TFileAssociation* a = Find(ext);
    if (!a)
        return false;
    // The left operand of || is evaluated first, so EntryTypes has set runsUs by the time it is
    // tested.
    bool runsUs = false;
    if (!EntryTypes(&runsUs).contains(QLatin1String(a->Mime)) || !runsUs)
        return false;
    const TIniFile apps(MimeAppsFile());
    // Being listed further down is not enough: only the first id counts as the default.
    const QStringList ids = Ids(apps.ReadString(DefaultApps, QLatin1String(a->Mime), QString()));
    return !ids.isEmpty() && ids.first() == progId;
}

void SetFileAssociation(bool doRegister, bool, bool, const QString& ext,
                        const QString& progId, const QString&, const QString&, int)
{
    const TFileAssociation* a = Find(ext);
    if (!a)
        return;
    // Without this, unregistering would overwrite a default the user has since given to another
    // program.
    if (!doRegister && !IsFileAssociated(ext, progId))
        return;
    const QString mime = QLatin1String(a->Mime);
    TIniFile apps(MimeAppsFile());
    TRegistry store;
    const QString undoKey = UndoKeyBase + ext.toLower();
    // Read before anything is written: the types already bound must be carried into the rewritten
    // entry.
    QStringList types = EntryTypes();
    if (doRegister) {
        // The raw line is saved, not the split ids. With progId "glintmark.desktop", an old
        // "other.desktop;" goes to the undo value and the line becomes
        // "glintmark.desktop;other.desktop;"; unregistering writes "other.desktop;" back.
        const QString old = apps.ReadString(DefaultApps, mime, QString());
        QStringList ids = Ids(old);
        // A repeated registration never saves our own id as the previous choice.
        if (!ids.isEmpty() && ids.first() != progId && store.OpenKey(undoKey, true)) {
            store.WriteString(UndoValue, old);
            store.CloseKey();
        }
        // Removed before it is prepended, so our id stands first and only once.
        ids.removeAll(progId);
        ids.prepend(progId);
        QDir().mkpath(UserConfigHome());
        apps.WriteString(DefaultApps, mime, ids.join(u';') + u';');
        if (!types.contains(mime))
            types << mime;
        WriteEntryAndPackage(types);
        return;
    }
    QString saved;
    // The undo value is used up on reading, so a later unregistering does not restore an outdated
    // choice. With none saved, the type's line is deleted.
    if (store.OpenKey(undoKey, false)) {
        saved = store.ReadString(UndoValue);
        store.DeleteValue(UndoValue);
        store.CloseKey();
        store.DeleteKey(undoKey);
    }
    if (saved.isEmpty())
        apps.DeleteKey(DefaultApps, mime);
    else
        apps.WriteString(DefaultApps, mime, saved);
    // The type leaves our entry, and with it our own definition of it.
    types.removeAll(mime);
    WriteEntryAndPackage(types);
}

} // namespace glint
