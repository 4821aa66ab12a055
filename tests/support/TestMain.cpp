// The main of every test program.
//
// Run as usual, a program runs the tests its flags select one after another in one process, each
// in a home of its own (support/ProcessHome.h): what a process, Qt and the sanitizers cost to start
// and the leak scan at the end are paid once, not once per test.
//
// With --glint_shard=I/N (how ctest runs it) the program runs the I-th of every N tests it selects
// in a child of itself and watches it: a test that ends the child (a crash, a sanitizer's report,
// exit()) or runs past the ceiling is named and a new child runs the tests after it; a leak or a
// fault reported as the child ends is traced to the test that leaves it by running halves of
// those tests again. The summary at the end names every test that failed.
#include "support/ProcessHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The child a shard runs now.
volatile sig_atomic_t child = 0;

constexpr char kShardFlag[] = "--glint_shard=";
constexpr char kListFlag[] = "--glint_run_list=";
constexpr char kHangFlag[] = "--glint_hang_seconds=";
constexpr char kProgressVariable[] = "GLINT_TEST_PROGRESS_FD";
// Above the tools' and child runs' own ceilings (support/Oracle.h), so that those fail a test by
// name first; only a hang reaches it on a loaded machine.
constexpr int kTestHangSeconds = 15 * 60;

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

std::string FullName(const ::testing::TestInfo& info)
{
    return std::string(info.test_suite_name()) + "." + info.name();
}

// A pattern of gtest's filter: '*' any run of characters, '?' one.
bool Matches(const char* pattern, const char* name)
{
    for (;; ++pattern, ++name) {
        if (*pattern == '*') {
            for (;; ++name) {
                if (Matches(pattern + 1, name))
                    return true;
                if (!*name)
                    return false;
            }
        }
        if (!*pattern)
            return !*name;
        if (!*name || (*pattern != '?' && *pattern != *name))
            return false;
    }
}

bool MatchesOne(const std::string& patterns, const std::string& name)
{
    for (size_t start = 0;;) {
        const size_t end = std::min(patterns.find(':', start), patterns.size());
        if (Matches(patterns.substr(start, end - start).c_str(), name.c_str()))
            return true;
        if (end == patterns.size())
            return false;
        start = end + 1;
    }
}

// The tests gtest would run with the flags given, in the order it runs them: positive patterns,
// then after '-' the negative ones; disabled tests only when asked for.
std::vector<std::string> SelectedTests()
{
    const std::string filter = GTEST_FLAG_GET(filter);
    const size_t dash = filter.find('-');
    const std::string positive = dash == 0 ? "*" : filter.substr(0, dash);
    const std::string negative = dash == std::string::npos ? std::string() : filter.substr(dash + 1);
    const bool disabledToo = GTEST_FLAG_GET(also_run_disabled_tests);
    std::vector<std::string> names;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(j);
            const std::string name = FullName(info);
            const bool disabled = StartsWith(info.test_suite_name(), "DISABLED_") || StartsWith(info.name(), "DISABLED_");
            if ((disabled && !disabledToo) || !MatchesOne(positive, name) ||
                (!negative.empty() && MatchesOne(negative, name)))
                continue;
            names.push_back(name);
        }
    }
    return names;
}

// ---- A child running tests: each test in a fresh home, its start and end told to the parent.

class EachTestAlone : public ::testing::EmptyTestEventListener {
public:
    explicit EachTestAlone(int progress) : progress_(progress) {}

private:
    void OnTestStart(const ::testing::TestInfo& info) override
    {
        Tell("S " + FullName(info) + "\n");
        glint::test::EnterTestHome();
    }
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        glint::test::LeaveTestHome();
        const ::testing::TestResult& result = *info.result();
        Tell(result.Failed() ? "E F\n" : result.Skipped() ? "E S\n" : "E P\n");
    }
    void Tell(const std::string& line) const
    {
        if (progress_ < 0)
            return;
        // What the test printed comes before the parent learns that it ended.
        std::fflush(stdout);
        std::fflush(stderr);
        for (size_t done = 0; done < line.size();) {
            const ssize_t n = ::write(progress_, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            done += size_t(n);
        }
    }

    int progress_;
};

