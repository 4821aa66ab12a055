// Every test program starts with the picture classes registered, as the program does.
#include "iconformats/pictureclasses.h"

namespace {
const bool registered = (glint::RegisterPictureClasses(), true);
} // namespace
