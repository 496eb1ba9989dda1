#pragma once
// Moving the game's view so that a unit or a map point is at its centre, or its top-left corner
// to a point.
#include "platform/types.h"

void center_view_on_point(u16 map_x, u16 map_y);
// unit: the game's unit record.
void center_view_on_unit(u32 unit);
// The view's top-left corner to (x, y), kept where center_view_on_point can put it: from 0 to the
// largest map point less half the view (recorded views come from files, which may say anything).
void move_view_to(i32 x, i32 y);