// gtest's own printer, without the note of the filter that a child of a shard is given: the name
// of every test it runs.
class WithoutFilterNote : public ::testing::TestEventListener {
public:
    explicit WithoutFilterNote(::testing::TestEventListener* printer) : printer_(printer) {}

private:
    using Unit = ::testing::UnitTest;
    void OnTestIterationStart(const Unit& unit, int iteration) override
    {
        const std::string filter = GTEST_FLAG_GET(filter);
        GTEST_FLAG_SET(filter, "*");
        printer_->OnTestIterationStart(unit, iteration);
        GTEST_FLAG_SET(filter, filter);
    }
    void OnTestProgramStart(const Unit& unit) override { printer_->OnTestProgramStart(unit); }
    void OnEnvironmentsSetUpStart(const Unit& unit) override { printer_->OnEnvironmentsSetUpStart(unit); }
    void OnEnvironmentsSetUpEnd(const Unit& unit) override { printer_->OnEnvironmentsSetUpEnd(unit); }
    void OnTestSuiteStart(const ::testing::TestSuite& suite) override { printer_->OnTestSuiteStart(suite); }
    void OnTestCaseStart(const ::testing::TestCase& suite) override { printer_->OnTestCaseStart(suite); }
    void OnTestStart(const ::testing::TestInfo& info) override { printer_->OnTestStart(info); }
    void OnTestDisabled(const ::testing::TestInfo& info) override { printer_->OnTestDisabled(info); }
    void OnTestPartResult(const ::testing::TestPartResult& result) override { printer_->OnTestPartResult(result); }
    void OnTestEnd(const ::testing::TestInfo& info) override { printer_->OnTestEnd(info); }
    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override { printer_->OnTestSuiteEnd(suite); }
    void OnTestCaseEnd(const ::testing::TestCase& suite) override { printer_->OnTestCaseEnd(suite); }
    void OnEnvironmentsTearDownStart(const Unit& unit) override { printer_->OnEnvironmentsTearDownStart(unit); }
    void OnEnvironmentsTearDownEnd(const Unit& unit) override { printer_->OnEnvironmentsTearDownEnd(unit); }
    void OnTestIterationEnd(const Unit& unit, int iteration) override { printer_->OnTestIterationEnd(unit, iteration); }
    void OnTestProgramEnd(const Unit& unit) override { printer_->OnTestProgramEnd(unit); }

    std::unique_ptr<::testing::TestEventListener> printer_;
};

// The descriptor the parent reads progress from, taken out of the environment so that programs the
// tests start (this one among them) never write to it.
int TakeProgressDescriptor()
{
    const char* text = std::getenv(kProgressVariable);
    if (!text)
        return -1;
    const int fd = std::atoi(text);
    unsetenv(kProgressVariable);
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
        return -1;
    return fd;
}

// ---- The parent of a shard: runs the tests in children and names the ones that end them.

std::string Describe(int status)
{
    if (WIFSIGNALED(status)) {
        const char* name = sigdescr_np(WTERMSIG(status));
        return "killed by signal " + std::to_string(WTERMSIG(status)) + (name ? std::string(" (") + name + ")" : "");
    }
    return "exit code " + std::to_string(WEXITSTATUS(status));
}

struct Run {
    std::vector<std::pair<std::string, char>> ended; // each test that ended, and how: P, F or S
    std::string unfinished;                          // a test that started and never ended
    int status = 0;
    bool hung = false;
};

class Shard {
public:
    Shard(std::vector<std::string> passOn, int hangSeconds) : passOn_(std::move(passOn)), hangSeconds_(hangSeconds) {}

