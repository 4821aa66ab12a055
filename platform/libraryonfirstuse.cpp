/*
 * Opens shared libraries by name and looks up their functions, with one mutex guarding the table
 * of handles that later calls for the same name reuse.
 */
#include "platform/libraryonfirstuse.h"

#include "platform/exception.h"

#include <QHash>
#include <QString>
#include <dlfcn.h>
#include <mutex>

namespace glint {

void* LibraryFunction(const char* soname, const char* name)
{
    static std::mutex lock;
    static QHash<QByteArray, void*> opened;
    const std::lock_guard<std::mutex> guard(lock);
    // A new name gets a null entry, and a failed dlopen leaves it null, so the next call tries to
    // open the library again.
    void*& handle = opened[QByteArray(soname)];
    // Libraries stay open for the life of the process: their functions are kept in statics.
    if (!handle) handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw Exception(QStringLiteral("The library %1 could not be loaded: %2")
                                     .arg(QString::fromLocal8Bit(soname), QString::fromLocal8Bit(dlerror())));
    void* function = dlsym(handle, name);
    if (!function) throw Exception(QStringLiteral("The library %1 has no function %2")
                                       .arg(QString::fromLocal8Bit(soname), QString::fromLatin1(name)));
    return function;
}

} // namespace glint
