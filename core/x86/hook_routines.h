#pragma once
// What the hook dispatchers (plugin/hook_dispatch.cpp) hand to the patch engine's side: the
// frames of the hooks whose handlers run the game's routine in their course (each dispatcher
// records its frame before its handler runs; the game's thread only, and these hooks never run
// inside themselves), and where the command-recorded jump's displaced bytes continue.
#include "core/x86/hook_frame.h"

enum class RoutineHook : u32 { game_start, frame, replay_saved, replay_block, lobby_update, count };
void hook_frame_record(RoutineHook hook, HookFrame* frame);

// Set by install_patches (install_patches.cpp): the copy of the game's bytes displaced by the
// command-recorded jump.
extern u32 command_recorded_resume;
