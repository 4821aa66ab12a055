// Start-up to the first frame: the program (offscreen platform, the ten-image icon of
// bench/ten_icon.h on its command line, GLINT_REPORT_SHOWN set) beside a bare Qt widgets window
// (bench/peer/bare_window.cpp: menu bar, toolbar, the same icon's images through Qt's reader)
// started the same way, alternately, each timed from launch until it reports its window painted
// with the icon shown (ours: its canvas painted). Before timing, both must report the same images:
// their count, sizes and a digest of their pixels.
// The library open does the same with a 200-group library: until the filled grid is painted.
// Counters: the median milliseconds of each side and their ratio (goal: at most 1.0), and the
// median peak resident memory of each side up to its report and their ratio (goal: at most 1.2).
// BM_LibraryOpenRealGroups/N opens modules of N real icon groups: the library window's first
// frame against the program's start-up on one real icon, and the full grid and peak memory
// against the bare window's.
#include "bench/icon_dll.h"
#include "bench/real_icons.h"
#include "bench/smoke.h"
#include "bench/support/run.h"
#include "bench/ten_icon.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace glint;

namespace {

struct TSetup {
    QTemporaryDir dir;
    QString icon;
    std::vector<std::string> env;
};

// The icon file and a home of the children's own (both sides start from the same empty one).
TSetup& Setup()
{
    static TSetup s = [] {
        TSetup t;
        t.icon = t.dir.filePath(QStringLiteral("ten.ico"));
        QFile file(t.icon);
        if (file.open(QIODevice::WriteOnly)) file.write(bench::TenImageIcon());
        const QString home = t.dir.filePath(QStringLiteral("home"));
        for (const char* sub : {"config", "data", "cache"}) QDir().mkpath(home + u'/' + QLatin1String(sub));
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string key = entry.substr(0, entry.find('='));
            if (key != "HOME" && key.rfind("XDG_", 0) != 0 && key != "QT_QPA_PLATFORM" && key != "GLINT_BENCH_SMOKE")
                t.env.push_back(entry);
        }
        const std::string h = QFile::encodeName(home).toStdString();
        t.env.push_back("HOME=" + h);
        t.env.push_back("XDG_CONFIG_HOME=" + h + "/config");
        t.env.push_back("XDG_DATA_HOME=" + h + "/data");
        t.env.push_back("XDG_CACHE_HOME=" + h + "/cache");
        t.env.push_back("QT_QPA_PLATFORM=offscreen");
        t.env.push_back("GLINT_REPORT_SHOWN=1");
        return t;
    }();
    return s;
}

// The program timed: this tree's, or another build of it named by GLINT_BENCH_PROGRAM (to
// time a change against the program before it in one run).
const char* Program()
{
    static const QByteArray other = qgetenv("GLINT_BENCH_PROGRAM");
    return other.isEmpty() ? GLINT_PROGRAM : other.constData();
}

struct TRun {
    bool ok = false;
    double ms = 0;
    double peakKb = 0; // the child's largest resident set, up to its report
    std::string line; // what the side reported, without "shown "
};

