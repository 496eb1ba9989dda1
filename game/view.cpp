/*
 * Moves the game's view, keeping its top-left corner between 0 and the largest 16-bit map point
 * less half the view.
 */
#include "game/view.h"

#include "core/game_calls.h"
#include "core/game_map.h"

namespace {
constexpr i32 half_view_width = 320;
constexpr i32 half_view_height = 224;
constexpr i32 map_point_max = 0xFFFF;  // map points are 16-bit
i32 clamp(i32 value, i32 low, i32 high) { return value < low ? low : value > high ? high : value; }
}  // namespace

void move_view_to(i32 x, i32 y) {
  game_move_screen(static_cast<u32>(clamp(x, 0, map_point_max - half_view_width)),
                   static_cast<u32>(clamp(y, 0, map_point_max - half_view_height)));
}

void center_view_on_point(u16 map_x, u16 map_y) {
  // The corner sits half a view left of and above the point, and is clamped near the map's edge:
  // point (100, 50) asks for (-220, -174) and gets (0, 0).
  move_view_to(static_cast<i32>(map_x) - half_view_width, static_cast<i32>(map_y) - half_view_height);
}

void center_view_on_unit(u32 unit) {
  center_view_on_point(game::unit_record::map_x.get(unit), game::unit_record::map_y.get(unit));
}
