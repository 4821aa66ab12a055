#pragma once
// The per-user folder of the program: settings, the key store and the user's data copies live
// here, since the program folder may be read-only.
#include <QString>

namespace glint {

// $XDG_CONFIG_HOME (or ~/.config when unset or not absolute), with a trailing '/'.
QString UserConfigHome();
// UserConfigHome() + "Brightvale/Glintmark/", with a trailing '/'; not created here.
QString UserConfigFolder();
// UserConfigFolder(), created (private to the user) when missing; empty when it cannot be made.
QString EnsureUserConfigFolder();

} // namespace glint
