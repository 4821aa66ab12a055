#pragma once
// Icons as Windows modules ship them: every icon group of Wine's PE modules (Debian's package
// libwine, the x86-64 modules), taken out by `wrestool -x -t 14` as they are: 1-, 4-, 8-, 24- and
// 32-bit bitmaps, PNG 256s of several colour types, several images of one size and depth in one
// group. The package is fetched by `apt-get download` (it is not installed: its dependencies are
// hundreds of MB), only the modules below are unpacked from it, and the icons are kept under the
// benchmark cache ($XDG_CACHE_HOME/glintmark-bench) keyed by the package's version, the modules
// and wrestool's version. A smoke run takes user32.dll's seven groups alone.
#include "bench/module_icons.h"

#include <QRegularExpression>

namespace glint::bench {

namespace shipped_icons {

// The modules of libwine 8.0 that hold icon groups (shell32.dll 184 of the 225).
inline QStringList Modules()
{
    if (Smoke()) return {QStringLiteral("user32.dll")};
    return {"shell32.dll", "comdlg32.dll", "user32.dll",   "regedit.exe",  "comctl32.dll", "taskmgr.exe",
            "winecfg.exe", "wordpad.exe",  "winhlp32.exe", "winemine.exe", "winefile.exe", "notepad.exe",
            "msiexec.exe", "iexplore.exe", "hh.exe",       "cmd.exe"};
}

// The program's output and exit; false (with what it said in error) when it failed.
inline bool Run(const QString& program, const QStringList& args, const QString& folder, QByteArray& out,
                QString& error, int timeoutMs = 600000)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = QStringLiteral("%1 %2 failed: %3")
                    .arg(program, args.join(u' '), QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        if (p.error() == QProcess::FailedToStart) error = program + QStringLiteral(" did not start");
        return false;
    }
    out = p.readAllStandardOutput();
    return true;
}

// The version apt would fetch of libwine; empty (and error set) when apt knows none.
inline QString CandidateVersion(QString& error)
{
    QByteArray out;
    if (!Run(QStringLiteral("apt-cache"), {"policy", "libwine"}, QDir::tempPath(), out, error)) return {};
    static const QRegularExpression candidate(QStringLiteral("Candidate: *(\\S+)"));
    const auto m = candidate.match(QString::fromUtf8(out));
    if (!m.hasMatch() || m.captured(1) == u"(none)") {
        error = QStringLiteral("apt knows no version of libwine (its package lists are missing: apt-get update)");
        return {};
    }
    return m.captured(1);
}

// Fetches libwine of the version into the empty folder, unpacks the modules and takes their icon
// groups out into folder/out, named "MODULE-EXT_14_NAME_LANG.ico" (the module's dot would end
// the export's item names). The error, or empty.
inline QString Make(const QString& folder, const QString& version, const QStringList& modules)
{
    QByteArray out;
    QString error;
    if (!Run(QStringLiteral("apt-get"), {"download", "libwine=" + version}, folder, out, error))
        return QStringLiteral("the package libwine %1 could not be fetched (%2)").arg(version, error);
    const QStringList debs = QDir(folder).entryList({"libwine_*.deb"}, QDir::Files);
    if (debs.size() != 1) return QStringLiteral("apt-get download left no libwine package in %1").arg(folder);
    // Only the modules are taken from the package's data, not its 650 MB.
    QProcess unpack, untar;
    unpack.setStandardOutputProcess(&untar);
    unpack.setWorkingDirectory(folder);
    untar.setWorkingDirectory(folder);
    QStringList members{"-x", "--wildcards"};
    for (const QString& m : modules) members << "*-windows/" + m;
    unpack.start(QStringLiteral("dpkg-deb"), {"--fsys-tarfile", debs.front()});
    untar.start(QStringLiteral("tar"), members);
    const bool unpacked = unpack.waitForFinished(600000) && untar.waitForFinished(600000) &&
                          unpack.exitStatus() == QProcess::NormalExit && unpack.exitCode() == 0 &&
                          untar.exitStatus() == QProcess::NormalExit && untar.exitCode() == 0;
    QFile::remove(folder + u'/' + debs.front());
    if (!unpacked)
        return QStringLiteral("the modules could not be unpacked from %1 (dpkg-deb, tar): %2")
            .arg(debs.front(), QString::fromLocal8Bit(unpack.readAllStandardError() + untar.readAllStandardError()).trimmed());
    if (!QDir(folder).mkpath(QStringLiteral("out"))) return QStringLiteral("cannot make %1/out").arg(folder);
    for (const QString& m : modules) {
        QDirIterator it(folder, {m}, QDir::Files, QDirIterator::Subdirectories);
        const QString path = it.hasNext() ? it.next() : QString();
        if (path.isEmpty() || !path.contains(QStringLiteral("-windows/")))
            return QStringLiteral("libwine %1 holds no module %2").arg(version, m);
        const int before = int(QDir(folder + "/out").entryList({"*.ico"}, QDir::Files).size());
        if (!Run(QStringLiteral("wrestool"), {"-x", "-t", "14", "-o", folder + "/out", path}, folder, out, error))
            return error + QStringLiteral(" (icoutils)");
        QFile::remove(path);
        if (int(QDir(folder + "/out").entryList({"*.ico"}, QDir::Files).size()) == before)
            return QStringLiteral("wrestool took no icon group out of %1").arg(m);
    }
    for (const QString& name : QDir(folder + "/out").entryList({"*.ico"}, QDir::Files)) {
        const qsizetype dot = name.indexOf(u'.');
        QString renamed = name;
        renamed[dot] = u'-';
        if (!QFile::rename(folder + "/out/" + name, folder + "/out/" + renamed))
            return QStringLiteral("cannot rename %1").arg(name);
    }
    return {};
}

} // namespace shipped_icons

