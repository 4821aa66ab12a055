#pragma once
// The D-Bus session bus as the D-Bus library would look for it. Without an address and without a
// bus socket in the runtime folder, the library falls back to X11 autolaunch: it forks and runs
// dbus-launch from its own folder, then from each folder of PATH. Where no dbus-launch exists
// that search always fails, and Qt's accessibility bridge waits for it while the first window is
// being built.
#include <QProcessEnvironment>
#include <QString>

namespace glint {

// Whether a session bus may be found from env: DBUS_SESSION_BUS_ADDRESS is set (even to
// nothing: the library then reports that address), $XDG_RUNTIME_DIR/bus is a socket, or an
// executable dbus-launch lies in dbusBinDir (the library's own folder) or in a folder of PATH.
bool SessionBusMayExist(const QProcessEnvironment& env, const QString& dbusBinDir = QStringLiteral("/usr/bin"));

// While it lives, and only where no session bus may be found, the process's D-Bus library is told
// that there is none (DBUS_SESSION_BUS_ADDRESS=disabled:), so that asking for the bus fails at
// once instead of after the autolaunch search. The variable goes again when it ends: programs
// the user starts from this one see the environment the user gave.
class TNoSessionBusSearch {
public:
    TNoSessionBusSearch();
    ~TNoSessionBusSearch();
    TNoSessionBusSearch(const TNoSessionBusSearch&) = delete;
    TNoSessionBusSearch& operator=(const TNoSessionBusSearch&) = delete;
    bool Active() const { return active_; }

private:
    bool active_ = false;
};

} // namespace glint
