#pragma once
// Moving the game's view so that a unit or a map point is at its centre.
#include "platform/types.h"

void center_view_on_point(u16 map_x, u16 map_y);
// unit: the game's unit record.
void center_view_on_unit(u32 unit);
