// Compiled as the core: its own headers, platform adapters included, are found.
#include "platform/png/png_encoder.h"
#include "settings/settings_table.h"
