#pragma once
// Real icons as a module holds them, made for the export benchmarks and kept between runs.
#include "bench/icon_dll.h"
#include "bench/smoke.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace glint::bench {

// Icon files made for a benchmark, the count of their images, or why they could not be made.
struct TIcons {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    QStringList files;
    int images = 0;
    QString error;
};

namespace module_icons {

// A program and its arguments, file names relative to the folder it runs in, so that the same
// command reads the same whatever folder it is made in.
struct TCommand {
    QString program;
    QStringList args;
    QByteArray Text() const { return (QStringList{program} + args).join(u' ').toUtf8() + '\n'; }
};

// Runs the command in folder with ImageMagick on one thread: the makers run side by side on the
// machine's cores, where ImageMagick's own threads would only compete with the other makers.
inline bool RunIn(const TCommand& c, const QString& folder)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MAGICK_THREAD_LIMIT"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(c.program, c.args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(c.program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The first line a tool prints about its version; the key of kept icons changes with it.
inline QByteArray ToolVersion(const QString& program, const QString& flag)
{
    QProcess p;
    p.start(program, {flag});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return "missing " + program.toUtf8() + '\n';
    return p.readAllStandardOutput().split('\n').value(0) + '\n';
}

// Runs every group of commands in folder, the groups side by side on at most the machine's cores,
// the commands of a group in order. False when one failed (the rest are then not started).
inline bool RunGroups(const std::vector<std::vector<TCommand>>& groups, const QString& folder)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (size_t k = next++; k < groups.size() && !failed; k = next++)
            for (const TCommand& c : groups[k])
                if (!RunIn(c, folder)) {
                    failed = true;
                    break;
                }
    };
    const size_t count = std::min(groups.size(), size_t(std::max(1, QThread::idealThreadCount())));
    std::vector<std::thread> threads;
    for (size_t t = 1; t < count; ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    return !failed;
}

// Makes the icons in the empty folder: the groups' pictures and icons, the module, and the icons
// taken out of it into folder/out as "real_14_N.ico", one per group. The error, or empty.
inline QString Make(const QString& folder, const std::vector<std::vector<TCommand>>& icons, const QByteArray& rc,
                    const std::vector<TCommand>& module)
{
    if (!RunGroups(icons, folder)) return QStringLiteral("imagemagick or icoutils could not make the icons");
    QFile script(folder + "/real.rc"), source(folder + "/real.c");
    if (!script.open(QIODevice::WriteOnly) || script.write(rc) != rc.size() || !source.open(QIODevice::WriteOnly) ||
        source.write("int unused(void) { return 0; }\n") <= 0)
        return QStringLiteral("cannot write the module's sources");
    script.close();
    source.close();
    if (!QDir(folder).mkpath(QStringLiteral("out")) || !RunGroups({module}, folder))
        return QStringLiteral("mingw-w64 or wrestool could not build or read the module (binutils-mingw-w64, icoutils)");
    const QString out = folder + "/out/";
    const QStringList made = QDir(out).entryList({"*.ico"}, QDir::Files, QDir::Name);
    if (made.size() != qsizetype(icons.size()))
        return QStringLiteral("wrestool gave %1 icons of %2").arg(made.size()).arg(icons.size());
    for (const QString& name : made) {
        // "real.dll_14_N.ico" without the dot, which the export's names would not keep.
        QString renamed = name;
        renamed.replace(QStringLiteral("real.dll"), QStringLiteral("real"));
        if (renamed != name && !QFile::rename(out + name, out + renamed))
            return QStringLiteral("cannot rename %1").arg(name);
    }
    return {};
}

// The benchmark's own copies of the kept icons in from, in a folder named as the one a module's
// icons are taken to, added to t with the count of their images.
inline void TakeCopies(const QString& from, TIcons& t)
{
    const QString out = t.dir->path() + "/out/";
    QDir().mkpath(out);
    for (const QFileInfo& f : QDir(from).entryInfoList({"*.ico"}, QDir::Files, QDir::Name)) {
        const QString path = out + f.fileName();
        QFile ico(path);
        if (!QFile::copy(f.filePath(), path) || !ico.open(QIODevice::ReadOnly)) continue;
        const QByteArray head = ico.read(6);
        if (head.size() < 6) continue;
        t.files << path;
        t.images += uint8_t(head[4]) | uint8_t(head[5]) << 8;
    }
}

} // namespace module_icons

