/*
 * Saves three environment variables, points them into a temporary folder and puts them back on
 * destruction, so overlapping objects must end in reverse order of creation.
 */
#include "support/TempHome.h"

#include <QDir>
#include <cstdlib>

namespace glint::test {

// qgetenv returns an empty array for an unset variable and an empty one alike; the flags keep the
// two apart for the destructor.
TempHome::TempHome()
    : oldHome_(qgetenv("HOME")), oldXdg_(qgetenv("XDG_CONFIG_HOME")),
      oldData_(qgetenv("XDG_DATA_HOME")), hadHome_(qEnvironmentVariableIsSet("HOME")),
      hadXdg_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), hadData_(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
{
    QDir().mkpath(ConfigHome());
    QDir().mkpath(DataHome());
    qputenv("XDG_DATA_HOME", DataHome().toUtf8());
    qputenv("HOME", Path().toUtf8());
    qputenv("XDG_CONFIG_HOME", ConfigHome().toUtf8());
}

// This body runs before dir_ is destroyed, so the variables stop naming the folder before it is
// removed.
TempHome::~TempHome()
{
    if (hadHome_) qputenv("HOME", oldHome_); else qunsetenv("HOME");
    if (hadXdg_) qputenv("XDG_CONFIG_HOME", oldXdg_); else qunsetenv("XDG_CONFIG_HOME");
    if (hadData_) qputenv("XDG_DATA_HOME", oldData_); else qunsetenv("XDG_DATA_HOME");
}

} // namespace glint::test
