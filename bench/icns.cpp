// Importing a Mac icon of 16 to 1024 pixels beside Pillow decoding every element of the same
// file (timed inside its own process with timeit, start-up excluded), in the same run. Two
// files: png2icns's (24-bit run-length types, JPEG 2000 from 256 pixels) and Pillow's (PNG).
// Ours imports the file and decodes every image into 32-bit pixels; before timing, every picture
// Pillow decodes must be among ours (same size, same RGBA bytes where alpha is not 0). Reports the ratio ours / Pillow
// (goal: <= 1.2 for JPEG 2000, <= 1.5 for PNG).
#include "bench/smoke.h"
#include "bench/ten_icon.h"
#include "iconformats/icon.h"
#include "iconformats/macwinicon.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

using namespace glint;

namespace {

bool Run(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    if (out) *out = p.readAllStandardOutput();
    return true;
}

// Icon-like pictures: gradients, a disc with soft edges, a checker pattern.
const char* kSources = R"(
import sys, math
from PIL import Image
for s in (16, 32, 48, 128, 256, 512, 1024):
    im = Image.new('RGBA', (s, s))
    c, r = s / 2, s * 0.45
    im.putdata([(x * 255 // s, y * 255 // s, 200 if (x * 8 // s + y * 8 // s) % 2 else 60,
                 max(0, min(255, int((r - math.hypot(x - c, y - c)) * 64)))) for y in range(s) for x in range(s)])
    im.save('%s/p%d.png' % (sys.argv[1], s))
Image.open('%s/p1024.png' % sys.argv[1]).save('%s/pillow.icns' % sys.argv[1])
)";

// Seconds Pillow takes to decode every element of the file, best of five rounds.
const char* kPillowTiming = R"(
import sys, timeit
from PIL import Image
path = sys.argv[1]
sizes = Image.open(path).info['sizes']
def decode():
    for s in sizes:
        im = Image.open(path)
        im.size = s
        im.load()
n = 3
print(min(timeit.repeat(decode, number=n, repeat=int(sys.argv[2]))) / n)
import hashlib
for s in sizes:
    im = Image.open(path)
    im.size = s
    im.load()
    im = im.convert('RGBA')
    # The colour of fully transparent pixels shows nowhere: zero on both sides.
    out = Image.new('RGBA', im.size)
    out.paste(im, mask=im.getchannel('A').point(lambda v: 255 if v else 0))
    print(im.size[0], im.size[1], hashlib.md5(out.tobytes()).hexdigest())
)";

struct Fixture {
    QByteArray bytes;
    double pillowSeconds = 0;
    QList<QByteArray> pillowPictures;  // "W H md5-of-RGBA" per element Pillow decoded
};

// Every image of the imported icon as 32-bit pixels, as "W H md5-of-RGBA" (fully transparent
// pixels taken as 0).
QList<QByteArray> OurPictures(const TIcon& icon) {
    QList<QByteArray> out;
    for (const auto& pixels : bench::DecodeImages(icon)) {
        QByteArray rgba;
        for (int y = 0; y < pixels->Height(); ++y) {
            const uint8_t* p = pixels->ScanLine(y);
            for (int x = 0; x < pixels->Width(); ++x, p += 4) {
                const char px[4] = {p[3] ? char(p[2]) : '\0', p[3] ? char(p[1]) : '\0', p[3] ? char(p[0]) : '\0', char(p[3])};
                rgba.append(px, 4);
            }
        }
        out << QByteArray::number(pixels->Width()) + ' ' + QByteArray::number(pixels->Height()) + ' ' +
                   QCryptographicHash::hash(rgba, QCryptographicHash::Md5).toHex();
    }
    return out;
}

const Fixture* GetFixture(const QString& name) {
    static QTemporaryDir dir;
    static std::map<QString, Fixture> fixtures;
    static bool made = false;
    if (!made) {
        made = true;
        const QString d = dir.path();
        QStringList pngs;
        for (int s : {16, 32, 48, 128, 256, 512, 1024}) pngs << QString("%1/p%2.png").arg(d).arg(s);
        if (!Run("/usr/bin/python3", {"-c", kSources, d}) || !Run("png2icns", QStringList{d + "/png2icns.icns"} + pngs))
            return nullptr;
        for (const QString& f : {QStringLiteral("png2icns"), QStringLiteral("pillow")}) {
            const QString path = QString("%1/%2.icns").arg(d, f);
            QFile file(path);
            QByteArray out;
            if (!file.open(QIODevice::ReadOnly) ||
                !Run("/usr/bin/python3", {"-c", kPillowTiming, path, QString::number(bench::Iters(5))}, &out))
                return nullptr;
            QList<QByteArray> lines = out.trimmed().split('\n');
            const double seconds = lines.takeFirst().toDouble();
            fixtures[f] = {file.readAll(), seconds, lines};
        }
    }
    const auto it = fixtures.find(name);
    return it == fixtures.end() ? nullptr : &it->second;
}

void BM_ImportIcns(benchmark::State& state, const QString& name) {
    const Fixture* f = GetFixture(name);
    if (!f || f->pillowSeconds <= 0) {
        state.SkipWithError("fixture missing: needs python3-pil and icnsutils");
        return;
    }
    {
        TIcon icon;
        ImportIcnsData(f->bytes, icon);
        const QList<QByteArray> ours = OurPictures(icon);
        for (const QByteArray& picture : f->pillowPictures)
            if (!ours.contains(picture))
                return state.SkipWithError(qPrintable("we decoded no picture like Pillow's " + picture + ", ours: " + ours.join(", ")));
    }
    // The best iteration, as Pillow's best round: both sides alike on a busy machine.
    double ours = 1e9;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        TIcon icon;
        ImportIcnsData(f->bytes, icon);
        benchmark::DoNotOptimize(bench::DecodeImages(icon));
        ours = std::min(ours, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["pillow_ms"] = f->pillowSeconds * 1e3;
    state.counters["ratio"] = ours / f->pillowSeconds;
}

} // namespace

BENCHMARK_CAPTURE(BM_ImportIcns, jpeg2000, QStringLiteral("png2icns"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportIcns, png, QStringLiteral("pillow"))->Unit(benchmark::kMillisecond);
