// Compiled as the core: the interface is a layer above it.
#include "palette.h"
