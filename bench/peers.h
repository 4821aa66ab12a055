#pragma once
// Peers that the big-picture readers are measured against in the same run, each timed as it is
// fair to time it: Pillow loading the file inside its own process against our load of the same
// file inside this process, and ImageMagick's whole `convert FILE null:` against a whole process
// of ours loading the file (this program run again with --load FILE), the sides alternated. Before
// timing, the RGB bytes every side decoded are compared.
#include "bench/smoke.h"
#include "platform/bitmap.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

namespace glint::bench {

inline const char* const kIm = "convert-im6.q16";

// An RGB picture written by ImageMagick with the options given (4000 x 3000, in smoke mode
// 400 x 300), made once per name.
inline QString BigPicture(const QString& name, const QStringList& options) {
    static QTemporaryDir dir;
    static std::map<QString, QString> made;
    auto it = made.find(name);
    if (it != made.end()) return it->second;
    const QString file = dir.filePath(name);
    const int w = Scale(4000, 400), h = Scale(3000, 300);
    QProcess p;
    p.start(kIm, QStringList{"-size", QStringLiteral("%1x%2").arg(w).arg(h), "gradient:#ff2000-#0030ff", "-fill", "#40c060",
                             "-draw", QStringLiteral("circle %1,%2 %1,%3").arg(w / 2).arg(h / 2).arg(h / 10), "-attenuate",
                             "0.2", "+noise", "Uniform", "-depth", "8"} +
                     options + QStringList{file});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) std::fprintf(stderr, "convert failed (imagemagick-6.q16)\n");
    return made[name] = file;
}

// The MD5 of a bitmap's pixels as RGB bytes, rows top first (alpha left out).
inline QByteArray RgbDigest(const TBitmap& bitmap) {
    TBitmap copy;
    const TBitmap* b = &bitmap;
    if (b->PixelFormat() != pf24bit && b->PixelFormat() != pf32bit && b->PixelFormat() != pfDevice) {
        copy.Assign(bitmap);
        copy.SetPixelFormat(pf24bit);
        b = &copy;
    }
    const int step = b->PixelFormat() == pf24bit ? 3 : 4;
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray row(b->Width() * 3, Qt::Uninitialized);
    for (int y = 0; y < b->Height(); ++y) {
        const uint8_t* p = b->ScanLine(y);
        for (int x = 0; x < b->Width(); ++x, p += step) {
            row[3 * x] = char(p[2]);
            row[3 * x + 1] = char(p[1]);
            row[3 * x + 2] = char(p[0]);
        }
        hash.addData(row);
    }
    return hash.result().toHex();
}

// Loads the file into this process and returns the bitmap decoded, for a picture of several
// frames the last one composed (valid until the next call).
using TLoad = std::function<const TBitmap&(const QString& file)>;

struct TPeerRun {
    double seconds = 0;  // best of the runs; 0 when the peer failed
    QByteArray digest;   // RGB digest of what it decoded
};

// Pillow loading the file (every frame of it), timed inside its process (best of the runs), and
// the digest of the RGB pixels of its last frame taken after the timing.
inline TPeerRun Pillow(const QString& file, int runs) {
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c",
             "import sys, time, hashlib\nfrom PIL import Image\nbest = 1e9\nfor _ in range(int(sys.argv[2])):\n"
             "    t = time.perf_counter(); im = Image.open(sys.argv[1]); im.load()\n"
             "    if getattr(im, 'is_animated', False):\n"
             "        for i in range(1, im.n_frames):\n            im.seek(i); im.load()\n"
             "    best = min(best, time.perf_counter() - t)\n"
             "print(best)\nprint(hashlib.md5(im.convert('RGB').tobytes()).hexdigest())",
             file, QString::number(runs)});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "Pillow failed (python3-pil): %s\n", p.readAllStandardError().constData());
        return {};
    }
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    if (lines.size() != 2) return {};
    return {lines[0].toDouble(), lines[1].trimmed()};
}

// Wall seconds of one run of a whole process; 0 when it failed.
inline double ProcessSeconds(const QString& program, const QStringList& args) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return 0;
    }
    return t.nsecsElapsed() / 1e9;
}

// The digest of ImageMagick's decoding of the file's last frame (composed over the ones before)
// as 8-bit RGB.
inline QByteArray ImageMagickDigest(const QString& file) {
    QProcess p;
    p.start(kIm, {file, "-coalesce", "-delete", "0--2", "-depth", "8", "rgb:-"});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return {};
    return QCryptographicHash::hash(p.readAllStandardOutput(), QCryptographicHash::Md5).toHex();
}

inline QString& SelfPath() {
    static QString self;
    return self;
}

// Checks that ours, Pillow and ImageMagick decode the same RGB pixels, then times ours in this
// process against Pillow in its own (both from the file), and a whole process of ours against
// ImageMagick's `convert FILE null:` (with frames: `convert FILE -coalesce null:`, which composes
// them as ours and Pillow do). Every iteration runs each side once, the order swapped from one
// iteration to the next; the best of each side's runs is kept.
inline void TimeAgainstPeers(benchmark::State& state, const QString& file, const TLoad& load, bool frames = false) {
    const QByteArray ours = RgbDigest(load(file)), magick = ImageMagickDigest(file);
    const TPeerRun check = Pillow(file, 1);
    if (check.digest != ours || magick != ours) {
        state.SkipWithError(qPrintable(QStringLiteral("decoded pixels differ: ours %1, Pillow %2, ImageMagick %3")
                                           .arg(QString(ours), QString(check.digest), QString(magick))));
        return;
    }
    const QStringList convertArgs = frames ? QStringList{file, "-coalesce", "null:"} : QStringList{file, "null:"};
    double best = 1e9, pillow = 1e9, oursProcess = 1e9, convert = 1e9;
    bool failed = false, oursFirst = true;
    const auto keep = [&](double& into, double seconds) {
        failed = failed || seconds <= 0;
        into = std::min(into, seconds);
    };
    const auto oursInProcess = [&] {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(load(file).Bits());
        keep(best, t.nsecsElapsed() / 1e9);
    };
    for (auto _ : state) {
        if (oursFirst) {
            oursInProcess();
            keep(pillow, Pillow(file, 1).seconds);
            keep(oursProcess, ProcessSeconds(SelfPath(), {"--load", file}));
            keep(convert, ProcessSeconds(kIm, convertArgs));
        } else {
            keep(pillow, Pillow(file, 1).seconds);
            oursInProcess();
            keep(convert, ProcessSeconds(kIm, convertArgs));
            keep(oursProcess, ProcessSeconds(SelfPath(), {"--load", file}));
        }
        oursFirst = !oursFirst;
    }
    state.counters["ours_ms"] = best * 1000;
    state.counters["pillow_ms"] = pillow * 1000;
    state.counters["ours_process_ms"] = oursProcess * 1000;
    state.counters["convert_ms"] = convert * 1000;
    if (failed) return state.SkipWithError("a peer or our process failed");
    state.counters["ours/pillow"] = best / pillow;
    state.counters["ours/convert"] = oursProcess / convert;
}

// The main of a program of such benchmarks: with --load FILE it only loads the file.
inline int PeerMain(int argc, char** argv, const TLoad& load, int (*run)(int, char**)) {
    SelfPath() = QString::fromLocal8Bit(argv[0]);
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0) {
        const TBitmap& b = load(QString::fromLocal8Bit(argv[2]));
        return b.Width() > 0 ? 0 : 1;
    }
    return run(argc, argv);
}

} // namespace glint::bench
