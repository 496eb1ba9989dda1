#pragma once
// Accessors of the game's state. They only read (chat_box_fetch stores two addresses) and
// may be called from any thread; a value one frame old is acceptable to every caller.
#include "platform/types.h"

bool in_game();
bool in_game_lobby();
u32 game_frame();
char* local_player_name();

bool chat_box_is_open();
// Stores the game addresses of the chat box's cursor and text into the two variables below;
// both 0 while the game has no box record.
void chat_box_fetch();
extern u32 chat_box_cursor_address;
extern u32 chat_box_text_address;

// A plugin-owned copy of the path of the replay being viewed, or null; valid until the next call.
const char* current_replay_path();

bool battle_snp_loaded();
const char* bnet_account_name();
bool bnet_chat_screen_shown();
void bnet_chat_append(const char* text);
