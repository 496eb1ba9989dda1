#pragma once
// What the hook dispatchers (plugin/hook_dispatch.cpp) hand to the patch engine's side: the
// frames of the hooks whose handlers run the game's routine in their course (each dispatcher
// records its frame before its handler runs; the game's thread only, and these hooks never run
// inside themselves), and where the command-recorded jump's displaced bytes continue.
#include "core/x86/hook_frame.h"

extern HookFrame* game_start_frame;
extern HookFrame* frame_frame;
extern HookFrame* replay_saved_frame;
extern HookFrame* replay_block_frame;
extern HookFrame* lobby_update_frame;

// Set by install_patches: the copy of the game's bytes displaced by the command-recorded jump.
extern u32 command_recorded_resume;
