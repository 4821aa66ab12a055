#pragma once
// Puts the process's working folder back when it goes out of scope, however the test ends: a
// later test of the same program must not run inside a folder this one removed.
#include <QDir>
#include <QString>

namespace glint::test {

class KeepCurrentFolder {
public:
    KeepCurrentFolder() = default;
    ~KeepCurrentFolder() { QDir::setCurrent(old_); }
    KeepCurrentFolder(const KeepCurrentFolder&) = delete;
    KeepCurrentFolder& operator=(const KeepCurrentFolder&) = delete;

private:
    QString old_ = QDir::currentPath();
};

} // namespace glint::test
