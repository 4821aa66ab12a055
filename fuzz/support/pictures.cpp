// Linked into every fuzz target: the picture classes registered before the first input, as the
// program registers them at start.
#include "iconformats/pictureclasses.h"

namespace {
const bool registered = (glint::RegisterPictureClasses(), true);
} // namespace
