// Start-up of the command table: each setting is set to its default and then loaded, in a
// fixed order (the order in which read errors are reported).
#include "commands/command_table.h"
#include "commands/config_store.h"

namespace {

constexpr u32 load_order[COMMAND_COUNT] = {
    CMD_HELP,       CMD_FPPLAY,   CMD_FPEMUL,    CMD_FPRECORD,     CMD_RWTPLAY,    CMD_RWTRECORD,
    CMD_FPNEXT,     CMD_SAVEREP,  CMD_UNSHIFT,   CMD_BWCHART,      CMD_WEBSITE,    CMD_RWTEXPORT,
    CMD_HIDERALLY,  CMD_APMLIVE,  CMD_OBSMODE,   CMD_BWAC,         CMD_AUTOREPLAY, CMD_ENEMYSELECTS,
    CMD_STARTHIDDEN, CMD_ALWAYSWGT, CMD_R,        CMD_I,
};

}  // namespace

void command_table_init() {
  config_path_build();
  for (u32 index : load_order) {
    volatile u32* setting = command_table[index].setting;
    if (setting == nullptr) continue;
    *setting = command_default(index);
    config_load_value(setting, index);
  }
}
