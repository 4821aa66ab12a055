#pragma once
// The dialogs' answer to the data module's questions (appbase/shareddialogs.h).
#include "appbase/shareddialogs.h"

#include <memory>

namespace glint {

struct TViewSettings;

// view: the program's display settings, which the icon dialogs' previews follow; it outlives
// the dialogs.
std::unique_ptr<TSharedDialogs> MakeSharedDialogs(const TViewSettings& view);

} // namespace glint
