// Start-up to the first frame: the program (on an X server with a window manager, the ten-image
// icon of bench/ten_icon.h on its command line, GLINT_REPORT_SHOWN set) beside a bare Qt widgets
// window (bench/peer/bare_window.cpp: menu bar, toolbar, the same icon's images through Qt's reader)
// started the same way, alternately, each timed from launch until it reports its window painted
// with the icon shown (ours: its canvas painted). Before timing, both must report the same images:
// their count, sizes and a digest of their pixels.
// The library open does the same with a 200-group library: until the filled grid is painted.
// Counters: the median milliseconds of each side and their ratio (goal for the icon: at most
// 1.1), and the median peak resident memory of each side up to its report, their ratio and how
// many MB ours holds more (peak_ours-bare_mb; goal for the icon: at most 5).
// BM_LibraryOpenRealGroups/groups:N/bits:B opens 32- and 64-bit modules of N real icon groups:
// the library window's first frame against the program's start-up on one real icon, and the full
// grid, peak memory and CPU time against the bare window's and against a plain Qt list view's
// (bench/peer/list_view.cpp: the module mapped, each group's directory and 48 pixel image read
// and shown in a QListView), with each side's private memory (the largest RssAnon seen while it
// runs). BM_LibraryOpenThemeGroups does the same on 5,000-group modules of an icon theme's icons
// packed by icotool (many sizes, 8 and 32 bits). BM_FileOpenPaddedModule opens a module, a copy
// of it padded to 1.2 GB and one padded to 2.6 GB under an address-space limit through File > Open.
// Every side runs on the X server of DISPLAY with Qt's xcb platform, as a user starts it; without
// a DISPLAY the benchmark starts Xvfb and openbox of its own for the run (packages xvfb, openbox).
// openbox now and then keeps a client whose window was destroyed while it managed it, and then
// ignores the next window of that id (the next side's, as the X server gives it the ended side's
// ids): before each launch the benchmark makes openbox catch up and starts it again when it lists
// such a client, and a side whose window it took for such a client is launched once more on a
// new openbox (counter wm_restarts).
// BM_LibraryOpenRealGroupsOffscreen is the 5,000-group row on Qt's offscreen platform.
// BM_ManyModulesFromCommandLine opens 20 and 2,000 copies of a one-group module from the command
// line: what each file costs at 2,000 against at 20.
// BM_LibraryStopAnswer times the window's answer to Esc during a 5,000-group module's read,
// BM_LibraryStopAnswerRawScan during the raw scan of a 265 MB module of 1,200 large PNG pictures.
// BM_LibrarySaveIccInProgram times Save As .icc of a 5,000-group module's library in the program,
// from the Save dialog's Return to the file in place, beside cp and fsync of the same bytes.
// BM_StartupOursVsKolourPaint starts the program and KolourPaint (kolourpaint on PATH) on the
// same 48-pixel 32-bit icon (a round shape with soft edges and, inside it, a square of one exact
// colour that neither program's chrome uses), on the same X server with its window manager,
// alternately, each from launch until the icon is on screen: the benchmark reads the root window
// back from the X server (xcb_get_image) every few milliseconds and calls the icon shown once at
// least 512 screen pixels (kShownPixels) have exactly that colour (both programs show an image at
// an integer zoom, so the square's pixels keep it; at 100% it covers 576). The side is then ended
// (SIGTERM, SIGKILL after two seconds) and the screen must be clear of the colour before the next
// launch. Before timing, each side must show the icon once. Counters: the median milliseconds of
// each side and their ratio (goal: at most 0.35), the median peak resident memory of each side
// up to the moment the icon was seen (VmHWM) and their ratio (goal: at most 0.35), and the
// key-colour pixels each side had on the screen then (ours_icon_px, kolourpaint_icon_px: 576 for
// each 100% view of the icon). The row is registered only where kolourpaint is installed (it is
// not among the project's packages); elsewhere the benchmark says so in one line and runs
// without it.
#include "bench/cp_sync.h"
#include "bench/icon_dll.h"
#include "bench/large_pictures.h"
#include "bench/module_icons.h"
#include "bench/real_icons.h"
#include "bench/smoke.h"
#include "bench/support/run.h"
#include "bench/ten_icon.h"
#include "bench/wm_watch.h"
#include "bench/x_server.h"
#include "tests/support/ScanOnlyModule.h"
#include "iconformats/icon.h"
#include "iconformats/iconcollection.h"
#include "iconformats/iconimage.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/modulepieces.h"
#include "platform/streams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

using namespace glint;

namespace {

struct TSetup {
    QTemporaryDir dir;
    QString icon;
    std::vector<std::string> env;
    // The children's environment on Qt's offscreen platform instead.
    std::vector<std::string> offscreen;
    // The display the sides run on: DISPLAY's, or Xvfb with openbox of the run's own.
    bench::TXServer x;
};

// The icon file and a home of the children's own (both sides start from the same empty one).
TSetup& Setup()
{
    static TSetup t;
    static const bool ready = [] {
        t.icon = t.dir.filePath(QStringLiteral("ten.ico"));
        QFile file(t.icon);
        if (file.open(QIODevice::WriteOnly)) file.write(bench::TenImageIcon());
        const QString home = t.dir.filePath(QStringLiteral("home"));
        for (const char* sub : {"config", "data", "cache"}) QDir().mkpath(home + u'/' + QLatin1String(sub));
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string key = entry.substr(0, entry.find('='));
            if (key != "HOME" && key.rfind("XDG_", 0) != 0 && key != "QT_QPA_PLATFORM" && key != "GLINT_BENCH_SMOKE" &&
                key != "DISPLAY")
                t.env.push_back(entry);
        }
        const std::string h = QFile::encodeName(home).toStdString();
        t.env.push_back("HOME=" + h);
        t.env.push_back("XDG_CONFIG_HOME=" + h + "/config");
        t.env.push_back("XDG_DATA_HOME=" + h + "/data");
        t.env.push_back("XDG_CACHE_HOME=" + h + "/cache");
        t.env.push_back("GLINT_REPORT_SHOWN=1");
        t.offscreen = t.env;
        t.offscreen.push_back("QT_QPA_PLATFORM=offscreen");
        t.env.push_back("QT_QPA_PLATFORM=xcb");
        t.env.push_back("DISPLAY=" + t.x.Display().toStdString());
        return true;
    }();
    (void)ready;
    return t;
}

// Why the sides cannot run on an X server; empty when they can.
std::string XError() { return Setup().x.error.toStdString(); }

// The window manager seen from a connection of the run's own, open for the whole run (its
// window ids are never given to a side).
bench::TManagerWatch& Watch()
{
    static bench::TManagerWatch watch(Setup().x.Display());
    return watch;
}

// The last side ended on the X server (its program), and how often the run's openbox was
// started again.
pid_t lastSide = -1;
std::string lastProgram;
int managerRestarts = 0;

// Starts the run's openbox again after it lost track of a window (why names it).
void RestartManager(const std::string& why)
{
    const bool restarted = Setup().x.RestartManager();
    managerRestarts += restarted;
    std::fprintf(stderr, "%s; %s\n", why.c_str(), restarted ? "openbox started again" : "the window manager is not the run's own");
}

// Before a side starts on the X server: the server has closed the side before it (its windows
// are gone) and openbox has handled that and lists no client whose window is gone or outside a
// frame; else the run's openbox is started again, so that the new side's window, which may get
// the same id, is managed.
void Settle()
{
    // A display given is the user's: its window manager is left alone.
    if (!Setup().x.OwnsManager()) return;
    bench::TManagerWatch& w = Watch();
    if (!w.error.empty()) return;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         lastSide > 0 && w.HasWindowsOf(lastSide) && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!w.Fence(std::chrono::seconds(60))) return RestartManager("openbox did not answer within a minute");
    if (const std::vector<uint32_t> lost = w.Lost(); !lost.empty()) {
        char id[16];
        std::snprintf(id, sizeof id, "0x%x", lost.front());
        RestartManager(std::string("openbox lists window ") + id + " that is gone or outside a frame, after " + lastProgram);
    }
}

// Whether openbox took the window of a side that has not reported for the client of an earlier
// window of that id: listed, yet never framed.
bool WindowTakenForAnother(pid_t pid)
{
    if (!Setup().x.OwnsManager()) return false;
    bench::TManagerWatch& w = Watch();
    return w.error.empty() && w.Fence(std::chrono::seconds(60)) && !w.ListedUnframedOf(pid).empty();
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
    double cpuMs = 0; // the child's user and system time: the sides end at their report
    double anonKb = 0; // the child's largest private (anonymous) resident memory seen, up to its report
    std::string line; // what the side reported, without "shown "
};

// A kB field of a running process's /proc status ("VmHWM:", "RssAnon:"); 0 when unread (the
// process has ended).
double StatusKb(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0) return std::atof(line.c_str() + length);
    return 0;
}

// A side started on a file, its report lines read as they come.
struct TChild {
    pid_t pid = -1;
    int out = -1;
    std::chrono::steady_clock::time_point start;
    std::string text; // read and not yet taken
};

