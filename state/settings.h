#pragma once
// The plugin's settings: one 32-bit word each (0 off, 1 on), named like their commands, read
// directly wherever they matter. Filled with their defaults and the saved values at start-up.
#include "platform/types.h"

extern volatile u32 rwtrecord;
extern volatile u32 rwtplay;
extern volatile u32 unshift;
extern volatile u32 hiderally;
extern volatile u32 bwac;
extern volatile u32 autoreplay;
extern volatile u32 starthidden;
extern volatile u32 fprecord;
extern volatile u32 fpplay;
extern volatile u32 obsmode;
extern volatile u32 alwayswgt;
extern volatile u32 fpemul;
extern volatile u32 apmlive;
