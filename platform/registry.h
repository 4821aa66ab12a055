#pragma once
// Registry keys without a Windows registry: a key store kept as text in the REGEDIT4 layout, by
// default the file "registry.reg" in the per-user folder. Every change reads the store, applies
// itself and writes the store back through a temporary file under a lock, so two objects on the
// same store never lose each other's writes and a crash never leaves a half-written store.
#include "platform/exception.h"
#include <QString>
#include <QStringList>
#include <cstdint>

namespace glint {

GLINT_DECLARE_EXCEPTION(ERegistryException, Exception);

using HKEY = uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

// "HKEY_CURRENT_USER" and so on; empty for an unknown root.
QString RootKeyName(HKEY root);

enum class TRegDataType { rdUnknown, rdString, rdInteger, rdBinary };

class TRegistry {
public:
    TRegistry(); // the per-user store
    explicit TRegistry(QString storeFile);

    HKEY RootKey() const { return root_; }
    void SetRootKey(HKEY root);
    const QString& StoreFile() const { return storeFile_; }
    // The open key's path below the root, without leading backslash; empty when none is open.
    const QString& CurrentPath() const { return currentPath_; }

    // Key paths are relative to the open key unless they start with '\'.
    bool OpenKey(const QString& key, bool canCreate);
    bool OpenKeyReadOnly(const QString& key);
    void CloseKey();
    bool DeleteKey(const QString& key); // with everything below it
    bool KeyExists(const QString& key) const;
    void GetKeyNames(QStringList& names) const;

    // Values of the open key; the name "" is the key's default value.
    bool ValueExists(const QString& name) const;
    TRegDataType GetDataType(const QString& name) const;
    void GetValueNames(QStringList& names) const;
    // Empty for a missing value; ERegistryException for a value that is not a string.
    QString ReadString(const QString& name) const;
    void WriteString(const QString& name, const QString& value);
    // ERegistryException for a missing or non-integer value.
    int ReadInteger(const QString& name) const;
    void WriteInteger(const QString& name, int value);
    bool DeleteValue(const QString& name);

    // Stores larger than this are refused rather than read.
    static constexpr qint64 MaxStoreSize = 16 * 1024 * 1024;

private:
    QString Resolve(const QString& key) const;
    QString FullKey(const QString& path) const;

    QString storeFile_;
    HKEY root_ = HKEY_CURRENT_USER;
    QString currentPath_;
    bool open_ = false;
    bool readOnly_ = false;
};

} // namespace glint