    int RunAll(const std::vector<std::string>& tests, const std::string& title)
    {
        size_t next = 0;
        int children = 0;
        while (next < tests.size()) {
            const std::vector<std::string> rest(tests.begin() + long(next), tests.end());
            const Run run = RunChild(rest);
            ++children;
            bool failedHere = false;
            for (const auto& [name, how] : run.ended) {
                if (how == 'F') {
                    failed_.push_back(name);
                    failedHere = true;
                } else if (how == 'S') {
                    skipped_.push_back(name);
                } else {
                    ++passed_;
                }
            }
            next += run.ended.size();
            if (!run.unfinished.empty()) {
                failed_.push_back(run.unfinished + ": " +
                                  (run.hung ? "still running after " + std::to_string(hangSeconds_) + " s, ended"
                                            : "ended its process (" + Describe(run.status) + ")"));
                ++next;
                continue;
            }
            if (run.ended.empty()) {
                // Nothing ran: the program could not start its tests.
                failed_.push_back("the tests from " + rest.front() + " on did not run: the program ended with " +
                                  Describe(run.status));
                break;
            }
            if (run.status == 0)
                continue;
            if (!failedHere) {
                // Every test passed and the process still failed as it ended: a leak or a fault at
                // exit that one of them left.
                std::vector<std::string> ran;
                for (const auto& entry : run.ended)
                    ran.push_back(entry.first);
                TraceEndFault(ran, run.status);
            }
        }
        std::printf("[==========] %zu tests of %s ran in %d process%s.\n", tests.size(), title.c_str(), children,
                    children == 1 ? "" : "es");
        std::printf("[  PASSED  ] %d test%s.\n", passed_, passed_ == 1 ? "" : "s");
        for (const std::string& name : skipped_)
            std::printf("[  SKIPPED ] %s\n", name.c_str());
        for (const std::string& name : failed_)
            std::printf("[  FAILED  ] %s\n", name.c_str());
        if (!failed_.empty())
            std::printf("%zu FAILED TEST%s\n", failed_.size(), failed_.size() == 1 ? "" : "S");
        std::fflush(stdout);
        return failed_.empty() ? 0 : 1;
    }

private:
    // Halves the tests until one alone leaves the fault; the ones that only fault together are
    // named together.
    void TraceEndFault(const std::vector<std::string>& tests, int status)
    {
        if (tests.size() == 1) {
            failed_.push_back(tests.front() + ": its process ended with " + Describe(status) +
                              " after it (a leak or a fault at exit, reported above)");
            return;
        }
        const size_t half = tests.size() / 2;
        const std::vector<std::string> parts[] = {{tests.begin(), tests.begin() + long(half)},
                                                  {tests.begin() + long(half), tests.end()}};
        bool found = false;
        for (const auto& part : parts) {
            const Run run = RunChild(part);
            if (run.status != 0 && run.unfinished.empty() && run.ended.size() == part.size()) {
                found = true;
                TraceEndFault(part, run.status);
            }
        }
        if (!found) {
            std::string names;
            for (const std::string& name : tests)
                names += (names.empty() ? "" : ", ") + name;
            failed_.push_back("the process ended with " + Describe(status) + " after these tests run together: " + names);
        }
    }

    Run RunChild(const std::vector<std::string>& tests)
    {
        Run run;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/glint-tests-XXXXXX";
        const int listFd = mkstemp(pattern.data());
        if (listFd < 0) {
            std::perror("glint tests: no list of tests");
            run.status = 2 << 8;
            return run;
        }
        {
            std::string text;
            for (const std::string& name : tests)
                text += name + "\n";
            if (::write(listFd, text.data(), text.size()) != ssize_t(text.size()))
                std::perror("glint tests: list of tests");
            ::close(listFd);
        }
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            std::perror("glint tests: pipe");
            std::abort();
        }
        std::vector<std::string> args = passOn_;
        args.push_back(kListFlag + pattern);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const std::string progress = std::to_string(pipeFds[1]);
        const pid_t parent = getpid();
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("glint tests: fork");
            std::abort();
        }
        if (pid == 0) {
            // Its own process group, so that a hang ends the tools it started too; it ends with
            // this process.
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            fcntl(pipeFds[1], F_SETFD, 0);
            setenv(kProgressVariable, progress.c_str(), 1);
            execv("/proc/self/exe", argv.data());
            std::perror("glint tests: exec");
            _exit(127);
        }
        setpgid(pid, pid);
        child = pid;
        ::close(pipeFds[1]);

        // Only a test's run is timed: the child's start and end are ctest's to time.
        std::string pending;
        Clock::time_point testStart;
        for (;;) {
            int timeout = -1;
            if (!run.unfinished.empty()) {
                const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - testStart).count();
                const long long left = hangSeconds_ * 1000LL - ran;
                if (left <= 0) {
                    run.hung = true;
                    kill(-pid, SIGKILL);
                    break;
                }
                timeout = int(std::min<long long>(left, 60 * 60 * 1000));
            }
            pollfd fd{pipeFds[0], POLLIN, 0};
            const int ready = poll(&fd, 1, timeout);
            if (ready < 0 && errno != EINTR)
                break;
            if (ready <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            pending.append(buffer, size_t(n));
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                const std::string line = pending.substr(0, end);
                if (line.size() > 2 && line[0] == 'S') {
                    run.unfinished = line.substr(2);
                    testStart = Clock::now();
                } else if (line.size() == 3 && line[0] == 'E' && !run.unfinished.empty()) {
                    run.ended.emplace_back(run.unfinished, line[2]);
                    run.unfinished.clear();
                }
            }
        }
        ::close(pipeFds[0]);
        while (waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
        }
        // Whatever the tests started and left running goes with the child.
        kill(-pid, SIGKILL);
        child = 0;
        ::unlink(pattern.c_str());
        return run;
    }

    std::vector<std::string> passOn_;
    int hangSeconds_;
    int passed_ = 0;
    std::vector<std::string> skipped_, failed_;
};

