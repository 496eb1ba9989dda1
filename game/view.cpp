#include "game/view.h"

#include "core/game_calls.h"
#include "core/game_map.h"

namespace {
constexpr u16 half_view_width = 320;
constexpr u16 half_view_height = 224;
u16 less_or_zero(u16 value, u16 minus) { return value > minus ? static_cast<u16>(value - minus) : 0; }
}  // namespace

void center_view_on_point(u16 map_x, u16 map_y) {
  game_move_screen(less_or_zero(map_x, half_view_width), less_or_zero(map_y, half_view_height));
}

void center_view_on_unit(u32 unit) {
  center_view_on_point(game::unit_record::map_x.get(unit), game::unit_record::map_y.get(unit));
}
