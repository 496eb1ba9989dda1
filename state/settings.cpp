/*
 * Defines each setting word, all zero (off) until start-up writes the defaults and saved values.
 */
#include "state/settings.h"

volatile u32 rwtrecord = 0;
volatile u32 rwtplay = 0;
volatile u32 unshift = 0;
volatile u32 hiderally = 0;
volatile u32 bwac = 0;
volatile u32 autoreplay = 0;
volatile u32 starthidden = 0;
volatile u32 fprecord = 0;
volatile u32 fpplay = 0;
volatile u32 obsmode = 0;
volatile u32 alwayswgt = 0;
volatile u32 fpemul = 0;
volatile u32 apmlive = 0;