// Starts the command (a program and its arguments) with GLINT_REPORT_SHOWN=mode (offscreen: on
// Qt's offscreen platform). With a core given, it runs on that core alone; with an environment
// given, in that one.
bool Start(TChild& child, const std::vector<std::string>& args, const std::string& mode, bool offscreen, int core = -1,
           std::vector<std::string>* environment = nullptr)
{
    TSetup& s = Setup();
    if (!offscreen) Settle();
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    std::string report = "GLINT_REPORT_SHOWN=" + mode;
    for (std::string& e : environment ? *environment : offscreen ? s.offscreen : s.env)
        envp.push_back(e.rfind("GLINT_REPORT_SHOWN=", 0) == 0 ? report.data() : e.data());
    envp.push_back(nullptr);
    // The child takes this thread's cores.
    cpu_set_t before;
    CPU_ZERO(&before);
    sched_getaffinity(0, sizeof before, &before);
    if (core >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    child.start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    lastProgram = args[0];
    if (core >= 0) sched_setaffinity(0, sizeof before, &before);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        child.pid = -1;
        return false;
    }
    child.out = out[0];
    return true;
}

// The same for program with the files.
bool Start(TChild& child, const char* program, const QStringList& files, const std::string& mode, bool offscreen,
           int core = -1)
{
    std::vector<std::string> args{program};
    for (const QString& file : files)
        args.push_back(QFile::encodeName(file).toStdString());
    return Start(child, args, mode, offscreen, core);
}

// The child's next line, without its end; empty when it says nothing more within five minutes
// (only a hung run ends there: the bare window reads a 5,000-group module for over a minute
// when every core is busy), or within two and a half in a smoke run, so that a hung side is
// described before the test's own time runs out. With lost given, a side on the X server is
// looked at every ten seconds of silence: lost is set, and the line empty, once openbox has
// taken its window for another's. With anonKb given, the child's private (anonymous) resident
// memory (RssAnon) is read every 5 ms while it is silent and the largest kept there: the sides
// end at their report, so that their memory cannot be read after it.
std::string NextLine(TChild& child, bool* lost = nullptr, double* anonKb = nullptr)
{
    using clock = std::chrono::steady_clock;
    const auto until = clock::now() + std::chrono::seconds(glint::bench::Smoke() ? 150 : 300);
    auto look = clock::now() + std::chrono::seconds(10);
    for (;;) {
        if (const size_t end = child.text.find('\n'); end != std::string::npos) {
            std::string line = child.text.substr(0, end);
            child.text.erase(0, end + 1);
            return line;
        }
        const auto now = clock::now();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        if (left.count() <= 0) return {};
        if (lost && now >= look) {
            look = now + std::chrono::seconds(10);
            if (WindowTakenForAnother(child.pid)) {
                *lost = true;
                return {};
            }
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>((lost ? std::min(until, look) : until) - now);
        pollfd p{child.out, POLLIN, 0};
        const int ready = poll(&p, 1, int(std::clamp<long long>(wait.count(), 0, anonKb ? 5 : 10000)));
        if (ready < 0) return {};
        if (ready == 0) {
            if (anonKb) *anonKb = std::max(*anonKb, StatusKb(child.pid, "RssAnon:"));
            continue;
        }
        char buffer[512];
        const ssize_t n = read(child.out, buffer, sizeof buffer);
        if (n <= 0) return {};
        child.text.append(buffer, size_t(n));
    }
}

// What the X server and its window manager hold of a side that has not reported: each top-level
// window of the process (by _NET_WM_PID), whether the manager lists it as a client, whether it
// is mapped, framed (its parent other than the root) and has a WM_STATE. A hang there is
// otherwise only a timeout; this says whether the window ever reached the screen.
std::string WindowsOf(pid_t pid)
{
    const QString display = Setup().x.Display();
    if (display.isEmpty()) return "no X server";
    int number = 0;
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), &number);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return "no connection to " + display.toStdString();
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < number && it.rem; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    const xcb_atom_t clientList = atom("_NET_CLIENT_LIST"), wmPid = atom("_NET_WM_PID"), wmState = atom("WM_STATE");
    // The property's 32-bit values; empty when it is not set.
    const auto values = [c](xcb_window_t w, xcb_atom_t property) {
        std::vector<uint32_t> out;
        xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_ANY, 0, 4096), nullptr);
        if (r && r->format == 32) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
            out.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return out;
    };
    const std::vector<uint32_t> listed = values(root, clientList);
    // The process's windows: the manager's clients and the root's children (unframed windows).
    std::vector<uint32_t> candidates = listed;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        candidates.insert(candidates.end(), children, children + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::string out;
    for (const uint32_t w : candidates) {
        const std::vector<uint32_t> owner = values(w, wmPid);
        if (owner.empty() || pid_t(owner[0]) != pid) continue;
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        char id[16];
        std::snprintf(id, sizeof id, "0x%x", w);
        out += std::string(out.empty() ? "" : "; ") + "window " + id +
               (std::find(listed.begin(), listed.end(), w) != listed.end() ? " listed" : " not listed") +
               (!a ? " gone" : a->map_state == XCB_MAP_STATE_VIEWABLE ? " viewable" : a->map_state == XCB_MAP_STATE_UNVIEWABLE ? " mapped unviewable" : " unmapped") +
               (!t ? "" : t->parent == root ? " unframed" : " framed") + (values(w, wmState).empty() ? " no WM_STATE" : " WM_STATE");
        std::free(a);
        std::free(t);
    }
    const std::string clients = "; clients listed: " + std::to_string(listed.size());
    xcb_disconnect(c);
    return (out.empty() ? "no window of the process" : out) + clients;
}

// Waits for the child's end (killing it when it still runs unasked); its peak resident kB, and
// with cpuMs given its user and system milliseconds.
double Finish(TChild& child, bool kill, double* cpuMs = nullptr)
{
    close(child.out);
    if (kill) ::kill(child.pid, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(child.pid, &status, 0, &usage);
    lastSide = child.pid;
    if (cpuMs)
        *cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return double(usage.ru_maxrss);
}

// Starts program with the files, reads its first line; the time from the spawn to that line.
// With firstPaint the program reports a library window's first frame instead of its filled grid;
// with offscreen it runs on Qt's offscreen platform.
// A launch whose window openbox took for another's is started again once, on a new openbox.
TRun Launch(const char* program, const QStringList& files, bool firstPaint = false, bool offscreen = false,
            bool again = true)
{
    TRun run;
    TChild child;
    if (!Start(child, program, files, firstPaint ? "first" : "1", offscreen)) return run;
    bool lost = false;
    const std::string text = NextLine(child, offscreen ? nullptr : &lost, &run.anonKb);
    if (lost) {
        Finish(child, true);
        RestartManager("openbox took a new window of " + std::string(program) + " for an earlier one of its id");
        if (again) return Launch(program, files, firstPaint, offscreen, false);
        run.line = "openbox took its window for an earlier one of its id twice";
        return run;
    }
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - child.start).count();
    // Said before the side is killed: where its window stands.
    const std::string silent = text.empty() && !offscreen ? "no report (" + WindowsOf(child.pid) + ")" : std::string();
    run.peakKb = Finish(child, text.empty(), &run.cpuMs);
    run.ok = text.rfind("shown ", 0) == 0;
    run.line = run.ok ? text.substr(6) : silent.empty() ? text : silent;
    return run;
}

