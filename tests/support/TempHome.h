#pragma once
// Points HOME and XDG_CONFIG_HOME at a fresh temporary folder for the life of the object, so that
// tests never touch the real per-user files.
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

    // The temporary folder (no trailing '/'); HOME is this folder, XDG_CONFIG_HOME its "config".
    QString Path() const { return dir_.path(); }
    QString ConfigHome() const { return dir_.path() + QStringLiteral("/config"); }

private:
    QTemporaryDir dir_;
    QByteArray oldHome_, oldXdg_;
    bool hadHome_, hadXdg_;
};

} // namespace glint::test
