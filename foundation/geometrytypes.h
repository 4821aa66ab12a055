#pragma once
// The point, rectangle and size records live in the platform layer; this name keeps working for
// the units above it.
#include "platform/types.h"
