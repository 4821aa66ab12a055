#include "support/TempHome.h"

#include <QDir>
#include <cstdlib>

namespace glint::test {

TempHome::TempHome()
    : oldHome_(qgetenv("HOME")), oldXdg_(qgetenv("XDG_CONFIG_HOME")),
      hadHome_(qEnvironmentVariableIsSet("HOME")), hadXdg_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
{
    QDir().mkpath(ConfigHome());
    qputenv("HOME", Path().toUtf8());
    qputenv("XDG_CONFIG_HOME", ConfigHome().toUtf8());
}

TempHome::~TempHome()
{
    if (hadHome_) qputenv("HOME", oldHome_); else qunsetenv("HOME");
    if (hadXdg_) qputenv("XDG_CONFIG_HOME", oldXdg_); else qunsetenv("XDG_CONFIG_HOME");
}

} // namespace glint::test
