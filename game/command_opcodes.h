#pragma once
// The opcodes of the game's network commands that the plugin reads.
#include "platform/types.h"

enum : u8 {
  CMD_SELECT = 0x09,  // select units: count at byte 1, unit ids (u16) from byte 2
  CMD_ADD = 0x0A,     // add units to the selection, laid out as CMD_SELECT
  CMD_REMOVE = 0x0B,  // remove units from the selection, laid out as CMD_SELECT
  CMD_MOVE = 0x14,    // right click: map x (u16) at byte 1, y at byte 3, target unit id at byte 5
  CMD_TARGET = 0x15,  // targeted order, laid out as CMD_MOVE
};
