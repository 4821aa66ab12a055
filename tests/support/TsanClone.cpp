// Under ThreadSanitizer (clang 16), Qt's QProcess starts its child through clone() sharing the
// parent's memory until exec (as vfork does); the sanitizer's clone takes every clone for a fork,
// and its bookkeeping in the shared memory then fails a check of its own. Such a child only
// execs, so it is started past the sanitizer; other clones go through it as before.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int __interceptor_clone(int (*fn)(void*), void* stack, int flags, void* arg, ...);

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    va_list more;
    va_start(more, arg);
    pid_t* parentTid = va_arg(more, pid_t*);
    void* tls = va_arg(more, void*);
    pid_t* childTid = va_arg(more, pid_t*);
    va_end(more);
    if (flags & CLONE_VM) {
        using TClone = int (*)(int (*)(void*), void*, int, void*, ...);
        static const auto real = reinterpret_cast<TClone>(dlsym(RTLD_NEXT, "clone"));
        return real(fn, stack, flags, arg, parentTid, tls, childTid);
    }
    return __interceptor_clone(fn, stack, flags, arg, parentTid, tls, childTid);
}
#endif
#endif
