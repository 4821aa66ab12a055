#pragma once
// Peers that the picture readers are measured against in the same run: Pillow, with its load
// timed inside its own process, and ImageMagick's `convert FILE null:`, timed as a whole.
#include "platform/Streams.h"
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace glint::bench {

inline const char* const kIm = "convert-im6.q16";

// A 4000 x 3000 RGB picture written by ImageMagick with the options given, made once per name.
inline QString BigPicture(const QString& name, const QStringList& options) {
    static QTemporaryDir dir;
    static std::map<QString, QString> made;
    auto it = made.find(name);
    if (it != made.end()) return it->second;
    const QString file = dir.filePath(name);
    QProcess p;
    p.start(kIm, QStringList{"-size", "4000x3000", "gradient:#ff2000-#0030ff", "-fill", "#40c060", "-draw",
                             "circle 2000,1500 2000,300", "-attenuate", "0.2", "+noise", "Uniform", "-depth", "8"} +
                     options + QStringList{file});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) std::fprintf(stderr, "convert failed (imagemagick-6.q16)\n");
    return made[name] = file;
}

// Seconds per load by Pillow, timed inside its process (best of three); 0 when it failed.
inline double PillowSeconds(const QString& file) {
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c",
             "import sys, time\nfrom PIL import Image\nbest = 1e9\nfor _ in range(3):\n"
             "    t = time.perf_counter(); im = Image.open(sys.argv[1]); im.load(); best = min(best, time.perf_counter() - t)\n"
             "print(best)",
             file});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "Pillow failed (python3-pil)\n");
        return 0;
    }
    return p.readAllStandardOutput().trimmed().toDouble();
}

// Seconds of `convert FILE null:` (best of three); 0 when it failed.
inline double ConvertSeconds(const QString& file) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(kIm, {file, "null:"});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            std::fprintf(stderr, "convert failed (imagemagick-6.q16)\n");
            return 0;
        }
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

// Counters of a run whose best load of ours took ours seconds.
inline void ReportPeers(benchmark::State& state, const QString& file, double ours) {
    const double pillow = PillowSeconds(file), convert = ConvertSeconds(file);
    state.counters["ours_ms"] = ours * 1000;
    state.counters["pillow_ms"] = pillow * 1000;
    state.counters["convert_ms"] = convert * 1000;
    if (pillow > 0) state.counters["ours/pillow"] = ours / pillow;
    if (convert > 0) state.counters["ours/convert"] = ours / convert;
}

// Times load (which reads the whole file from a memory stream) in the benchmark's iterations and
// reports the best against the peers.
template <typename Load>
void TimeAgainstPeers(benchmark::State& state, const QString& file, Load load) {
    TMemoryStream bytes;
    bytes.LoadFromFile(file);
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bytes.SetPosition(0);
        load(bytes);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    ReportPeers(state, file, best);
}

} // namespace glint::bench
