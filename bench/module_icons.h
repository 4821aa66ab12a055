#pragma once
// Real icons as a module holds them, made once per run for the export benchmarks.
#include "bench/icon_dll.h"
#include "bench/smoke.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace glint::bench {

// Icon files made for a benchmark, the count of their images, or why they could not be made.
struct TIcons {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    QStringList files;
    int images = 0;
    QString error;
};

// Real icons as a module holds them: Adwaita's full-colour pictures of one name packed by icotool
// (32-bit bitmaps of 16 to 48, of 64 and 96 and a PNG 256 where the theme has a 512 picture to
// make them from, and 8-bit bitmaps of 16, 32 and 48 quantised by ImageMagick), one group each in
// a DLL built by windres, then taken out again by `wrestool -x -t 14`.
inline const TIcons& ModuleIcons() {
    static const TIcons icons = [] {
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
        const QString d = t.dir->path() + u'/';
        QByteArray rc;
        for (int k = 0; k < names.size(); ++k) {
            const auto picture = [&](int side) { return theme + QStringLiteral("%1x%1/").arg(side) + names[k]; };
            const QString q = d + QStringLiteral("q%1-").arg(k);
            // The theme's own picture of a side, else one ImageMagick makes from its largest; the
            // 8-bit ones quantised from the 32-bit ones.
            const bool big = QFile::exists(picture(512));
            QStringList convert;
            QStringList pack{"-c", "-o", d + QStringLiteral("g%1.ico").arg(k), "-b", "32"};
            for (int side : {16, 24, 32, 48, 64, 96, 256}) {
                if (side > 48 && !big) break;
                const QString made = q + QStringLiteral("%1.png").arg(side);
                convert << "(" << (QFile::exists(picture(side)) ? picture(side) : picture(big ? 512 : 48));
                if (!QFile::exists(picture(side))) convert << "-resize" << QStringLiteral("%1x%1").arg(side);
                convert << "-write" << "PNG32:" + made;
                if (side <= 48 && side != 24) convert << "-colors" << "255" << "-write" << "PNG8:" + q + QStringLiteral("%1-8.png").arg(side);
                convert << ")";
                pack << (side == 256 ? QStringList{"-r", made} : QStringList{made});
            }
            pack << "-b" << "8" << q + "16-8.png" << q + "32-8.png" << q + "48-8.png";
            if (!bench::TIconDll::Run("convert-im6.q16", convert + QStringList{"null:"}) || !bench::TIconDll::Run("icotool", pack)) {
                t.error = "imagemagick or icoutils could not make the icons";
                return t;
            }
            rc += QByteArray::number(k + 1) + " ICON \"g" + QByteArray::number(k) + ".ico\"\n";
        }
        QFile script(d + "real.rc"), source(d + "real.c");
        if (!script.open(QIODevice::WriteOnly) || script.write(rc) != rc.size() || !source.open(QIODevice::WriteOnly) ||
            source.write("int unused(void) { return 0; }\n") <= 0) {
            t.error = "cannot write the module's sources";
            return t;
        }
        script.close();
        source.close();
        const QString out = d + "out";
        if (!QDir().mkpath(out) ||
            !bench::TIconDll::Run("i686-w64-mingw32-windres", {"real.rc", "-O", "coff", "-o", "real.o"}, t.dir->path()) ||
            !bench::TIconDll::Run("i686-w64-mingw32-gcc", {"-shared", "real.c", "real.o", "-o", "real.dll"}, t.dir->path()) ||
            !bench::TIconDll::Run("wrestool", {"-x", "-t", "14", "-o", out, d + "real.dll"})) {
            t.error = "mingw-w64 or wrestool could not build or read the module (binutils-mingw-w64, icoutils)";
            return t;
        }
        for (const QFileInfo& f : QDir(out).entryInfoList({"*.ico"}, QDir::Files, QDir::Name)) {
            // "real.dll_14_N.ico" without the dot, which the export's names would not keep.
            const QString path = out + u'/' + f.fileName().replace(QStringLiteral("real.dll"), QStringLiteral("real"));
            QFile ico(f.filePath());
            if (!ico.rename(path) || !ico.open(QIODevice::ReadOnly)) continue;
            const QByteArray head = ico.read(6);
            if (head.size() < 6) continue;
            t.files << path;
            t.images += uint8_t(head[4]) | uint8_t(head[5]) << 8;
        }
        if (t.files.size() != names.size()) t.error = QStringLiteral("wrestool gave %1 icons of %2").arg(t.files.size()).arg(names.size());
        return t;
    }();
    return icons;
}

} // namespace glint::bench
