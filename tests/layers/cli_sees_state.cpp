// Compiled as the command line: it links the core only, never the studio's state.
#include "main_screen_state.h"
