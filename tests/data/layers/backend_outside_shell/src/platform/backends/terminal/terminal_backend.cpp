#include "platform/backends/terminal/terminal_keys.h"
