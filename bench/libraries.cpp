// Opening a 200-group icon library (a mingw-built DLL, each group 16, 24, 32 and 48 pixels and a
// PNG-compressed 256) and decoding every image to 32-bit pixels, beside the pipeline
// `wrestool -x -t 14` then `icotool -x` on the same file, both as child processes in one run:
// wall time and peak resident memory of each. The 64-bit DLL goes through the loader stand-in,
// its 32-bit twin through the resource module.
#include "iconformats/IconLibrary.h"
#include "iconformats/subIcon.h"
#include "platform/TBitmap.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace glint;

namespace {

// Used for the resource script, for the image count the child checks and for the pixel total in
// Compare, so the three stay in step.
constexpr int kGroups = 200;
// Set first thing in main; Compare starts this same program again through it.
const char* gSelf = nullptr;

bool Run(const QString& program, const QStringList& args, const QString& dir = {}) {
    QProcess p;
    if (!dir.isEmpty()) p.setWorkingDirectory(dir);
    p.start(program, args);
    // waitForFinished is also false when the program could not be started, so a missing tool ends
    // here too.
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Builds both DLLs in its constructor. Each step needs the files of the one before, so a failure
// returns at once and ok stays false.
struct Fixture {
    QTemporaryDir dir;
    bool ok = false;
    QString Path(const QString& n) const { return dir.path() + "/" + n; }
    Fixture() {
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
        // The small pictures are converted to icon images, while -r stores big.png as the PNG it
        // already is.
        if (!Run("icotool", QStringList{"-c", "-o", d + "g.ico"} + pngs + QStringList{"-r", d + "big.png"})) return;
        QByteArray rc;
        for (int g = 1; g <= kGroups; ++g) rc += QByteArray::number(g) + " ICON \"g.ico\"\n";
        QFile f(d + "lib.rc");
        if (!f.open(QIODevice::WriteOnly) || f.write(rc) != rc.size()) return;
        // The script must be flushed to disk before windres, another process, opens it.
        f.close();
        QFile c(d + "lib.c");
        if (!c.open(QIODevice::WriteOnly)) return;
        c.write("int unused(void) { return 0; }\n");
        c.close();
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
};

// Built on the first call and shared by both benchmarks, so the tools run once per process.
Fixture& Files() {
    static Fixture f;
    return f;
}

// Adds up over several Child calls: seconds are summed, while peakKb keeps the largest single
// process. Two tools peaking at 10000 and 14000 KB give 14000.
struct Usage {
    double seconds = 0;
    long peakKb = 0;
};

// Runs the program as a child; its wall time and peak resident set.
bool Child(const std::vector<std::string>& argv, Usage& usage) {
    // The pointers refer to the strings in argv, which outlive the exec. The array is filled
    // before the fork and ends in the null that execvp requires.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips static destructors, which in this forked
        // copy would delete the fixture's directory under the parent.
        _exit(127);
    }
    int status = 0;
    rusage r{};
    // wait4 reports the usage of this one child, where getrusage would mix in the earlier ones.
    // ru_maxrss is in kilobytes on Linux.
    if (pid < 0 || wait4(pid, &status, 0, &r) < 0) return false;
    usage.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    usage.peakKb = std::max(usage.peakKb, r.ru_maxrss);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The child's work: open the library and decode every image to 32-bit pixels.
int LoadAndDecode(const char* path) {
    TIconLibrary library;
    if (!library.LoadFromFile(QString::fromLocal8Bit(path))) return 1;
    // Every decoded bitmap is held until the end, so the peak memory includes all pixels at once.
    std::vector<std::unique_ptr<TBitmap>> pixels;
    for (int i = 0; i < library.GetCount(); ++i)
        for (const auto& image : library.GetIcon(i)->Images()) {
            auto colour = std::make_unique<TBitmap>();
            image->Render(nullptr, colour.get(), 0, nullptr);
            colour->SetPixelFormat(pf32bit);
            pixels.push_back(std::move(colour));
        }
    // Five images a group, 1000 in all; any other count makes the child fail and the benchmark
    // stop with an error.
    return pixels.size() == size_t(kGroups) * 5 ? 0 : 2;
}

void Compare(benchmark::State& state, const char* dll) {
    Fixture& f = Files();
    if (!f.ok) {
        state.SkipWithError("the fixture could not be built (mingw-w64, icoutils, imagemagick)");
        return;
    }
    const std::string path = f.Path(dll).toStdString();
    Usage ours, theirs;
    for (auto _ : state) {
        if (!Child({gSelf, "--load", path}, ours)) {
            state.SkipWithError("our load failed");
            return;
        }
        // Fresh directories for each iteration, so icotool gets only the files this wrestool run
        // extracted. Making and removing them falls outside the times Child takes.
        QTemporaryDir icons, pngs;
        if (!Child({"wrestool", "-x", "-t", "14", "-o", icons.path().toStdString(), path}, theirs)) {
            state.SkipWithError("wrestool failed");
            return;
        }
        // One icotool process takes all the extracted icons, and its time is added to wrestool's
        // in theirs.
        std::vector<std::string> icotool = {"icotool", "-x", "-o", pngs.path().toStdString()};
        for (const QString& n : QDir(icons.path()).entryList({"*.ico"})) icotool.push_back((icons.path() + "/" + n).toStdString());
        if (!Child(icotool, theirs)) {
            state.SkipWithError("icotool failed");
            return;
        }
    }
    const double n = double(state.iterations());
    // The bare pixel size of the whole library: 69696 pixels a group at 4 bytes, times 200 groups,
    // is 54450 KB.
    const double decodedKb = kGroups * (16 * 16 + 24 * 24 + 32 * 32 + 48 * 48 + 256 * 256) * 4 / 1024.0;
    state.counters["ours_s"] = ours.seconds / n;
    state.counters["pipeline_s"] = theirs.seconds / n;
    state.counters["speedup"] = theirs.seconds / ours.seconds;
    state.counters["ours_peak_kb"] = double(ours.peakKb);
    // What our process needs beyond the pixels it has to hold, such as the file, the library's own
    // structures and the runtime.
    state.counters["ours_peak_less_pixels_kb"] = double(ours.peakKb) - decodedKb;
    state.counters["pipeline_peak_kb"] = double(theirs.peakKb);
}

void Library64(benchmark::State& state) { Compare(state, "lib64.dll"); }
void Library32(benchmark::State& state) { Compare(state, "lib32.dll"); }
BENCHMARK(Library64)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Library32)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    gSelf = argv[0];
    // The child role is handled before the benchmark library starts, so a child only loads,
    // decodes and returns its result as the exit code.
    if (argc == 3 && std::string(argv[1]) == "--load") return LoadAndDecode(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
