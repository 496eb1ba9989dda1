#include "tools/replay_file/ineffective_actions.h"

#include <algorithm>
#include <cstring>

namespace {

// Command ids (the game's own).
constexpr u8 select = 0x09, select_add = 0x0A, select_remove = 0x0B;
constexpr u8 select_121 = 0x63, select_add_121 = 0x64, select_remove_121 = 0x65;
constexpr u8 hotkey = 0x13;  // parameters: what (below), group
constexpr u8 hotkey_assign = 0, hotkey_select = 1, hotkey_add = 2;
constexpr u8 train = 0x1F, unit_morph = 0x23;  // parameters: the unit type

u32 window_of(Ineffective kind) {
  for (const IneffectiveRule& rule : ineffective_rules)
    if (rule.kind == kind) return rule.window;
  return 0;
}

bool within(const ReplayCommand& action, const ActionMemory& before, Ineffective kind) {
  u32 window = window_of(kind);
  return window == 0 || action.frame - before.frame <= window;
}

bool same_command(const ReplayCommand& action, const ActionMemory& before) {
  return action.id == before.id && action.size == before.size &&
         (action.size == 0 || std::memcmp(action.parameters, before.parameters.data(), action.size) == 0);
}

u8 hotkey_what(u8 id, const u8* parameters, u32 size) { return id == hotkey && size >= 2 ? parameters[0] : 0xFF; }

bool is_selection(u8 id, const u8* parameters, u32 size) {
  return id == select || id == select_add || id == select_remove || id == select_121 || id == select_add_121 ||
         id == select_remove_121 || hotkey_what(id, parameters, size) == hotkey_select;
}

// A selection that replaces the one before (adding or removing units builds on it).
bool replaces_selection(const ReplayCommand& action) {
  return action.id == select || action.id == select_121 ||
         hotkey_what(action.id, action.parameters, action.size) == hotkey_select;
}

// Orders that change nothing when given again at once with the same parameters: the selections
// and the unit and building orders. Not the queues (train, morph, interceptors: each adds one),
// the cancels (each takes one more off), the hotkeys (a second press centres the view) and the
// game's switches (vision, alliance, pause, speed: each toggles).
bool repeats_for_nothing(u8 id) {
  static const u8 ids[] = {
      select, select_add, select_remove, select_121, select_add_121, select_remove_121,  // selections
      0x0C, 0x14, 0x15, 0x60, 0x61,  // build, right click, targeted order (and those of 1.21)
      0x1A, 0x1B, 0x1C, 0x1D, 0x2B,  // stop (units, carriers, reavers), order nothing, hold
      0x1E, 0x21, 0x22, 0x25, 0x26,  // return cargo, cloak, decloak, unsiege, siege
      0x28, 0x29, 0x62, 0x2A, 0x5A,  // unload all, unload (and of 1.21), merge archons
      0x2C, 0x2D, 0x2F, 0x36,        // burrow, unburrow, lift or land, stim
      0x30, 0x32, 0x35,              // research, upgrade, building morph
  };
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// Whether a cancel takes back the order before it.
bool cancels(u8 cancel, u8 order) {
  struct Pair {
    u8 cancel, order;
  };
  static constexpr Pair pairs[] = {
      {0x18, 0x0C},                      // a building under construction
      {0x34, 0x0C},                      // an add-on (placed by the build order)
      {0x19, unit_morph}, {0x19, 0x35},  // a morph of a unit or a building
      {0x20, train},      {0x20, 0x27},  // a unit or an interceptor in training
      {0x31, 0x30},                      // research
      {0x33, 0x32},                      // an upgrade
  };
  for (const Pair& pair : pairs)
    if (pair.cancel == cancel && pair.order == order) return true;
  return false;
}

bool is_queue_order(u8 id) { return id == train || id == unit_morph; }

Ineffective judge(const ReplayCommand& action, const ActionMemory& before, u32 queue_run) {
  if (is_queue_order(action.id) && queue_run > queue_size) return Ineffective::queue_overflow;
  if (!before.any) return Ineffective::none;
  if (cancels(action.id, before.id) && within(action, before, Ineffective::fast_cancel))
    return Ineffective::fast_cancel;
  // Assigning what was just assigned, or adding it again: the group is already that. (Assigning
  // after an add does change the group: it drops the units it held before.)
  u8 what = hotkey_what(action.id, action.parameters, action.size);
  u8 what_before = before.id == hotkey && before.size >= 2 ? before.parameters[0] : 0xFF;
  if ((what == hotkey_assign || what == hotkey_add) && before.parameters[1] == action.parameters[1] &&
      (what_before == hotkey_assign || (what == hotkey_add && what_before == hotkey_add)))
    return Ineffective::hotkey_reassign;
  if (repeats_for_nothing(action.id) && same_command(action, before) &&
      within(action, before, Ineffective::fast_repetition))
    return Ineffective::fast_repetition;
  // Pressing a group's key twice centres the view on it: not a reselection.
  bool double_press = what == hotkey_select && same_command(action, before);
  if (replaces_selection(action) && !double_press && is_selection(before.id, before.parameters.data(), before.size) &&
      within(action, before, Ineffective::fast_reselection))
    return Ineffective::fast_reselection;
  return Ineffective::none;
}

}  // namespace

Ineffective judge_action(const ReplayCommand& action, ActionMemory* memory) {
  u32 queue_run = 0;
  if (is_queue_order(action.id)) {
    bool in_a_row = memory->any && memory->queue_run > 0 && same_command(action, *memory) &&
                    action.frame - memory->frame <= window_of(Ineffective::queue_overflow);
    queue_run = in_a_row ? memory->queue_run + 1 : 1;
  }
  Ineffective kind = judge(action, *memory, queue_run);
  memory->any = true;
  memory->frame = action.frame;
  memory->id = action.id;
  memory->size = static_cast<u8>(std::min<u32>(action.size, sizeof memory->parameters));
  std::memcpy(memory->parameters.data(), action.parameters, memory->size);
  memory->queue_run = queue_run;
  return kind;
}

const char* ineffective_name(Ineffective kind) {
  for (const IneffectiveRule& rule : ineffective_rules)
    if (rule.kind == kind) return rule.name;
  return "";
}