// Starts program with the file, reads its first line; the time from the spawn to that line.
// A side that says nothing within a minute is killed (only a hung run ends there). With
// firstPaint the program reports a library window's first frame instead of its filled grid.
TRun Launch(const char* program, const QString& file, bool firstPaint = false)
{
    TSetup& s = Setup();
    TRun run;
    int out[2];
    if (pipe(out) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string icon = QFile::encodeName(file).toStdString();
    std::vector<char*> argv{const_cast<char*>(program), const_cast<char*>(icon.c_str()), nullptr};
    std::vector<char*> envp;
    std::string first = "GLINT_REPORT_SHOWN=first";
    for (std::string& e : s.env) envp.push_back(firstPaint && e.rfind("GLINT_REPORT_SHOWN=", 0) == 0 ? first.data() : e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    std::string text;
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0) break;
        char buffer[512];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, size_t(n));
        if (text.find('\n') != std::string::npos) {
            run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    close(out[0]);
    if (text.find('\n') == std::string::npos) kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.peakKb = double(usage.ru_maxrss);
    text = text.substr(0, text.find('\n'));
    run.ok = text.rfind("shown ", 0) == 0;
    run.line = run.ok ? text.substr(6) : text;
    return run;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Both sides opened with file, first once each (also settling the children's home and the file
// caches) to check that they showed the same, then alternately; the median milliseconds.
void CompareLaunches(benchmark::State& state, const QString& file, const std::string& expected)
{
    {
        const TRun ours = Launch(Program(), file), bare = Launch(GLINT_STARTUP_PEER, file);
        if (!ours.ok) return state.SkipWithError(("the program did not report its window: " + ours.line).c_str());
        if (!bare.ok) return state.SkipWithError(("the bare window did not report: " + bare.line).c_str());
        if (ours.line != bare.line || ours.line.find(expected) != 0)
            return state.SkipWithError(("the sides showed different things: " + ours.line + " against " + bare.line).c_str());
    }
    std::vector<double> mine, theirs, myPeaks, theirPeaks;
    bool oursFirst = true;
    for (auto _ : state) {
        // Alternating which side goes first keeps a drift of the machine's load off the ratio.
        for (int k = 0; k < 2; ++k) {
            const bool ourTurn = (k == 0) == oursFirst;
            const TRun r = Launch(ourTurn ? Program() : GLINT_STARTUP_PEER, file);
            if (!r.ok) return state.SkipWithError(ourTurn ? "the program did not report its window" : "the bare window did not report");
            (ourTurn ? mine : theirs).push_back(r.ms);
            (ourTurn ? myPeaks : theirPeaks).push_back(r.peakKb);
        }
        oursFirst = !oursFirst;
    }
    const double a = Median(mine), b = Median(theirs);
    state.counters["ours_ms"] = a;
    state.counters["bare_qt_ms"] = b;
    state.counters["ours/bare"] = b > 0 ? a / b : 0;
    const double pa = Median(myPeaks), pb = Median(theirPeaks);
    state.counters["ours_peak_kb"] = pa;
    state.counters["bare_peak_kb"] = pb;
    state.counters["peak_ours/bare"] = pb > 0 ? pa / pb : 0;
}

void BM_StartupOursVsBareQt(benchmark::State& state) { CompareLaunches(state, Setup().icon, "images=10 "); }
BENCHMARK(BM_StartupOursVsBareQt)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(15));

// Library open: the program started on the 200-group library opens it in a library window and
// paints the filled grid; the bare window reads the module's icon groups itself and shows each
// group's 48 pixel image in a grid of labels.
void BM_LibraryOpenOursVsBareQt(benchmark::State& state)
{
    if (!bench::IconDll().ok)
        return state.SkipWithError("the library could not be built (mingw-w64, icoutils, imagemagick)");
    CompareLaunches(state, bench::IconDll().Path("lib32.dll"), "library items=" + std::to_string(bench::kDllGroups));
}
BENCHMARK(BM_LibraryOpenOursVsBareQt)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(9));

// Modules of real icon groups: the icons of bench/real_icons.h (bitmaps of every depth, PNG
// images of every kind, odd sides), one group each in turn, built by windres and mingw's gcc
// into a 32-bit DLL as a user's icon library would be. windres takes minutes for thousands of
// groups (its time grows with the square of the resources): GLINT_BENCH_MODULES names a folder
// where the modules made are kept for the next run.
QString RealModule(int groups, QString folder = {})
{
    static std::map<int, QString> made;
    if (const auto found = made.find(groups); found != made.end() && folder.isEmpty())
        return found->second;
    if (folder.isEmpty())
        folder = qEnvironmentVariable("GLINT_BENCH_MODULES");
    const QString kept = folder + QStringLiteral("/real%1.dll").arg(groups);
    if (!folder.isEmpty() && QFileInfo(kept).isFile())
        return made[groups] = kept;
    const bench::TRealIconMix& mix = bench::RealIconMix();
    QString& path = made[groups];
    path.clear();
    if (!mix.error.isEmpty() || mix.paths.isEmpty()) {
        std::fprintf(stderr, "the real icons could not be made: %s\n", qPrintable(mix.error));
        return path;
    }
    const QString d = (folder.isEmpty() ? Setup().dir.path() : folder) + u'/';
    const QString name = QStringLiteral("real%1").arg(groups);
    QByteArray rc;
    for (int g = 0; g < groups; ++g)
        rc += QByteArray::number(g + 1) + " ICON \"" + QFile::encodeName(mix.paths[g % mix.paths.size()]) + "\"\n";
    QFile f(d + name + ".rc");
    if (!f.open(QIODevice::WriteOnly) || f.write(rc) != rc.size())
        return path;
    f.close();
    QFile c(d + "real.c");
    if (c.open(QIODevice::WriteOnly))
        c.write("int unused(void) { return 0; }\n");
    c.close();
    const int hour = 3600 * 1000;
    if (bench::TIconDll::Run("i686-w64-mingw32-windres", {name + ".rc", "-O", "coff", "-o", name + ".o"}, d, hour) &&
        bench::TIconDll::Run("i686-w64-mingw32-gcc", {"-shared", "real.c", name + ".o", "-o", name + ".dll"}, d, hour))
        path = d + name + ".dll";
    QFile::remove(d + name + ".o");
    return path;
}

// A module of real icon groups opened from the command line, three ways: the program until its
// library window's first frame, beside the program showing one real icon (goal: at most 1.3
// times that); the program until its grid shows every group, beside the bare window reading
// each group's 48 pixel image into a grid (goal: at most 0.2 of it), with both sides' peak
// memory. Before timing both must report every group.
void BM_LibraryOpenRealGroups(benchmark::State& state)
{
    const int groups = glint::bench::Scale(int(state.range(0)), std::max(3, int(state.range(0)) / 100));
    const QString module = RealModule(groups);
    if (module.isEmpty())
        return state.SkipWithError("the module could not be built (mingw-w64, python3-pil)");
    const QString icon = bench::RealIconMix().paths.front();
    {
        const TRun ours = Launch(Program(), module), bare = Launch(GLINT_STARTUP_PEER, module);
        const std::string expected = "library items=" + std::to_string(groups);
        if (ours.line != expected || bare.line != expected)
            return state.SkipWithError(("the sides showed different things: " + ours.line + " against " + bare.line).c_str());
        if (!Launch(Program(), module, true).ok || !Launch(Program(), icon).ok)
            return state.SkipWithError("the program did not report its first frame or the icon");
    }
    std::vector<double> first, one, mine, theirs, myPeaks, theirPeaks;
    bool oursFirst = true;
    for (auto _ : state) {
        // Alternating which side goes first keeps a drift of the machine's load off the ratios.
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == oursFirst) {
                const TRun a = Launch(Program(), module, true), b = Launch(Program(), icon), c = Launch(Program(), module);
                if (!a.ok || !b.ok || !c.ok)
                    return state.SkipWithError("the program did not report");
                first.push_back(a.ms);
                one.push_back(b.ms);
                mine.push_back(c.ms);
                myPeaks.push_back(c.peakKb);
            } else {
                const TRun r = Launch(GLINT_STARTUP_PEER, module);
                if (!r.ok)
                    return state.SkipWithError("the bare window did not report");
                theirs.push_back(r.ms);
                theirPeaks.push_back(r.peakKb);
            }
        }
        oursFirst = !oursFirst;
    }
    state.counters["groups"] = groups;
    state.counters["module_mb"] = double(QFileInfo(module).size()) / (1 << 20);
    const double f = Median(first), o = Median(one), a = Median(mine), b = Median(theirs);
    state.counters["first_paint_ms"] = f;
    state.counters["one_icon_ms"] = o;
    state.counters["first/one_icon"] = o > 0 ? f / o : 0;
    state.counters["ours_full_ms"] = a;
    state.counters["bare_qt_full_ms"] = b;
    state.counters["full_ours/bare"] = b > 0 ? a / b : 0;
    const double pa = Median(myPeaks), pb = Median(theirPeaks);
    state.counters["ours_peak_kb"] = pa;
    state.counters["bare_peak_kb"] = pb;
    state.counters["peak_ours/bare"] = pb > 0 ? pa / pb : 0;
}
BENCHMARK(BM_LibraryOpenRealGroups)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // --make-module FOLDER N: writes the module of N real groups as FOLDER/realN.dll, to try by hand.
    if (argc == 4 && std::string(argv[1]) == "--make-module") {
        const QString path = RealModule(std::atoi(argv[3]), QString::fromLocal8Bit(argv[2]));
        std::printf("%s\n", qPrintable(path));
        return path.isEmpty() ? 1 : 0;
    }
    return glint::bench::RunBenchmarks(argc, argv);
}
