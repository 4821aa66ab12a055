#pragma once
// Benchmarks that run our program and a peer command as whole child processes on the same files:
// both write their results into folders of their own, which are compared before anything is
// timed, and then both run in the same iterations.
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace glint::bench {

// What the runs of one side took, summed over its runs; the peak is the largest of any one run.
struct TChildUsage {
    double wall = 0; // seconds
    double cpu = 0;  // user + system seconds
    long peakKb = 0; // resident set
};

// Runs the program (looked up in PATH) with its arguments, its standard output to /dev/null, and
// adds what it took to usage. True when it ran and exited with 0.
inline bool RunChild(const QStringList& argv, TChildUsage& usage)
{
    std::vector<QByteArray> bytes;
    for (const QString& a : argv)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> args;
    for (QByteArray& b : bytes)
        args.push_back(b.data());
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, 1);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage r{};
    if (pid < 0 || wait4(pid, &status, 0, &r) < 0)
        return false;
    usage.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    usage.cpu += double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    usage.peakKb = std::max(usage.peakKb, long(r.ru_maxrss));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One side of the comparison: writes its results into the empty folder; false when it failed.
using TSide = std::function<bool(const QString& folder, TChildUsage& usage)>;

// What the two folders' results differ in; empty when they are the same.
using TCompareFolders = std::function<QString(const QString& ours, const QString& peer)>;

// A side and what the benchmark reports when it fails while being timed.
struct TNamedSide {
    TSide run;
    const char* failed;
};

// Both sides run once into fresh folders and their results are compared; then both run in every
// iteration of the state, each into a fresh folder, adding to mine and theirs. False, with the
// state's error set, when a side failed or the results differ.
inline bool CompareThenTime(benchmark::State& state, const TNamedSide& ours, const TNamedSide& peer,
                            const TCompareFolders& compare, TChildUsage& mine, TChildUsage& theirs)
{
    {
        QTemporaryDir a, b;
        TChildUsage unused;
        if (!ours.run(a.path(), unused) || !peer.run(b.path(), unused)) {
            state.SkipWithError("a side failed");
            return false;
        }
        const QString differs = compare(a.path(), b.path());
        if (!differs.isEmpty()) {
            state.SkipWithError(qPrintable("the pictures differ: " + differs));
            return false;
        }
    }
    for (auto _ : state) {
        QTemporaryDir a, b;
        if (!ours.run(a.path(), mine)) {
            state.SkipWithError(ours.failed);
            return false;
        }
        if (!peer.run(b.path(), theirs)) {
            state.SkipWithError(peer.failed);
            return false;
        }
    }
    return true;
}

} // namespace glint::bench
