#pragma once
// The chat commands of the plugin: one fixed table that the parser, the help command, the
// configuration file and the configuration window share. Row indexes never change: settings
// are saved by index and handlers receive their own index. The rows of the settings and of
// help carry their handlers; a row that acts on a subsystem gets its handler from there at
// start-up (command_handler_set), before anything can run a command.
#include <cstdint>

#include "platform/types.h"

// Kinds of argument a command takes.
enum : u32 {
  ARG_NONE = 0,
  ARG_UNSIGNED = 1,
  ARG_SIGNED = 2,
  ARG_BOOL = 3,
  ARG_TEXT = 4,
};

// Groups of the configuration window's option tree.
enum : i32 {
  GROUP_NONE = -1,
  GROUP_GAME_OPTIONS = 0,
  GROUP_REPLAY = 1,
  GROUP_ANTI_CHEAT = 2,
  GROUP_PROGRAMS = 3,
  GROUP_WGTOUR = 4,
};

// The row indexes.
enum : u32 {
  CMD_HELP = 0,
  CMD_RWTRECORD = 1,
  CMD_RWTPLAY = 2,
  CMD_UNSHIFT = 3,
  CMD_BWCHART = 4,
  CMD_WEBSITE = 5,
  CMD_RWTEXPORT = 6,
  CMD_HIDERALLY = 7,
  CMD_ENEMYSELECTS = 8,
  CMD_BWAC = 9,
  CMD_AUTOREPLAY = 10,
  CMD_I = 11,
  CMD_STARTHIDDEN = 12,
  CMD_R = 13,
  CMD_FPRECORD = 14,
  CMD_FPPLAY = 15,
  CMD_FPNEXT = 16,
  CMD_OBSMODE = 17,
  CMD_ALWAYSWGT = 18,
  CMD_SAVEREP = 19,
  CMD_FPEMUL = 20,
  CMD_APMLIVE = 21,
  COMMAND_COUNT = 22,
};

// A handler's value: the number or boolean, or for a text argument the address of
// command_argument_buffer. Word-sized so that the address fits; 32 bits in the plugin itself.
using CommandValue = std::uintptr_t;
// (value, no_argument, row index); value is 0 when no_argument is 1.
using CommandHandler = void (*)(CommandValue value, u32 no_argument, u32 index);

struct CommandEntry {
  const char* name;         // matched without regard to case
  const char* help;         // the line the help command prints for this name
  u32 arg_type;             // ARG_*
  u32 is_setting;           // 1 for rows with a stored setting (informative)
  CommandHandler handler;   // a row that acts on a subsystem: null until plugin/ sets it
  volatile u32* setting;    // the row's setting variable, null for plain commands
  i32 group;                // GROUP_*
};

extern const CommandEntry (&command_table)[COMMAND_COUNT];

// Sets the handler of row index; at start-up only, before any thread can read the table.
void command_handler_set(u32 index, CommandHandler handler);

// The value a setting row holds before the configuration file is read (0 for other rows).
u32 command_default(u32 index);

// Index of the first row whose name equals name without regard to case, or -1.
i32 command_find(const CommandEntry* table, u32 count, const char* name);

// Builds the configuration path, sets every setting to its default and loads it from the
// configuration file; run once at start-up, before any hook is active.
void command_table_init();
