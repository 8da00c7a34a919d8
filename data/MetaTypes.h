#pragma once

#include "data/PlatformExport.h"

// Registers Matrix, MatrixHeader, Ranges and MathModel2D with the meta-type system under those
// names, once per process; safe to call from anywhere, any number of times.
PLATFORM_EXPORT void registerDataMetaTypes();
