#pragma once
// Typed chat lines: the plugin's commands are taken out before the game sends them.
#include "platform/types.h"

// 1 when the line was consumed, 0 when the game shall handle it.
u32 command_parse(const char* text);
