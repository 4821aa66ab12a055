/*
 * Builds test libraries by running external tools in one temporary directory, and hands out paths
 * to the results. The constructor makes the pictures, packs them into g.ico, writes a resource
 * script naming that icon once per group, then compiles and links it with each toolchain. The
 * first step that fails returns early and leaves ok false, so ok has to be checked before a path
 * is used. IconDll() keeps the one shared instance, built on its first call and removed with its
 * directory at exit.
 */
#pragma once
// A 200-group icon library built once per run: a mingw-built DLL (32- and 64-bit twins), each
// group 16, 24, 32 and 48 pixels made by ImageMagick and a PNG-compressed 256, packed by icotool.
#include "bench/smoke.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

namespace glint::bench {

inline const int kDllGroups = Scale(200, 10);

struct TIconDll {
    QTemporaryDir dir;
    bool ok = false;
    QString Path(const QString& n) const { return dir.path() + "/" + n; }

    TIconDll()
    {
        const QString d = dir.path() + "/";
        QStringList pngs;
        for (int side : {16, 24, 32, 48}) {
            const QString p = d + QString("s%1.png").arg(side);
            if (!Run("convert-im6.q16", {"-seed", QString::number(side), "-size", QString("%1x%1").arg(side),
                                         "plasma:fractal", "PNG32:" + p}))
                return;
            pngs << p;
        }
        if (!Run("convert-im6.q16", {"-seed", "9", "-size", "256x256", "plasma:fractal", "PNG32:" + d + "big.png"}))
            return;
        if (!Run("icotool", QStringList{"-c", "-o", d + "g.ico"} + pngs + QStringList{"-r", d + "big.png"}))
            return;
        QByteArray rc;
        for (int g = 1; g <= kDllGroups; ++g)
            rc += QByteArray::number(g) + " ICON \"g.ico\"\n";
        QFile f(d + "lib.rc");
        if (!f.open(QIODevice::WriteOnly) || f.write(rc) != rc.size())
            return;
        // Closing flushes the buffered script to disk; windres, a separate process, reads it by
        // name below.
        f.close();
        QFile c(d + "lib.c");
        if (!c.open(QIODevice::WriteOnly))
            return;
        c.write("int unused(void) { return 0; }\n");
        c.close();
        // The tools run inside the directory, so the relative names here and the g.ico named in
        // lib.rc resolve there.
        for (const char* bits : {"32", "64"}) {
            const QString prefix = QString(bits) == "32" ? "i686-w64-mingw32-" : "x86_64-w64-mingw32-";
            if (!Run(prefix + "windres", {"lib.rc", "-O", "coff", "-o", QString("lib%1.o").arg(bits)}, dir.path()))
                return;
            if (!Run(prefix + "gcc", {"-shared", "lib.c", QString("lib%1.o").arg(bits), "-o", QString("lib%1.dll").arg(bits)},
                     dir.path()))
                return;
        }
        ok = true;
    }

    // False when the program cannot start, outlasts timeoutMs or exits with a nonzero code; its
    // error output is then passed on.
    static bool Run(const QString& program, const QStringList& args, const QString& dir = {}, int timeoutMs = 600000)
    {
        QProcess p;
        if (!dir.isEmpty())
            p.setWorkingDirectory(dir);
        p.start(program, args);
        if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
            return false;
        }
        return true;
    }
};

inline TIconDll& IconDll()
{
    static TIconDll f;
    return f;
}

} // namespace glint::bench