// Real icons as a module holds them: Adwaita's full-colour pictures of one name packed by icotool
// (32-bit bitmaps of 16 to 48, of 64 and 96 and a PNG 256 where the theme has a 512 picture to
// make them from, and 8-bit bitmaps of 16, 32 and 48 quantised by ImageMagick), one group each in
// a DLL built by windres, then taken out again by `wrestool -x -t 14`. Made once and kept under
// the cache folder ($XDG_CACHE_HOME/glintmark-bench), keyed by every command that makes them, the
// theme files they read (size and time) and the tools' versions; made again when one changes.
inline const TIcons& ModuleIcons() {
    static const TIcons icons = [] {
        using module_icons::TCommand;
        TIcons t;
        const QString theme = QStringLiteral("/usr/share/icons/Adwaita/");
        // Full-colour pictures (the symbolic ones are flat masks); every name with a 48 one.
        QStringList names;
        QDirIterator it(theme + "48x48", {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (const QString name = it.next().mid(theme.size() + 6); !name.contains(u"symbolic"))
                names << name;
        names.sort();
        names = names.mid(0, bench::Scale(225, 4));
        if (names.isEmpty()) {
            t.error = "no full-colour Adwaita icons of 48 pixels (adwaita-icon-theme)";
            return t;
        }
        QByteArray key = "module icons 1\n", rc;
        std::vector<std::vector<TCommand>> groups;
        for (int k = 0; k < names.size(); ++k) {
            const auto picture = [&](int side) { return theme + QStringLiteral("%1x%1/").arg(side) + names[k]; };
            const QString q = QStringLiteral("q%1-").arg(k);
            // The theme's own picture of a side, else one ImageMagick makes from its largest; the
            // 8-bit ones quantised from the 32-bit ones.
            const bool big = QFile::exists(picture(512));
            QStringList convert;
            QStringList pack{"-c", "-o", QStringLiteral("g%1.ico").arg(k), "-b", "32"};
            for (int side : {16, 24, 32, 48, 64, 96, 256}) {
                if (side > 48 && !big) break;
                const QString made = q + QStringLiteral("%1.png").arg(side);
                const QString from = QFile::exists(picture(side)) ? picture(side) : picture(big ? 512 : 48);
                const QFileInfo read(from);
                key += from.toUtf8() + ' ' + QByteArray::number(read.size()) + ' ' +
                       QByteArray::number(read.lastModified().toMSecsSinceEpoch()) + '\n';
                convert << "(" << from;
                if (!QFile::exists(picture(side))) convert << "-resize" << QStringLiteral("%1x%1").arg(side);
                convert << "-write" << "PNG32:" + made;
                if (side <= 48 && side != 24) convert << "-colors" << "255" << "-write" << "PNG8:" + q + QStringLiteral("%1-8.png").arg(side);
                convert << ")";
                pack << (side == 256 ? QStringList{"-r", made} : QStringList{made});
            }
            pack << "-b" << "8" << q + "16-8.png" << q + "32-8.png" << q + "48-8.png";
            groups.push_back({{"convert-im6.q16", convert + QStringList{"null:"}}, {"icotool", pack}});
            key += groups.back()[0].Text() + groups.back()[1].Text();
            rc += QByteArray::number(k + 1) + " ICON \"g" + QByteArray::number(k) + ".ico\"\n";
        }
        const std::vector<TCommand> module{{"i686-w64-mingw32-windres", {"real.rc", "-O", "coff", "-o", "real.o"}},
                                           {"i686-w64-mingw32-gcc", {"-shared", "real.c", "real.o", "-o", "real.dll"}},
                                           {"wrestool", {"-x", "-t", "14", "-o", "out", "real.dll"}}};
        key += rc;
        for (const TCommand& c : module) key += c.Text();
        for (const char* tool : {"convert-im6.q16", "icotool", "wrestool"})
            key += module_icons::ToolVersion(tool, QStringLiteral("--version"));
        for (const char* tool : {"i686-w64-mingw32-windres", "i686-w64-mingw32-gcc"})
            key += module_icons::ToolVersion(tool, QStringLiteral("--version"));

        // Kept as module-icons-COUNT-HASH; a folder appears there whole (renamed into place) or not.
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/glintmark-bench";
        const QString prefix = QStringLiteral("module-icons-%1-").arg(names.size());
        const QString kept = cache + u'/' + prefix +
                             QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
        QString from = kept;
        if (!QFileInfo(kept).isDir()) {
            QDir().mkpath(cache);
            QTemporaryDir making(cache + "/making-XXXXXX");
            // Without a cache folder the icons are made and read where the benchmark's files are.
            const QString folder = making.isValid() ? making.path() : t.dir->path() + "/making";
            if (!making.isValid()) QDir().mkpath(folder);
            if (t.error = module_icons::Make(folder, groups, rc, module); !t.error.isEmpty()) return t;
            from = folder + "/out";
            QFile keyText(from + "/key.txt");
            if (making.isValid() && keyText.open(QIODevice::WriteOnly) && keyText.write(key) == key.size()) {
                keyText.close();
                // Another run may have put the same icons there first; either is whole.
                if (QDir().rename(from, kept) || QFileInfo(kept).isDir()) from = kept;
                // Icons made from what is no longer there are dropped.
                for (const QString& old : QDir(cache).entryList({prefix + '*'}, QDir::Dirs | QDir::NoDotAndDotDot))
                    if (cache + u'/' + old != kept) QDir(cache + u'/' + old).removeRecursively();
            }
        }
        module_icons::TakeCopies(from, t);
        if (t.files.size() != names.size())
            t.error = QStringLiteral("%1 of %2 icons could be read from %3").arg(t.files.size()).arg(names.size()).arg(from);
        return t;
    }();
    return icons;
}

} // namespace glint::bench
