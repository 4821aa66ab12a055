#pragma once
// Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME at a fresh temporary folder for the life of the
// object, so that tests never touch the real per-user files.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace glint::test {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // The temporary folder (no trailing '/'); HOME is this folder, XDG_CONFIG_HOME its "config",
    // XDG_DATA_HOME its "data".
    QString Path() const { return dir_.path(); }
    QString ConfigHome() const { return dir_.path() + QStringLiteral("/config"); }
    // XDG_DATA_HOME.
    QString DataHome() const { return dir_.path() + QStringLiteral("/data"); }

private:
    QTemporaryDir dir_;
    QByteArray oldHome_, oldXdg_, oldData_;
    bool hadHome_, hadXdg_, hadData_;
};

} // namespace glint::test