// A shard ended from outside (ctest's ceiling, ^C) takes its child's process group with it.
void EndWithChild(int signal)
{
    if (const pid_t group = child)
        kill(-group, SIGKILL);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    const int progress = TakeProgressDescriptor();
    // This program's own flags, and what a child of a shard is given again.
    std::string shard, list;
    int hangSeconds = kTestHangSeconds;
    std::vector<std::string> passOn{argv[0]};
    std::vector<char*> gtestArgs{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (StartsWith(argv[i], kShardFlag)) {
            shard = argv[i] + std::strlen(kShardFlag);
        } else if (StartsWith(argv[i], kListFlag)) {
            list = argv[i] + std::strlen(kListFlag);
        } else if (StartsWith(argv[i], kHangFlag)) {
            hangSeconds = std::max(1, std::atoi(argv[i] + std::strlen(kHangFlag)));
        } else {
            gtestArgs.push_back(argv[i]);
            if (!StartsWith(argv[i], "--gtest_filter=") && !StartsWith(argv[i], "--gtest_shuffle"))
                passOn.push_back(argv[i]);
        }
    }
    gtestArgs.push_back(nullptr);
    int gtestArgc = int(gtestArgs.size()) - 1;
    ::testing::InitGoogleTest(&gtestArgc, gtestArgs.data());

    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    if (!list.empty()) {
        std::string filter;
        for (const std::string& name : ReadLines(list))
            filter += (filter.empty() ? "" : ":") + name;
        GTEST_FLAG_SET(filter, filter.empty() ? std::string("-*") : filter);
        if (::testing::TestEventListener* printer = listeners.Release(listeners.default_result_printer()))
            listeners.Append(new WithoutFilterNote(printer));
    }
    // A death test's child, started again by gtest, only runs its statement.
    const bool deathTestChild = !GTEST_FLAG_GET(internal_run_death_test).empty();
    if (!shard.empty() && !deathTestChild && !GTEST_FLAG_GET(list_tests)) {
        int index = 0, count = 0;
        if (std::sscanf(shard.c_str(), "%d/%d", &index, &count) != 2 || count < 1 || index < 0 || index >= count) {
            std::fprintf(stderr, "%s: --glint_shard=I/N wants 0 <= I < N\n", argv[0]);
            return 2;
        }
        std::vector<std::string> mine;
        const std::vector<std::string> all = SelectedTests();
        for (size_t i = size_t(index); i < all.size(); i += size_t(count))
            mine.push_back(all[i]);
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            std::signal(signal, EndWithChild);
        Shard runner(passOn, hangSeconds);
        return runner.RunAll(mine, "shard " + std::to_string(index) + "/" + std::to_string(count));
    }
    listeners.Append(new EachTestAlone(deathTestChild ? -1 : progress));
    return RUN_ALL_TESTS();
}
