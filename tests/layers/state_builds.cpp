// Compiled as the state: its own headers and the core's are found.
#include "main_screen_state.h"
#include "platform/images/image.h"
