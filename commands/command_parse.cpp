#include "commands/command_parse.h"

u32 command_parse(const char*) { return 0; }
