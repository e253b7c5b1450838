// Compiled as the state: the interface is a layer above it.
#include "sidebar/slider_row.h"
