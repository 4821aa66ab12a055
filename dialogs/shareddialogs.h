#pragma once
// The dialogs' answer to the data module's questions (appbase/shareddialogs.h).
#include "appbase/shareddialogs.h"

#include <memory>

namespace glint {

std::unique_ptr<TSharedDialogs> MakeSharedDialogs();

} // namespace glint
