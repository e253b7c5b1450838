// Compiled as the core: the state is a layer above it.
#include "main_screen_state.h"
