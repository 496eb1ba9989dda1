#pragma once
// A replay's command stream: frame blocks (u32 frame, u8 size, then size bytes), each holding
// commands (u8 player, u8 command, its parameters). Parameter sizes are the game's own; the
// selections carry a count of units (2 bytes a unit, 4 from 1.21). The walk checks what every
// game writes: blocks that fit the stream and frames that never go back. A command it cannot
// read (an id it does not know, or one longer than what is left of its block) ends the reading
// of that block only: replays of other versions and tools stay readable.
#include <vector>

#include "platform/types.h"

struct ReplayCommand {
  u32 frame;
  u8 player;
  u8 id;
  const u8* parameters;
  u32 size;  // of the parameters
};

enum class CommandFault : u8 {
  none,
  block_past_end,      // a frame block runs past the end of the stream
  frame_back,          // a frame block's frame is before the one before it
};

struct CommandWalk {
  CommandFault fault = CommandFault::none;
  u32 offset = 0;  // where in the stream the fault is
  u32 blocks = 0, commands = 0;
  u32 unknown = 0;  // commands the walk cannot read: the rest of their block is skipped
};

using CommandVisit = void (*)(const ReplayCommand& command, void* context);

// Walks the stream, calling visit (when given) for each command, up to the first fault.
CommandWalk walk_commands(const std::vector<u8>& stream, CommandVisit visit = nullptr, void* context = nullptr);

// The size of a command's parameters from its id and the bytes after it (left of them in its
// block); -1 for an id the game does not write, -2 when a count runs past what is left.
i32 command_parameter_size(u8 id, const u8* parameters, u32 left);

// "a frame block runs past the end", ...; "" for none.
const char* command_fault_words(CommandFault fault);
