// Linked into every benchmark program: the picture classes registered before any benchmark, as
// the program registers them at start.
#include "iconformats/pictureclasses.h"

namespace {
const bool registered = (glint::RegisterPictureClasses(), true);
} // namespace