TRun Launch(const char* program, const QString& file, bool firstPaint = false, bool offscreen = false)
{
    return Launch(program, QStringList{file}, firstPaint, offscreen);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Both sides opened with file, first once each (also settling the children's home and the file
// caches; a smoke run's one turn stands for that) to check that they showed the same, then
// alternately; the median milliseconds.
void CompareLaunches(benchmark::State& state, const QString& file, const std::string& expected)
{
    if (const std::string error = XError(); !error.empty()) return state.SkipWithError(error.c_str());
    // What each side showed: the same, starting with what was expected.
    const auto differ = [&](const TRun& ours, const TRun& bare) {
        if (!ours.ok) return "the program did not report its window: " + ours.line;
        if (!bare.ok) return "the bare window did not report: " + bare.line;
        if (ours.line != bare.line || ours.line.find(expected) != 0)
            return "the sides showed different things: " + ours.line + " against " + bare.line;
        return std::string();
    };
    if (!glint::bench::Smoke())
        if (const std::string why = differ(Launch(Program(), file), Launch(GLINT_STARTUP_PEER, file)); !why.empty())
            return state.SkipWithError(why.c_str());
    const int restarts = managerRestarts;
    std::vector<double> mine, theirs, myPeaks, theirPeaks;
    bool oursFirst = true;
    for (auto _ : state) {
        // Alternating which side goes first keeps a drift of the machine's load off the ratio.
        TRun turn[2];
        for (int k = 0; k < 2; ++k) {
            const bool ourTurn = (k == 0) == oursFirst;
            const TRun& r = turn[ourTurn ? 0 : 1] = Launch(ourTurn ? Program() : GLINT_STARTUP_PEER, file);
            if (!r.ok)
                return state.SkipWithError(((ourTurn ? "the program did not report its window: " : "the bare window did not report: ") + r.line).c_str());
            (ourTurn ? mine : theirs).push_back(r.ms);
            (ourTurn ? myPeaks : theirPeaks).push_back(r.peakKb);
        }
        if (const std::string why = differ(turn[0], turn[1]); !why.empty())
            return state.SkipWithError(why.c_str());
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
    state.counters["peak_ours-bare_mb"] = (pa - pb) / 1024;
    // Launches started again on a new openbox (see Settle): none in a sound run.
    state.counters["wm_restarts"] = managerRestarts - restarts;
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

// The icons a module's groups cycle over: the icons like real ones of bench/real_icons.h
// (bitmaps of every depth, PNG images of every kind, odd sides), or icon files made by icotool
// from an installed icon theme (bench/module_icons.h: Adwaita's pictures of 16 to 256 pixels at
// 32 bits and of 16, 32 and 48 at 8 bits).
enum class TGroupIcons { Mix, Theme };

// The icon files of the kind; empty, with why, when they could not be made.
QStringList GroupIconFiles(TGroupIcons kind, QString& error)
{
    if (kind == TGroupIcons::Theme) {
        const bench::TIcons& icons = bench::ModuleIcons();
        error = icons.error;
        return error.isEmpty() ? icons.files : QStringList();
    }
    const bench::TRealIconMix& mix = bench::RealIconMix();
    error = mix.error;
    return error.isEmpty() ? mix.paths : QStringList();
}

// Modules of real icon groups: the icons of the kind, one group each in turn, built by windres
// and mingw's gcc into a 32-bit (i686) or 64-bit (x86_64) DLL as a user's icon library or a
// Windows program would be; named realN.dll and realN-64.dll (themeN.dll and themeN-64.dll of
// the theme's icons). windres takes minutes for thousands of groups (its time grows with the
// square of the resources): GLINT_BENCH_MODULES names a folder where the modules made are kept
// for the next run.
QString RealModule(int groups, int bits, QString folder = {}, TGroupIcons kind = TGroupIcons::Mix)
{
    static std::map<std::tuple<int, int, TGroupIcons>, QString> made;
    if (const auto found = made.find({groups, bits, kind}); found != made.end() && folder.isEmpty())
        return found->second;
    if (folder.isEmpty())
        folder = qEnvironmentVariable("GLINT_BENCH_MODULES");
    const QString name = (kind == TGroupIcons::Theme ? QStringLiteral("theme%1") : QStringLiteral("real%1")).arg(groups) +
                         (bits == 64 ? QStringLiteral("-64") : QString());
    const QString kept = folder + u'/' + name + QStringLiteral(".dll");
    if (!folder.isEmpty() && QFileInfo(kept).isFile())
        return made[{groups, bits, kind}] = kept;
    QString error;
    const QStringList icons = GroupIconFiles(kind, error);
    QString& path = made[{groups, bits, kind}];
    path.clear();
    if (icons.isEmpty()) {
        std::fprintf(stderr, "the icons of the module could not be made: %s\n", qPrintable(error));
        return path;
    }
    const QString d = (folder.isEmpty() ? Setup().dir.path() : folder) + u'/';
    const QString tools = bits == 64 ? QStringLiteral("x86_64-w64-mingw32-") : QStringLiteral("i686-w64-mingw32-");
    QByteArray rc;
    for (int g = 0; g < groups; ++g)
        rc += QByteArray::number(g + 1) + " ICON \"" + QFile::encodeName(icons[g % icons.size()]) + "\"\n";
    QFile f(d + name + ".rc");
    if (!f.open(QIODevice::WriteOnly) || f.write(rc) != rc.size())
        return path;
    f.close();
    QFile c(d + "real.c");
    if (c.open(QIODevice::WriteOnly))
        c.write("int unused(void) { return 0; }\n");
    c.close();
    const int hour = 3600 * 1000;
    // Built under a name of its own and renamed into place: another run may look for it meanwhile.
    if (bench::TIconDll::Run(tools + "windres", {name + ".rc", "-O", "coff", "-o", name + ".o"}, d, hour) &&
        bench::TIconDll::Run(tools + "gcc", {"-shared", "real.c", name + ".o", "-o", name + ".dll.part"}, d, hour) &&
        (QFile::rename(d + name + ".dll.part", d + name + ".dll") || QFileInfo(d + name + ".dll").isFile()))
        path = d + name + ".dll";
    QFile::remove(d + name + ".dll.part");
    QFile::remove(d + name + ".o");
    QFile::remove(d + name + ".rc");
    return path;
}

// A 16-bit module of icons whose images are typed as bitmaps, so that only the raw scan finds
// them, as a user's module whose resources cannot be read: each icon one 768 pixel picture stored
// as PNG (a gradient with a little noise: some 250 KB), eight pictures in turn; named rawN.dll and
// kept in GLINT_BENCH_MODULES (or folder) as the real modules are. A smoke run's pictures are of
// 192 pixels (rawN-192.dll): the scan finds and stops alike, at a sixteenth of the pixels to pack
// and unpack under the sanitizers.
QString RawScanModule(int icons, QString folder = {})
{
    static std::map<int, QString> made;
    if (const auto found = made.find(icons); found != made.end() && folder.isEmpty())
        return found->second;
    if (folder.isEmpty())
        folder = qEnvironmentVariable("GLINT_BENCH_MODULES");
    const QString d = (folder.isEmpty() ? Setup().dir.path() : folder) + u'/';
    const int side = glint::bench::Scale(768, 192);
    const QString path = d + QStringLiteral("raw%1").arg(icons) + (side == 768 ? QString() : QStringLiteral("-%1").arg(side)) +
                         QStringLiteral(".dll");
    QString& result = made[icons];
    if (QFileInfo(path).isFile())
        return result = path;
    // Each picture is packed once: the icons take its PNG bytes as they are.
    const std::vector<QByteArray> pictures = bench::LargePngIcons(8, side);
    TIconLibrary library;
    for (int i = 0; i < icons; ++i) {
        TMemoryStream bytes(pictures[i % pictures.size()]);
        auto icon = std::make_unique<TIcon>();
        if (!icon->LoadFromStream(bytes))
            return result;
        library.Icons.AddIcon(QStringLiteral("I%1").arg(i), std::move(icon));
    }
    const QString part = path + QStringLiteral(".part");
    if (!library.SaveToFile16(part))
        return result;
    // The groups name no image: only the raw scan finds the pictures.
    if (!test::HideIconTypeOf16BitModule(part))
        return result;
    if (QFile::rename(part, path) || QFileInfo(path).isFile())
        result = path;
    QFile::remove(part);
    return result;
}

// A module of real icon groups (state.range(1) bits) opened from the command line, three ways:
// the program until its library window's first frame, beside the program showing one real icon
// (goal: at most 1.3 times that); the program until its grid shows every group, beside the bare
// window reading each group's 48 pixel image into a grid of labels (goal: at most 0.2 of it) and
// beside a plain Qt list view reading only each group's 48 pixel image (goal: at most 1.0 of its
// time and of its CPU time), with each side's peak memory, CPU time (user and system of every
// thread up to its report, where each side ends) and private memory (goal: at most 1.2 of the
// list view's). Before timing every side must report every group; the three sides take turns
// going first.
void OpenRealGroups(benchmark::State& state, bool offscreen, TGroupIcons kind = TGroupIcons::Mix)
{
    if (const std::string error = XError(); !offscreen && !error.empty()) return state.SkipWithError(error.c_str());
    const int groups = glint::bench::Scale(int(state.range(0)), std::max(3, int(state.range(0)) / 100));
    const QString module = RealModule(groups, int(state.range(1)), {}, kind);
    if (module.isEmpty())
        return state.SkipWithError(kind == TGroupIcons::Theme
                                       ? "the module could not be built (mingw-w64 i686 and x86-64, icoutils, imagemagick, adwaita-icon-theme)"
                                       : "the module could not be built (mingw-w64 i686 and x86-64, python3-pil)");
    QString unused;
    const QString icon = GroupIconFiles(kind, unused).value(0);
    const int restarts = managerRestarts;
    const auto launch = [offscreen](const char* program, const QString& file, bool firstPaint = false) {
        return Launch(program, file, firstPaint, offscreen);
    };
    const std::string expected = "library items=" + std::to_string(groups);
    // Before timing (a smoke run's one turn checks the same as it goes).
    if (!glint::bench::Smoke()) {
        const TRun ours = launch(Program(), module), bare = launch(GLINT_STARTUP_PEER, module),
                   list = launch(GLINT_STARTUP_LIST_PEER, module);
        if (ours.line != expected || bare.line != expected || list.line != expected)
            return state.SkipWithError(("the sides showed different things: " + ours.line + " against " + bare.line +
                                        " and " + list.line)
                                           .c_str());
        if (const TRun a = launch(Program(), module, true); !a.ok)
            return state.SkipWithError(("the program did not report its first frame: " + a.line).c_str());
        if (const TRun b = launch(Program(), icon); !b.ok)
            return state.SkipWithError(("the program did not report the icon: " + b.line).c_str());
    }
    std::vector<double> first, one, mine, theirs, listed, myPeaks, theirPeaks, listPeaks, myCpu, theirCpu, listCpu, myAnon,
        theirAnon, listAnon;
    int lead = 0;
    for (auto _ : state) {
        // Turning which side goes first keeps a drift of the machine's load off the ratios.
        for (int k = 0; k < 3; ++k) {
            const int side = (lead + k) % 3;
            if (side == 0) {
                const TRun a = launch(Program(), module, true), b = launch(Program(), icon), c = launch(Program(), module);
                if (!a.ok || !b.ok || c.line != expected)
                    return state.SkipWithError(("the program did not report: " + (!a.ok ? a.line : !b.ok ? b.line : c.line)).c_str());
                first.push_back(a.ms);
                one.push_back(b.ms);
                mine.push_back(c.ms);
                myPeaks.push_back(c.peakKb);
                myCpu.push_back(c.cpuMs);
                myAnon.push_back(c.anonKb);
            } else {
                const TRun r = launch(side == 1 ? GLINT_STARTUP_PEER : GLINT_STARTUP_LIST_PEER, module);
                if (r.line != expected)
                    return state.SkipWithError(((side == 1 ? "the bare window did not report every group: " : "the list view did not report every group: ") + r.line).c_str());
                (side == 1 ? theirs : listed).push_back(r.ms);
                (side == 1 ? theirPeaks : listPeaks).push_back(r.peakKb);
                (side == 1 ? theirCpu : listCpu).push_back(r.cpuMs);
                (side == 1 ? theirAnon : listAnon).push_back(r.anonKb);
            }
        }
        lead = (lead + 1) % 3;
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
    const double l = Median(listed);
    state.counters["listview_full_ms"] = l;
    state.counters["full_ours/listview"] = l > 0 ? a / l : 0;
    const double pa = Median(myPeaks), pb = Median(theirPeaks), pl = Median(listPeaks);
    state.counters["ours_peak_kb"] = pa;
    state.counters["bare_peak_kb"] = pb;
    state.counters["peak_ours/bare"] = pb > 0 ? pa / pb : 0;
    state.counters["listview_peak_kb"] = pl;
    state.counters["peak_ours/listview"] = pl > 0 ? pa / pl : 0;
    const double ca = Median(myCpu), cb = Median(theirCpu), cl = Median(listCpu);
    state.counters["ours_full_cpu_ms"] = ca;
    state.counters["bare_qt_full_cpu_ms"] = cb;
    state.counters["listview_full_cpu_ms"] = cl;
    state.counters["cpu_full_ours/bare"] = cb > 0 ? ca / cb : 0;
    state.counters["cpu_full_ours/listview"] = cl > 0 ? ca / cl : 0;
    const double aa = Median(myAnon), ab = Median(theirAnon), al = Median(listAnon);
    state.counters["ours_anon_kb"] = aa;
    state.counters["bare_anon_kb"] = ab;
    state.counters["listview_anon_kb"] = al;
    state.counters["anon_ours/bare"] = ab > 0 ? aa / ab : 0;
    state.counters["anon_ours/listview"] = al > 0 ? aa / al : 0;
    if (!offscreen) state.counters["wm_restarts"] = managerRestarts - restarts;
}

void BM_LibraryOpenRealGroups(benchmark::State& state) { OpenRealGroups(state, false); }
BENCHMARK(BM_LibraryOpenRealGroups)
    ->ArgsProduct({{100, 1000, 5000}, {32, 64}})
    ->ArgNames({"groups", "bits"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(glint::bench::Iters(5));

void BM_LibraryOpenRealGroupsOffscreen(benchmark::State& state) { OpenRealGroups(state, true); }
BENCHMARK(BM_LibraryOpenRealGroupsOffscreen)
    ->ArgsProduct({{5000}, {32, 64}})
    ->ArgNames({"groups", "bits"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(glint::bench::Iters(5));

// The same on modules of the theme's icons as icotool packs them: many sizes and depths.
void BM_LibraryOpenThemeGroups(benchmark::State& state) { OpenRealGroups(state, false, TGroupIcons::Theme); }
BENCHMARK(BM_LibraryOpenThemeGroups)
    ->ArgsProduct({{5000}, {32, 64}})
    ->ArgNames({"groups", "bits"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(glint::bench::Iters(5));

// Many modules from the command line: the program started on N copies of a module of one real
// icon group (files of their own, as a user's copies are) until every file has its document and
// the last one's grid is painted, for N = 20 and 2,000 (4 and 40 in a smoke run), beside the
// program started on one copy; the three take turns going first. A file's cost is what it adds to
// the start on one copy: (median on N files - median on one) / (N - 1), in time and in CPU time
// (user and system of every thread). Counters: each file's cost at 2,000 against at 20 (goal:
// 1.0, a file costs the same however many are open; the time's ratio is the noisier, its part
// at 20 files being small beside the start), the medians, and the peak resident memory on 2,000.
void BM_ManyModulesFromCommandLine(benchmark::State& state)
{
    if (const std::string error = XError(); !error.empty()) return state.SkipWithError(error.c_str());
    const QString module = RealModule(1, 32);
    if (module.isEmpty()) return state.SkipWithError("the module could not be built (mingw-w64 i686, python3-pil)");
    const int few = glint::bench::Scale(20, 4), many = glint::bench::Scale(2000, 40);
    const QString folder = Setup().dir.filePath(QStringLiteral("copies"));
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 1; i <= many; ++i) {
        const QString copy = folder + QStringLiteral("/copy%1.dll").arg(i);
        if (!QFileInfo(copy).isFile() && !QFile::copy(module, copy))
            return state.SkipWithError(("the module could not be copied to " + copy.toStdString()).c_str());
        files << copy;
    }
    const QStringList counts[] = {files.mid(0, 1), files.mid(0, few), files};
    const auto expected = [](qsizetype n) {
        return "library items=1" + (n > 1 ? " documents=" + std::to_string(n) : std::string());
    };
    const auto wrong = [&](const QStringList& named, const TRun& r) {
        return "the program on " + std::to_string(named.size()) + " files showed " + r.line + ", not " + expected(named.size());
    };
    // Before timing (a smoke run's one turn checks the same as it goes).
    if (!glint::bench::Smoke())
        for (const QStringList& named : counts)
            if (const TRun r = Launch(Program(), named); r.line != expected(named.size()))
                return state.SkipWithError(wrong(named, r).c_str());
    const int restarts = managerRestarts;
    std::vector<double> ms[3], cpu[3], peak;
    int lead = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            const int side = (lead + k) % 3;
            const TRun r = Launch(Program(), counts[side]);
            if (r.line != expected(counts[side].size())) return state.SkipWithError(wrong(counts[side], r).c_str());
            ms[side].push_back(r.ms);
            cpu[side].push_back(r.cpuMs);
            if (side == 2) peak.push_back(r.peakKb);
        }
        lead = (lead + 1) % 3;
    }
    // What each file beyond the first adds.
    const auto perFile = [&](const std::vector<double>* v, int side) {
        return (Median(v[side]) - Median(v[0])) / double(counts[side].size() - 1);
    };
    state.counters["files_few"] = double(few);
    state.counters["files_many"] = double(many);
    state.counters["one_file_ms"] = Median(ms[0]);
    state.counters["few_files_ms"] = Median(ms[1]);
    state.counters["many_files_ms"] = Median(ms[2]);
    state.counters["one_file_cpu_ms"] = Median(cpu[0]);
    state.counters["few_files_cpu_ms"] = Median(cpu[1]);
    state.counters["many_files_cpu_ms"] = Median(cpu[2]);
    const double fewMs = perFile(ms, 1), manyMs = perFile(ms, 2), fewCpu = perFile(cpu, 1), manyCpu = perFile(cpu, 2);
    state.counters["ms_per_file_few"] = fewMs;
    state.counters["ms_per_file_many"] = manyMs;
    state.counters["per_file_many/few"] = fewMs > 0 ? manyMs / fewMs : 0;
    state.counters["cpu_ms_per_file_few"] = fewCpu;
    state.counters["cpu_ms_per_file_many"] = manyCpu;
    state.counters["cpu_per_file_many/few"] = fewCpu > 0 ? manyCpu / fewCpu : 0;
    state.counters["many_files_peak_kb"] = Median(peak);
    state.counters["wm_restarts"] = managerRestarts - restarts;
}
BENCHMARK(BM_ManyModulesFromCommandLine)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));

// File > Open of a large module: a module of N real groups (32 bits) padded with a hole to 1.2 GB
// (120 MB in a smoke run; a module that large costs no disk) against its original, and a copy
// padded to 2.6 GB (260 MB) opened under an address-space limit of 2,000,000 kB (ulimit -v; not
// under the sanitizers, which take the whole address space). Each is opened as a user does it:
// the program started without a file, Ctrl+O in its window through the X server (xdotool), the
// path typed into the Open dialog and Return. Every side must show every group first; then they
// take turns going first. Counters: the milliseconds from Return sent to the filled grid painted,
// the padded module's against its original's (goal: at most 1.2), and each side's peak resident
// and private memory (goal: the padded module's peak under 100 MB).

// Runs xdotool on the run's X server; what it printed, without the line's end; nullopt when it
// could not be started or failed.
std::optional<std::string> XdoTool(const std::vector<std::string>& args)
{
    std::vector<char*> argv{const_cast<char*>("xdotool")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : Setup().env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The window the window manager has active once it is one of the process's other than besides,
// within the time given; empty when none came.
std::string ActiveWindowOf(pid_t pid, const std::string& besides = {},
                           std::chrono::steady_clock::duration within = std::chrono::minutes(1))
{
    for (const auto until = std::chrono::steady_clock::now() + within; std::chrono::steady_clock::now() < until;) {
        const std::optional<std::string> window = XdoTool({"getactivewindow"});
        if (window && !window->empty() && *window != besides && XdoTool({"getwindowpid", *window}) == std::to_string(pid))
            return *window;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

// The children's environment with a home of its own (folder under the run's) whose settings file
// holds config.
std::vector<std::string> HomeEnvironment(const QString& folder, const QByteArray& config)
{
    const QString home = Setup().dir.filePath(folder);
    const QString settings = home + QStringLiteral("/config/Brightvale/Glintmark");
    QDir().mkpath(settings);
    for (const char* sub : {"data", "cache"}) QDir().mkpath(home + u'/' + QLatin1String(sub));
    if (QFile ini(settings + QStringLiteral("/config.ini")); ini.open(QIODevice::WriteOnly))
        ini.write(config);
    const std::string h = QFile::encodeName(home).toStdString();
    std::vector<std::string> out;
    for (const std::string& e : Setup().env) {
        const std::string key = e.substr(0, e.find('='));
        out.push_back(key == "HOME" ? "HOME=" + h : key == "XDG_CONFIG_HOME" ? "XDG_CONFIG_HOME=" + h + "/config"
                      : key == "XDG_DATA_HOME" ? "XDG_DATA_HOME=" + h + "/data"
                      : key == "XDG_CACHE_HOME" ? "XDG_CACHE_HOME=" + h + "/cache" : e);
    }
    return out;
}

// Settings that start the program with no window in it (no welcome window, no new icon): for
// File > Open from an empty program.
std::vector<std::string>& EmptyStartEnvironment()
{
    static std::vector<std::string> env = HomeEnvironment(QStringLiteral("home-empty"), "[Cfg]\nWelcome=0\nCreateAtStartup=0\n");
    return env;
}

// The program started without a file (under ulimit -v limitKb when given) and the file opened by
// File > Open through the X server; the time from Return sent to its report, its peak, CPU and
// private memory those of the whole run (the dialog's included).
TRun FileOpen(const QString& file, long limitKb)
{
    TRun run;
    TChild child;
    std::vector<std::string> command{Program()};
    if (limitKb > 0) command = {"/bin/sh", "-c", "ulimit -v " + std::to_string(limitKb) + " && exec \"$0\"", Program()};
    if (!Start(child, command, "1", false, -1, &EmptyStartEnvironment())) {
        run.line = "the program did not start";
        return run;
    }
    lastProgram = Program();
    std::string failure;
    const std::string main = ActiveWindowOf(child.pid);
    std::string dialog;
    if (main.empty()) {
        failure = "its window was not made active";
    } else {
        // Pressed again when no dialog came within five seconds: under load a key sent as the
        // window was first made active was seen lost. Once the dialog shows, the window under
        // it takes no keys.
        for (int tries = 0; tries < 12 && dialog.empty(); ++tries)
            if (!XdoTool({"key", "ctrl+o"})) break;
            else dialog = ActiveWindowOf(child.pid, main, std::chrono::seconds(5));
        if (dialog.empty()) failure = "Ctrl+O showed no Open dialog";
    }
    if (failure.empty() && (!XdoTool({"key", "ctrl+a"}) || !XdoTool({"type", QFile::encodeName(file).toStdString()}) ||
                            !XdoTool({"key", "Return"})))
        failure = "xdotool could not type the path (package xdotool)";
    if (!failure.empty()) {
        failure += " (" + WindowsOf(child.pid) + ")";
        Finish(child, true);
        run.line = failure;
        return run;
    }
    // The key is with the X server once xdotool has ended (it syncs before it exits).
    const auto sent = std::chrono::steady_clock::now();
    bool lost = false;
    const std::string text = NextLine(child, &lost, &run.anonKb);
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
    const std::string silent = lost          ? "openbox took its window for an earlier one of its id"
                               : text.empty() ? "no report (" + WindowsOf(child.pid) + ")"
                                              : std::string();
    run.peakKb = Finish(child, text.empty(), &run.cpuMs);
    run.ok = text.rfind("shown ", 0) == 0;
    run.line = run.ok ? text.substr(6) : silent.empty() ? text : silent;
    return run;
}

// Whether this program (and so the program it times, built alike) runs under AddressSanitizer.
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

void BM_FileOpenPaddedModule(benchmark::State& state)
{
    if (const std::string error = XError(); !error.empty()) return state.SkipWithError(error.c_str());
    const int groups = glint::bench::Scale(int(state.range(0)), std::max(3, int(state.range(0)) / 100));
    const QString module = RealModule(groups, 32);
    if (module.isEmpty()) return state.SkipWithError("the module could not be built (mingw-w64 i686, python3-pil)");
    // The sparse copies: the module's bytes, then a hole up to the size.
    const auto padded = [&](qint64 mb) {
        const QString path = Setup().dir.filePath(QStringLiteral("padded%1-%2.dll").arg(groups).arg(mb));
        if (!QFileInfo(path).isFile() && !(QFile::copy(module, path) && QFile::resize(path, mb << 20))) return QString();
        return path;
    };
    const QString large = padded(glint::bench::Scale(1200, 120)), larger = padded(glint::bench::Scale(2600, 260));
    if (large.isEmpty() || larger.isEmpty()) return state.SkipWithError("the padded copies could not be written");
    const long limitKb = kAddressSanitizer ? 0 : 2000000;
    const QString files[] = {module, large, larger};
    const char* names[] = {"the original", "the module padded", "the larger copy under the limit"};
    const auto open = [&](int side) { return FileOpen(files[side], side == 2 ? limitKb : 0); };
    const std::string expected = "library items=" + std::to_string(groups);
    // Before timing (a smoke run's one turn checks the same as it goes).
    for (int side = 0; side < 3 && !glint::bench::Smoke(); ++side)
        if (const TRun r = open(side); r.line != expected)
            return state.SkipWithError((std::string(names[side]) + " did not show every group: " + r.line).c_str());
    const int restarts = managerRestarts;
    std::vector<double> ms[3], peaks[3], anon[3], cpu[3];
    int lead = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            const int side = (lead + k) % 3;
            const TRun r = open(side);
            if (r.line != expected)
                return state.SkipWithError((std::string(names[side]) + " did not show every group: " + r.line).c_str());
            ms[side].push_back(r.ms);
            peaks[side].push_back(r.peakKb);
            anon[side].push_back(r.anonKb);
            cpu[side].push_back(r.cpuMs);
        }
        lead = (lead + 1) % 3;
    }
    state.counters["groups"] = groups;
    state.counters["module_mb"] = double(QFileInfo(module).size()) / (1 << 20);
    const char* keys[] = {"original", "padded", "limited"};
    for (int side = 0; side < 3; ++side) {
        const std::string key = keys[side];
        state.counters[key + "_ms"] = Median(ms[side]);
        state.counters[key + "_cpu_ms"] = Median(cpu[side]);
        state.counters[key + "_peak_kb"] = Median(peaks[side]);
        state.counters[key + "_anon_kb"] = Median(anon[side]);
    }
    const double o = Median(ms[0]);
    state.counters["padded/original"] = o > 0 ? Median(ms[1]) / o : 0;
    state.counters["limited/original"] = o > 0 ? Median(ms[2]) / o : 0;
    state.counters["limit_kb"] = double(limitKb);
    state.counters["wm_restarts"] = managerRestarts - restarts;
}
// Nine turns: the open after Return takes a few tens of milliseconds, where a busy machine's
// scheduling weighs.
BENCHMARK(BM_FileOpenPaddedModule)
    ->Arg(200)
    ->Arg(5000)
    ->ArgName("groups")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(glint::bench::Iters(9));

// Stop while a module of 5,000 real groups is read: the program reports its first frame holding
// items while it reads, the benchmark presses Esc through the X server (xdotool, as a keyboard
// does; started and connected before the program, so that the key goes the moment the frame is
// reported) and the program reports when its window has painted without the Stop button and is back
// in its event loop. Counters: the milliseconds from the key handed to xdotool to that report,
// their median, 95th percentile and slowest (answer_ms, answer_p95_ms, answer_max_ms; goal: p95 at
// most 200, none over 400), the same inside the program from the key's arrival (in_program_ms,
// in_program_p95_ms, in_program_max_ms), and the items kept against the items shown when Esc went
// (every item read is kept). busy_core:1 runs the program on one core beside a busy loop on that
// core. GLINT_BENCH_STOPS=N sets the Stops per row (5 by default, 1 in a smoke run). The read,
// some tens of milliseconds, often ends before the key comes: such runs are counted
// (read_before_esc), not timed, and stops counts the Stops timed.
double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank: the value at or below which p of the runs fall.
    const size_t rank = size_t(std::ceil(p * double(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

int Stops()
{
    const int given = qEnvironmentVariableIntValue("GLINT_BENCH_STOPS");
    return glint::bench::Iters(given > 0 ? given : 5);
}

// Esc while the program reads module (groups items once read whole); busy: on one core beside a
// busy loop.
void StopAnswer(benchmark::State& state, const QString& module, int groups, bool busy)
{
    std::vector<char*> envp;
    for (std::string& e : Setup().env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int core = -1;
    pid_t loop = -1;
    if (busy) {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        sched_getaffinity(0, sizeof cores, &cores);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &cores)) core = c;
        loop = fork();
        if (loop == 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(core, &one);
            sched_setaffinity(0, sizeof one, &one);
            for (;;)
                asm volatile("" ::: "memory");
        }
    }
    const int restarts = managerRestarts;
    std::vector<double> answer, inside, kept, shown;
    int endedFirst = 0;
    std::string failure;
    for (auto _ : state) {
        // xdotool started first, connected to the X server, waiting for its script on its
        // standard input: the key goes as soon as the first frame is reported, not after a
        // program's start.
        pid_t sender = -1;
        int script = -1;
        {
            int in[2];
            if (pipe(in) == 0) {
                posix_spawn_file_actions_t actions;
                posix_spawn_file_actions_init(&actions);
                posix_spawn_file_actions_adddup2(&actions, in[0], 0);
                posix_spawn_file_actions_addclose(&actions, in[1]);
                const char* keys[] = {"xdotool", "-", nullptr};
                if (posix_spawnp(&sender, keys[0], &actions, nullptr, const_cast<char**>(keys), envp.data()) != 0)
                    sender = -1;
                posix_spawn_file_actions_destroy(&actions);
                close(in[0]);
                script = in[1];
            }
        }
        // send hands xdotool the key (or nothing), endSender waits for its end (handing it the
        // key or nothing first where send was not called).
        bool sent = true;
        const auto send = [&](bool key) {
            sent = !key || (script >= 0 && write(script, "key Escape\n", 11) == 11);
            if (script >= 0)
                close(std::exchange(script, -1));
        };
        const auto endSender = [&](bool key) {
            if (script >= 0)
                send(key);
            int status = 0;
            const bool ran = sender > 0 && waitpid(sender, &status, 0) == sender && WIFEXITED(status) &&
                             WEXITSTATUS(status) == 0;
            if (!sent || !ran)
                sender = -1;
        };
        TChild child;
        if (!Start(child, Program(), QStringList{module}, "stop", false, core)) {
            endSender(false);
            failure = "the program did not start";
            break;
        }
        const std::string reading = NextLine(child);
        // The module may be read whole before the first frame: nothing to stop then.
        if (reading.rfind("shown library read items=", 0) == 0) {
            endSender(false);
            Finish(child, false);
            ++endedFirst;
            continue;
        }
        if (reading.rfind("shown library reading items=", 0) != 0) {
            endSender(false);
            const std::string where = reading.empty() ? " (" + WindowsOf(child.pid) + ")" : std::string();
            Finish(child, true);
            failure = "the program did not report its grid while reading: " + reading + where;
            break;
        }
        // Timed from the key handed to xdotool: its way to the X server is part of the answer.
        // (xdotool ends some time after the key went, often after the answer.)
        const auto esc = std::chrono::steady_clock::now();
        send(true);
        const std::string stopped = NextLine(child);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - esc).count();
        endSender(true);
        // Silent: ended (how), or still running after the ceiling (where its windows stand).
        std::string silence;
        bool ended = false;
        if (stopped.empty()) {
            int end = 0;
            ended = waitpid(child.pid, &end, WNOHANG) == child.pid;
            silence = !ended            ? "no answer in " + std::to_string(int(ms)) + " ms (" + WindowsOf(child.pid) + ")"
                      : WIFSIGNALED(end) ? "it was ended by signal " + std::to_string(WTERMSIG(end))
                                         : "it exited with " + std::to_string(WEXITSTATUS(end));
        }
        if (ended) {
            close(child.out);
            lastSide = child.pid;
        } else
            Finish(child, stopped.empty());
        int items = -1, inMs = -1;
        if (sender < 0 || std::sscanf(stopped.c_str(), "stopped library items=%d answer_ms=%d", &items, &inMs) != 2) {
            failure = sender < 0 ? "xdotool could not be started (package xdotool)"
                                 : "the program did not answer Esc: " + (stopped.empty() ? silence : stopped);
            break;
        }
        const int before = std::atoi(reading.c_str() + std::strlen("shown library reading items="));
        // The read may end before the key comes (a smoke run's small module; the 5,000 groups,
        // read in some tens of milliseconds, often): nothing to stop then.
        if (items >= groups) {
            ++endedFirst;
            continue;
        }
        if (items < before) {
            failure = "the read was not stopped with the items shown kept: " + std::to_string(before) + " shown, " +
                      std::to_string(items) + " kept, " + std::to_string(inMs) + " ms from Esc's arrival to the report";
            break;
        }
        answer.push_back(ms);
        inside.push_back(inMs);
        kept.push_back(items);
        shown.push_back(before);
    }
    if (loop > 0) {
        kill(loop, SIGKILL);
        waitpid(loop, nullptr, 0);
    }
    if (failure.empty() && answer.empty() && !glint::bench::Smoke())
        failure = "every read ended before Esc came (" + std::to_string(endedFirst) + " of them)";
    if (!failure.empty()) return state.SkipWithError(failure.c_str());
    state.counters["groups"] = groups;
    state.counters["answer_ms"] = Median(answer);
    state.counters["answer_p95_ms"] = Percentile(answer, 0.95);
    state.counters["answer_max_ms"] = Percentile(answer, 1);
    state.counters["in_program_ms"] = Median(inside);
    state.counters["in_program_p95_ms"] = Percentile(inside, 0.95);
    state.counters["in_program_max_ms"] = Percentile(inside, 1);
    state.counters["items_shown"] = Median(shown);
    state.counters["items_kept"] = Median(kept);
    state.counters["stops"] = double(answer.size());
    state.counters["read_before_esc"] = endedFirst;
    state.counters["wm_restarts"] = managerRestarts - restarts;
}

void BM_LibraryStopAnswer(benchmark::State& state)
{
    if (const std::string error = XError(); !error.empty()) return state.SkipWithError(error.c_str());
    // A smoke run takes the open rows' small module, built once.
    const int groups = glint::bench::Scale(5000, 50);
    const QString module = RealModule(groups, int(state.range(0)));
    if (module.isEmpty())
        return state.SkipWithError("the module could not be built (mingw-w64 i686 and x86-64, python3-pil)");
    StopAnswer(state, module, groups, state.range(1) != 0);
}
BENCHMARK(BM_LibraryStopAnswer)
    ->ArgsProduct({{32, 64}, {0, 1}})
    ->ArgNames({"bits", "busy_core"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Stops());

// The same during the raw scan of a module only that scan reads (RawScanModule: 1,200 icons of
// 768 pixel pictures, 265 MB; 12 of 192 pixels in a smoke run), its items shown while it reads.
void BM_LibraryStopAnswerRawScan(benchmark::State& state)
{
    if (const std::string error = XError(); !error.empty()) return state.SkipWithError(error.c_str());
    const int icons = glint::bench::Scale(1200, 12);
    const QString module = RawScanModule(icons);
    if (module.isEmpty())
        return state.SkipWithError("the module could not be written");
    state.counters["module_mb"] = double(QFileInfo(module).size()) / (1 << 20);
    StopAnswer(state, module, icons, state.range(0) != 0);
}
BENCHMARK(BM_LibraryStopAnswerRawScan)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("busy_core")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Stops());

// Save As .icc on the program's own road: the program started on a module of N real groups
// (32-bit) as a user starts it, its grid shown (GLINT_REPORT_SHOWN=stay: it reports and goes on
// running), a second given as a user takes; then through the X server (xdotool) the key the
// user's settings give Save As (Ctrl+Shift+S in this run's home), the target's path typed into the
// Save dialog and Return. Timed from Return sent to the file's name showing in its folder (the
// program syncs the file, then renames it into place: its last sync is behind it), beside cp of
// the file it wrote plus an fsync of the copy, in the same iterations. Before timing the file read
// back must hold every group's images byte for byte. Counters: both sides' medians and icc/cp
// (goal: at most 1.5), the MB written, and how far the save raised the program's peak resident
// memory (peak_rise_kb, VmHWM after the save less before it; the module's pages the writer reads
// count in it).

// Settings that give Save As the key Ctrl+Shift+S (Windows virtual key 'S' with Ctrl, 0x4000, and
// Shift, 0x2000) and show no welcome window.
std::vector<std::string>& SaveAsKeyEnvironment()
{
    static std::vector<std::string> env =
        HomeEnvironment(QStringLiteral("home-saveas"), "[Cfg]\nWelcome=0\n[Hotkeys]\nModifiedHotkeys=1\naFileSaveAs=24659\n");
    return env;
}

// Waits until name shows in folder (watch: an inotify descriptor watching it for names moved in
// or made), at most a minute; whether it came.
bool WaitForName(int watch, const QString& folder, const QString& name)
{
    const QString path = folder + u'/' + name;
    const QByteArray wanted = QFile::encodeName(name);
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         std::chrono::steady_clock::now() < until;) {
        if (QFileInfo::exists(path))
            return true;
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            continue;
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0 && wanted == e->name)
                return true;
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    return QFileInfo::exists(path);
}

// Empty when the collection holds the module's groups in order, each image's bytes the module's.
std::string SameAsModule(const QString& module, const QString& icc)
{
    try {
        const std::unique_ptr<TModuleGroups> groups = ReadModuleGroups(module);
        TIconLibrary collection;
        TLibrarySources sources;
        OpenIconCollection(icc, collection.Icons, sources);
        if (collection.GetCount() != groups->Count())
            return std::to_string(collection.GetCount()) + " items against the module's " + std::to_string(groups->Count());
        for (int i = 0; i < groups->Count(); ++i) {
            const std::unique_ptr<TIcon> item = groups->Item(i);
            const TIcon& saved = *collection.GetIcon(i);
            if (saved.Images().Count() != item->Images().Count())
                return "item " + std::to_string(i) + " holds " + std::to_string(saved.Images().Count()) + " images against " +
                       std::to_string(item->Images().Count());
            for (int k = 0; k < item->Images().Count(); ++k)
                if (saved.Images()[k]->HeldData() != item->Images()[k]->HeldData())
                    return "item " + std::to_string(i) + ", image " + std::to_string(k) + " differs";
        }
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// One Save As of the program on module into target through the X server; the milliseconds from
// Return to target's name showing, and the peak resident kB before and after. Empty error when
// it went so.
struct TSaveRun {
    double ms = 0, peakBeforeKb = 0, peakAfterKb = 0;
    std::string error;
};

TSaveRun SaveAsInProgram(const QString& module, const QString& target, int watch)
{
    TSaveRun run;
    TChild child;
    if (!Start(child, {Program(), QFile::encodeName(module).toStdString()}, "stay", false, -1, &SaveAsKeyEnvironment())) {
        run.error = "the program did not start";
        return run;
    }
    const std::string shown = NextLine(child);
    const std::string main = shown.rfind("shown library items=", 0) == 0 ? ActiveWindowOf(child.pid) : std::string();
    std::string dialog;
    if (main.empty()) {
        run.error = "the program did not show the library (" + (shown.empty() ? WindowsOf(child.pid) : shown) + ")";
    } else {
        // As a user takes before saving: the program's work after its first frame is over.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        run.peakBeforeKb = StatusKb(child.pid, "VmHWM:");
        for (int tries = 0; tries < 12 && dialog.empty(); ++tries)
            if (!XdoTool({"key", "ctrl+shift+s"})) break;
            else dialog = ActiveWindowOf(child.pid, main, std::chrono::seconds(5));
        if (dialog.empty()) run.error = "Ctrl+Shift+S showed no Save dialog";
    }
    if (run.error.empty() && (!XdoTool({"key", "ctrl+a"}) || !XdoTool({"type", QFile::encodeName(target).toStdString()})))
        run.error = "xdotool could not type the path (package xdotool)";
    if (run.error.empty()) {
        const QFileInfo file(target);
        const bool returned = XdoTool({"key", "Return"}).has_value();
        // The key is with the X server once xdotool has ended (it syncs before it exits).
        const auto sent = std::chrono::steady_clock::now();
        if (!returned)
            run.error = "xdotool could not press Return";
        else if (!WaitForName(watch, file.absolutePath(), file.fileName()))
            run.error = "the program wrote no file within a minute (" + WindowsOf(child.pid) + ")";
        run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
        run.peakAfterKb = StatusKb(child.pid, "VmHWM:");
    }
    Finish(child, true);
    return run;
}

void BM_LibrarySaveIccInProgram(benchmark::State& state)
{
    if (const std::string error = XError(); !error.empty()) return state.SkipWithError(error.c_str());
    const int groups = glint::bench::Scale(int(state.range(0)), std::max(3, int(state.range(0)) / 100));
    const QString module = RealModule(groups, 32);
    if (module.isEmpty()) return state.SkipWithError("the module could not be built (mingw-w64 i686, python3-pil)");
    QTemporaryDir out;
    const QString icc = out.filePath(QStringLiteral("saved.icc")), copy = out.filePath(QStringLiteral("copy.icc"));
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || inotify_add_watch(watch, QFile::encodeName(out.path()).constData(), IN_MOVED_TO | IN_CREATE) < 0)
        return state.SkipWithError("the folder cannot be watched (inotify)");
    const auto clear = [&] {
        QFile::remove(icc);
        QFile::remove(copy);
    };
    const auto fail = [&](const std::string& why) {
        close(watch);
        state.SkipWithError(why.c_str());
    };
    const auto differs = [&] {
        const std::string why = SameAsModule(module, icc);
        return why.empty() ? why : "the .icc read back differs from the module: " + why;
    };
    // Before timing (a smoke run's one turn checks the same as it goes).
    const bool smoke = glint::bench::Smoke();
    if (!smoke) {
        const TSaveRun first = SaveAsInProgram(module, icc, watch);
        if (!first.error.empty()) return fail(first.error);
        if (const std::string why = differs(); !why.empty()) return fail(why);
        if (!bench::CopyAndSync(icc, copy)) return fail("cp or fsync failed");
    }
    double megabytes = 0;
    const int restarts = managerRestarts;
    std::vector<double> saves, cps, rises;
    for (auto _ : state) {
        clear();
        const TSaveRun run = SaveAsInProgram(module, icc, watch);
        if (!run.error.empty()) return fail(run.error);
        if (const std::string why = smoke ? differs() : std::string(); !why.empty()) return fail(why);
        megabytes = double(QFileInfo(icc).size()) / (1 << 20);
        const auto t0 = std::chrono::steady_clock::now();
        if (!bench::CopyAndSync(icc, copy)) return fail("cp or fsync failed");
        cps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        saves.push_back(run.ms);
        rises.push_back(run.peakAfterKb - run.peakBeforeKb);
    }
    clear();
    close(watch);
    state.counters["groups"] = groups;
    state.counters["MB"] = megabytes;
    const double a = Median(saves), b = Median(cps);
    state.counters["icc_ms"] = a;
    state.counters["cp_ms"] = b;
    state.counters["icc/cp"] = b > 0 ? a / b : 0;
    state.counters["peak_rise_kb"] = Median(rises);
    state.counters["wm_restarts"] = managerRestarts - restarts;
}
BENCHMARK(BM_LibrarySaveIccInProgram)
    ->Arg(5000)
    ->ArgName("groups")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(glint::bench::Iters(5));

// KolourPaint beside the program, both judged by what the X server shows.

// The key colour of the KolourPaint row's icon: a green that neither program's chrome, nor the
// rest of the icon, has exactly.
constexpr int kKeyRed = 0x21, kKeyGreen = 0xB4, kKeyBlue = 0x7E;
constexpr int kIconSide = 48, kKeyFrom = 12, kKeyTo = 36; // the key square: 24 by 24 pixels
// Screen pixels of exactly the key colour that make the icon shown: most of the square at 100%.
constexpr long kShownPixels = 512;

// A 48-pixel 32-bit icon as an application ships one: a round badge with a soft antialiased edge
// and a shaded rim (blue to violet, never the key colour), and on it a square of the key colour.
const QByteArray& KeyedIcon()
{
    static const QByteArray bytes = [] {
        TBitmap b(kIconSide, kIconSide, pf32bit);
        const double c = kIconSide / 2.0, r = kIconSide * 0.45;
        for (int y = 0; y < kIconSide; ++y) {
            uint8_t* p = b.ScanLine(y);
            for (int x = 0; x < kIconSide; ++x, p += 4) {
                const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
                const bool key = x >= kKeyFrom && x < kKeyTo && y >= kKeyFrom && y < kKeyTo;
                p[0] = uint8_t(key ? kKeyBlue : 170 + 60 * x / kIconSide);
                p[1] = uint8_t(key ? kKeyGreen : 40 + 50 * y / kIconSide - int(d));
                p[2] = uint8_t(key ? kKeyRed : 60 + 100 * (x + y) / (2 * kIconSide));
                p[3] = uint8_t(key ? 255 : std::clamp(int((r - d) * 255), 0, 255));
            }
        }
        TIcon icon;
        icon.Images().AddBitmap(b, nullptr);
        TMemoryStream s;
        icon.SaveToStream(s);
        return s.Bytes();
    }();
    return bytes;
}

// The screen of the X server as the user sees it, read back through xcb.
class TScreen {
public:
    explicit TScreen(const QString& display)
    {
        int number = 0;
        c_ = xcb_connect(display.toLocal8Bit().constData(), &number);
        if (xcb_connection_has_error(c_)) {
            error = "no connection to the X server " + display.toStdString();
            return;
        }
        const xcb_setup_t* setup = xcb_get_setup(c_);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < number && it.rem; ++i)
            xcb_screen_next(&it);
        screen_ = it.data;
        int bits = 0;
        for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            if (f.data->depth == screen_->root_depth) bits = f.data->bits_per_pixel;
        for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen_); d.rem; xcb_depth_next(&d))
            for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == screen_->root_visual) {
                    mask_ = v.data->red_mask | v.data->green_mask | v.data->blue_mask;
                    key_ = Channel(v.data->red_mask, kKeyRed) | Channel(v.data->green_mask, kKeyGreen) |
                           Channel(v.data->blue_mask, kKeyBlue);
                }
        if (bits != 32 || mask_ != 0xffffff || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
            error = "the X screen is not 24-bit true colour in 32-bit pixels";
    }
    ~TScreen() { xcb_disconnect(c_); }
    TScreen(const TScreen&) = delete;
    TScreen& operator=(const TScreen&) = delete;

    // The screen pixels of exactly the key colour; -1 when the screen could not be read.
    long KeyPixels()
    {
        const xcb_get_image_cookie_t cookie = xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, 0, 0,
                                                            screen_->width_in_pixels, screen_->height_in_pixels, ~0u);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(c_, cookie, nullptr);
        if (!reply) return -1;
        const uint8_t* data = xcb_get_image_data(reply);
        const int n = xcb_get_image_data_length(reply) / 4;
        long count = 0;
        for (int i = 0; i < n; ++i) {
            uint32_t pixel;
            std::memcpy(&pixel, data + 4 * i, 4);
            count += (pixel & mask_) == key_;
        }
        std::free(reply);
        return count;
    }
    std::string error;

private:
    // An 8-bit channel value placed in its mask.
    static uint32_t Channel(uint32_t mask, int value)
    {
        int shift = 0;
        while (mask && !(mask >> shift & 1))
            ++shift;
        return (uint32_t(value) << shift) & mask;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    uint32_t mask_ = 0, key_ = 0;
};

// kolourpaint's path on PATH; empty when it is not installed.
const std::string& KolourPaint()
{
    static const std::string path = [] {
        const char* dirs = std::getenv("PATH");
        std::string all = dirs ? dirs : "";
        for (size_t from = 0; from <= all.size();) {
            size_t end = all.find(':', from);
            if (end == std::string::npos) end = all.size();
            const std::string candidate = (end > from ? all.substr(from, end - from) : ".") + "/kolourpaint";
            struct stat st{};
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
                return candidate;
            from = end + 1;
        }
        return std::string();
    }();
    return path;
}

struct TSeen {
    double ms = 0;
    double peakKb = 0; // VmHWM when the icon was seen
    long pixels = 0; // key-colour pixels on the screen then
    std::string error; // empty when the icon was seen
};

// Starts program on file as a user does (the children's home, no report asked for) and reads the
// screen until the icon is on it; the time from the spawn to the read that saw it. The side is
// ended then, and the screen must hold no icon before the launch. A launch whose window openbox
// took for another's is started again once, on a new openbox.
TSeen LaunchUntilSeen(TScreen& screen, const std::string& program, const QString& file, bool again = true)
{
    TSeen seen;
    using clock = std::chrono::steady_clock;
    const auto pause = std::chrono::milliseconds(3);
    Settle();
    for (const auto until = clock::now() + std::chrono::seconds(10); screen.KeyPixels() >= kShownPixels;) {
        if (clock::now() > until) {
            seen.error = "the icon of the launch before was still on the screen";
            return seen;
        }
        std::this_thread::sleep_for(pause);
    }
    std::vector<char*> envp;
    for (std::string& e : Setup().env)
        if (e.rfind("GLINT_REPORT_SHOWN=", 0) != 0) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string icon = QFile::encodeName(file).toStdString();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(icon.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const auto start = clock::now();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    lastProgram = program;
    if (spawned != 0) {
        seen.error = "could not start " + program;
        return seen;
    }
    int status = 0;
    rusage usage{};
    bool ended = false, lost = false;
    auto look = start + std::chrono::seconds(10);
    for (const auto until = start + std::chrono::seconds(60);;) {
        const long pixels = screen.KeyPixels();
        const auto now = clock::now();
        if (pixels >= kShownPixels) {
            seen.ms = std::chrono::duration<double, std::milli>(now - start).count();
            seen.peakKb = StatusKb(pid, "VmHWM:");
            seen.pixels = pixels;
            break;
        }
        if (pixels < 0) {
            seen.error = "the screen could not be read";
        } else if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            ended = true;
            seen.error = program + " ended without showing the icon";
        } else if (now > until) {
            seen.error = program + " did not show the icon within a minute";
        } else if (now > look) {
            look = now + std::chrono::seconds(10);
            if ((lost = WindowTakenForAnother(pid))) seen.error = "openbox took its window for an earlier one of its id";
        }
        if (!seen.error.empty()) break;
        std::this_thread::sleep_for(pause);
    }
    if (!ended) {
        kill(pid, SIGTERM);
        for (int i = 0; i < 400 && !ended; ++i) {
            if (wait4(pid, &status, WNOHANG, &usage) == pid) ended = true;
            else std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!ended) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
        }
    }
    lastSide = pid;
    if (lost) {
        RestartManager("openbox took a new window of " + program + " for an earlier one of its id");
        if (again) return LaunchUntilSeen(screen, program, file, false);
        seen.error += " twice";
    }
    // Where /proc was not read, the peak of the whole run (as Launch takes it).
    if (seen.error.empty() && seen.peakKb <= 0) seen.peakKb = double(usage.ru_maxrss);
    return seen;
}

// The program and KolourPaint on the keyed icon, first once each (settling the children's home
// and the file caches) to check that both show it, then alternately; the medians.
void BM_StartupOursVsKolourPaint(benchmark::State& state)
{
    if (const std::string error = XError(); !error.empty()) return state.SkipWithError(error.c_str());
    const QString file = Setup().dir.filePath(QStringLiteral("keyed.ico"));
    if (QFile f(file); !f.open(QIODevice::WriteOnly) || f.write(KeyedIcon()) != KeyedIcon().size())
        return state.SkipWithError("the icon could not be written");
    TScreen screen(Setup().x.Display());
    if (!screen.error.empty()) return state.SkipWithError(screen.error.c_str());
    const std::string ours = Program(), theirs = KolourPaint();
    const int restarts = managerRestarts;
    {
        const TSeen a = LaunchUntilSeen(screen, ours, file), b = LaunchUntilSeen(screen, theirs, file);
        if (!a.error.empty()) return state.SkipWithError(("the program: " + a.error).c_str());
        if (!b.error.empty()) return state.SkipWithError(("KolourPaint: " + b.error).c_str());
    }
    std::vector<double> mine, others, myPeaks, otherPeaks, myPixels, otherPixels;
    bool oursFirst = true;
    for (auto _ : state) {
        // Alternating which side goes first keeps a drift of the machine's load off the ratios.
        for (int k = 0; k < 2; ++k) {
            const bool ourTurn = (k == 0) == oursFirst;
            const TSeen r = LaunchUntilSeen(screen, ourTurn ? ours : theirs, file);
            if (!r.error.empty()) return state.SkipWithError(((ourTurn ? "the program: " : "KolourPaint: ") + r.error).c_str());
            (ourTurn ? mine : others).push_back(r.ms);
            (ourTurn ? myPeaks : otherPeaks).push_back(r.peakKb);
            (ourTurn ? myPixels : otherPixels).push_back(double(r.pixels));
        }
        oursFirst = !oursFirst;
    }
    // What each side had on the screen when it was seen: 576 is the square at 100%.
    state.counters["ours_icon_px"] = Median(myPixels);
    state.counters["kolourpaint_icon_px"] = Median(otherPixels);
    const double a = Median(mine), b = Median(others);
    state.counters["ours_ms"] = a;
    state.counters["kolourpaint_ms"] = b;
    state.counters["ours/kolourpaint"] = b > 0 ? a / b : 0;
    const double pa = Median(myPeaks), pb = Median(otherPeaks);
    state.counters["ours_peak_kb"] = pa;
    state.counters["kolourpaint_peak_kb"] = pb;
    state.counters["peak_ours/kolourpaint"] = pb > 0 ? pa / pb : 0;
    state.counters["wm_restarts"] = managerRestarts - restarts;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // --make-module FOLDER N [64] [theme]: writes the 32-bit module of N real groups as
    // FOLDER/realN.dll (the 64-bit one as FOLDER/realN-64.dll; of the theme's icons as
    // FOLDER/themeN.dll), to try by hand.
    if (argc >= 4 && argc <= 6 && std::string(argv[1]) == "--make-module") {
        const std::vector<std::string> rest(argv + 4, argv + argc);
        const int bits = std::find(rest.begin(), rest.end(), "64") != rest.end() ? 64 : 32;
        const TGroupIcons kind = std::find(rest.begin(), rest.end(), "theme") != rest.end() ? TGroupIcons::Theme : TGroupIcons::Mix;
        const QString path = RealModule(std::atoi(argv[3]), bits, QString::fromLocal8Bit(argv[2]), kind);
        std::printf("%s\n", qPrintable(path));
        return path.isEmpty() ? 1 : 0;
    }
    // --make-raw-module FOLDER N: writes the module of N icons only the raw scan reads as
    // FOLDER/rawN.dll.
    if (argc == 4 && std::string(argv[1]) == "--make-raw-module") {
        const QString path = RawScanModule(std::atoi(argv[3]), QString::fromLocal8Bit(argv[2]));
        std::printf("%s\n", qPrintable(path));
        return path.isEmpty() ? 1 : 0;
    }
    // --make-icon FILE: writes the start-up rows' ten-image icon, to profile a start by hand.
    if (argc == 3 && std::string(argv[1]) == "--make-icon") {
        QFile file(QString::fromLocal8Bit(argv[2]));
        return file.open(QIODevice::WriteOnly) && file.write(bench::TenImageIcon()) == bench::TenImageIcon().size() ? 0 : 1;
    }
    // KolourPaint is no package of the project: its row runs only where it is installed.
    if (KolourPaint().empty())
        std::printf("BM_StartupOursVsKolourPaint: skipped, KolourPaint is not installed\n");
    else
        benchmark::RegisterBenchmark("BM_StartupOursVsKolourPaint", BM_StartupOursVsKolourPaint)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(glint::bench::Iters(9));
    std::fflush(stdout);
    return glint::bench::RunBenchmarks(argc, argv);
}
