#include "foundation/internet.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace glint {

QString InternetUserAgent() {
    return QStringLiteral("Glintmark/" GLINT_VERSION);
}

namespace {

// The system's word on connectivity: some interface besides loopback is up with an address.
bool HasNetworkInterface() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        if (!i->ifa_addr) continue;
        const int family = i->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        const unsigned flags = i->ifa_flags;
        found = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return found;
}

// Whether libcurl loads and makes a transfer handle. The downloads themselves run in
// glint-loader, so the program opens libcurl only here, on the first question, instead of
// mapping it and its chain of libraries at every start. It stays loaded: its global state must
// outlive the check.
bool TransferLibraryWorks() {
    static const bool works = [] {
        void* lib = dlopen(GLINT_CURL_SONAME, RTLD_LAZY | RTLD_LOCAL);
        if (!lib) return false;
        const auto globalInit = reinterpret_cast<decltype(&curl_global_init)>(dlsym(lib, "curl_global_init"));
        const auto easyInit = reinterpret_cast<decltype(&curl_easy_init)>(dlsym(lib, "curl_easy_init"));
        const auto easyCleanup = reinterpret_cast<decltype(&curl_easy_cleanup)>(dlsym(lib, "curl_easy_cleanup"));
        if (!globalInit || !easyInit || !easyCleanup || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return false;
        CURL* handle = easyInit();
        if (!handle) return false;
        easyCleanup(handle);
        return true;
    }();
    return works;
}

} // namespace

bool IsOnline() {
    return HasNetworkInterface() && TransferLibraryWorks();
}

void LoadFileToStream(TMemoryStream& stream, const QString& path) {
    stream.LoadFromFile(path);
}

} // namespace glint
