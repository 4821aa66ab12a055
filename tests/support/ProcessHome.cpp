// Every test program runs in a home of its own: HOME, the XDG folders and TMPDIR point into a
// fresh private folder before any test (or any static object) looks at them, so programs run
// side by side never share or touch per-user files. Each test then gets fresh HOME and XDG
// folders of its own inside it (support/ProcessHome.h), so that tests run one after another in
// one process see no per-user file an earlier test left; TMPDIR stays the program's, where the
// fixtures a program makes once are kept. The folders go when the test or the program ends.
#include "support/ProcessHome.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Place {
    const char* variable;
    const char* folder;
};
// The places each test has afresh, then the program's own.
constexpr Place kPlaces[] = {
    {"HOME", "/home"},
    {"XDG_CONFIG_HOME", "/home/.config"},
    {"XDG_CACHE_HOME", "/home/.cache"},
    {"XDG_DATA_HOME", "/home/.local/share"},
    {"XDG_STATE_HOME", "/home/.local/state"},
    {"XDG_RUNTIME_DIR", "/runtime"},
    {"TMPDIR", "/tmp"},
};
constexpr size_t kTestPlaces = std::size(kPlaces) - 1;

// Makes root + folder ("/a/b"), each level private to the user.
void MakeFolder(const std::string& root, const std::string& folder)
{
    for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        const std::string path = root + folder.substr(0, at);
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            std::perror(path.c_str());
            std::abort();
        }
        if (at == std::string::npos)
            return;
    }
}

int Remove(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

// A fresh private folder in parent holding the first count places, the variables pointed at it.
std::string MakeHome(const std::string& parent, const char* prefix, size_t count)
{
    std::string root = parent + "/" + prefix + "XXXXXX";
    if (!mkdtemp(root.data())) {
        std::perror("glint tests: no private home folder");
        std::abort();
    }
    for (size_t i = 0; i < count; ++i) {
        MakeFolder(root, kPlaces[i].folder);
        setenv(kPlaces[i].variable, (root + kPlaces[i].folder).c_str(), 1);
    }
    return root;
}

void RemoveTree(const std::string& path) { nftw(path.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS); }

class ProcessHome {
public:
    ProcessHome()
    {
        const char* base = std::getenv("TMPDIR");
        root_ = MakeHome(base && *base ? base : "/tmp", "glint-test-", std::size(kPlaces));
    }
    ~ProcessHome()
    {
        // A forked child leaving through exit() must not take its parent's folder with it.
        if (getpid() == owner_)
            RemoveTree(root_);
    }

    void EnterTest()
    {
        LeaveTest();
        // Inside the program's own folder, so that the program's end takes it in any case.
        test_ = MakeHome(root_, "test-", kTestPlaces);
    }
    // Back to the program's folders, which a suite's set-up may use; the test's folders go, and
    // the program's temporary folder (GetTempDir), which a new one replaces when next asked for.
    void LeaveTest()
    {
        if (test_.empty())
            return;
        for (size_t i = 0; i < kTestPlaces; ++i)
            setenv(kPlaces[i].variable, (root_ + kPlaces[i].folder).c_str(), 1);
        if (getpid() == owner_) {
            RemoveTree(test_);
            const std::string tmp = root_ + kPlaces[kTestPlaces].folder;
            if (DIR* dir = opendir(tmp.c_str())) {
                while (const dirent* entry = readdir(dir))
                    if (std::strncmp(entry->d_name, "glintmark-", 10) == 0)
                        RemoveTree(tmp + "/" + entry->d_name);
                closedir(dir);
            }
        }
        test_.clear();
    }

private:
    std::string root_;
    std::string test_;
    pid_t owner_ = getpid();
};

// Made before every other static object of the program.
__attribute__((init_priority(101))) ProcessHome processHome;

} // namespace

namespace glint::test {

void EnterTestHome() { processHome.EnterTest(); }
void LeaveTestHome() { processHome.LeaveTest(); }

} // namespace glint::test
