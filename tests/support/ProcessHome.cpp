// Every test program runs in a home of its own: HOME, the XDG folders and TMPDIR point into a
// fresh private folder before any test (or any static object) looks at them, so programs run
// side by side, or one case per process, never share or touch per-user files. The folder goes
// when the program ends.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ProcessHome {
public:
    ProcessHome()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/glint-test-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("glint tests: no private home folder");
            std::abort();
        }
        root_ = pattern;
        const struct {
            const char* variable;
            const char* folder;
        } places[] = {
            {"HOME", "/home"},
            {"XDG_CONFIG_HOME", "/home/.config"},
            {"XDG_CACHE_HOME", "/home/.cache"},
            {"XDG_DATA_HOME", "/home/.local/share"},
            {"XDG_STATE_HOME", "/home/.local/state"},
            {"XDG_RUNTIME_DIR", "/runtime"},
            {"TMPDIR", "/tmp"},
        };
        for (const auto& place : places) {
            MakeFolder(place.folder);
            setenv(place.variable, (root_ + place.folder).c_str(), 1);
        }
    }
    ~ProcessHome()
    {
        // A forked child leaving through exit() must not take its parent's folder with it.
        if (getpid() == owner_)
            nftw(root_.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
    }

private:
    // Makes root_ + folder ("/a/b"), each level private to the user.
    void MakeFolder(const std::string& folder) const
    {
        for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
            const std::string path = root_ + folder.substr(0, at);
            if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
                std::perror(path.c_str());
                std::abort();
            }
            if (at == std::string::npos)
                return;
        }
    }
    static int Remove(const char* path, const struct stat*, int, struct FTW*)
    {
        ::remove(path);
        return 0;
    }

    std::string root_;
    pid_t owner_ = getpid();
};

// Made before every other static object of the program.
__attribute__((init_priority(101))) ProcessHome processHome;

} // namespace
