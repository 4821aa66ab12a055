// The key store file from outside: open keys, list and read every value, write one back.
#include "platform/registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("store.reg"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    using namespace glint;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        TRegistry reg(file);
        reg.SetRootKey(root);
        QStringList keys, values;
        reg.GetKeyNames(keys);
        for (const QString& k : keys) {
            if (!reg.OpenKeyReadOnly(u'\\' + k))
                std::abort(); // a listed key must open
            reg.GetValueNames(values);
            for (const QString& v : values) {
                try {
                    (void)reg.ReadString(v);
                } catch (const ERegistryException&) {
                }
            }
        }
    }
    // One write per input: saving syncs to disk, which is slow.
    TRegistry reg(file);
    if (!reg.OpenKey(QStringLiteral("Fuzz"), true))
        std::abort();
    reg.WriteString(QStringLiteral("v"), QStringLiteral("1"));
    if (reg.ReadString(QStringLiteral("v")) != QStringLiteral("1"))
        std::abort();
    return 0;
}