inline const TIcons& ShippedIcons()
{
    static const TIcons icons = [] {
        TIcons t;
        const QStringList modules = shipped_icons::Modules();
        const QString version = shipped_icons::CandidateVersion(t.error);
        if (version.isEmpty()) return t;
        QByteArray key = "shipped icons 1\nlibwine " + version.toUtf8() + '\n' + modules.join(u' ').toUtf8() + '\n' +
                         module_icons::ToolVersion(QStringLiteral("wrestool"), QStringLiteral("--version"));
        // Kept as shipped-icons-MODULES-HASH, whole or not at all (made aside, renamed into place).
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/glintmark-bench";
        const QString prefix = QStringLiteral("shipped-icons-%1-").arg(modules.size());
        const QString kept = cache + u'/' + prefix +
                             QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
        QString from = kept;
        // Where the icons are made; kept until they are copied.
        std::unique_ptr<QTemporaryDir> making;
        if (!QFileInfo(kept).isDir()) {
            QDir().mkpath(cache);
            making = std::make_unique<QTemporaryDir>(cache + "/making-XXXXXX");
            const QString folder = making->isValid() ? making->path() : t.dir->path() + "/making";
            if (!making->isValid()) QDir().mkpath(folder);
            if (t.error = shipped_icons::Make(folder, version, modules); !t.error.isEmpty()) return t;
            from = folder + "/out";
            QFile keyText(from + "/key.txt");
            if (making->isValid() && keyText.open(QIODevice::WriteOnly) && keyText.write(key) == key.size()) {
                keyText.close();
                if (QDir().rename(from, kept) || QFileInfo(kept).isDir()) from = kept;
                // Icons of another version are dropped.
                for (const QString& old : QDir(cache).entryList({prefix + '*'}, QDir::Dirs | QDir::NoDotAndDotDot))
                    if (cache + u'/' + old != kept) QDir(cache + u'/' + old).removeRecursively();
            }
        }
        module_icons::TakeCopies(from, t);
        if (t.files.isEmpty()) t.error = QStringLiteral("no icon could be read from %1").arg(from);
        return t;
    }();
    return icons;
}

} // namespace glint::bench
