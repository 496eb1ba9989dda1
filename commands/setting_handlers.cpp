// The on/off settings: one handler stores the value, saves it, reports the state and adds a
// note when the setting cannot matter right now.
#include "commands/config_store.h"
#include "commands/handlers.h"
#include "core/game_access.h"
#include "core/print.h"
#include "state/match_state.h"

namespace {

enum Gate : u32 { GATE_NONE, GATE_PLAYING, GATE_REPLAY };

struct SettingReport {
  u32 index;
  const char* word;  // the name used in "%s is on"
  Gate gate;
  const char* note;  // printed when the gate does not hold
};

constexpr char not_playing[] = "note: you are not currently playing a game";
constexpr char not_in_replay[] = "note: you are not in a replay";
constexpr char not_observing[] = "note: you are not currently observing a game";

constexpr SettingReport reports[] = {
    {CMD_RWTRECORD, "rwtrecord", GATE_PLAYING, not_playing},
    {CMD_RWTPLAY, "rwtplay", GATE_REPLAY, not_in_replay},
    {CMD_FPRECORD, "fprecord", GATE_PLAYING, not_playing},
    {CMD_FPPLAY, "fpplay", GATE_REPLAY, not_in_replay},
    {CMD_FPEMUL, "fpemul", GATE_REPLAY, not_in_replay},
    {CMD_OBSMODE, "obsmode", GATE_PLAYING, not_observing},
    {CMD_APMLIVE, "apmlive", GATE_NONE, nullptr},
    {CMD_UNSHIFT, "unshift", GATE_NONE, nullptr},
    {CMD_STARTHIDDEN, "starthidden", GATE_NONE, nullptr},
    {CMD_BWAC, "bwac", GATE_NONE, nullptr},
    {CMD_AUTOREPLAY, "autosave", GATE_NONE, nullptr},
    {CMD_ALWAYSWGT, "alwayswgt", GATE_NONE, nullptr},
};

const SettingReport* report_of(u32 index) {
  for (const SettingReport& report : reports)
    if (report.index == index) return &report;
  return nullptr;
}

bool gate_holds(Gate gate) {
  switch (gate) {
    case GATE_PLAYING: return in_game() && match.is_live_game != 0;
    case GATE_REPLAY: return in_game() && match.is_replay != 0;
    default: return true;
  }
}

}  // namespace

void handle_setting(CommandValue value, u32 no_argument, u32 index) {
  const SettingReport* report = report_of(index);
  if (report == nullptr) return;
  volatile u32* setting = command_table[index].setting;
  if (no_argument == 0) {
    // The setting changes for this session even when the file keeps the old value: the store
    // has said so ("unable to save config value of ..."), before the state line below.
    *setting = static_cast<u32>(value);
    config_save_value(static_cast<u32>(value), index);
  }
  if (*setting != 0)
    chat_print(PRINT_INFO, "%s is on", report->word);
  else
    chat_print(PRINT_INFO, "%s is off", report->word);
  // Only advice: the setting has changed all the same.
  if (!gate_holds(report->gate)) chat_print(PRINT_INFO, "%s", report->note);
}

void handle_hiderally(CommandValue, u32, u32) { chat_print(PRINT_INFO, "Temporarily disabled"); }
