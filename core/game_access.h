#pragma once
// Accessors of the game's state. They only read (chat_box_fetch stores two addresses) and
// may be called from any thread; a value one frame old is acceptable to every caller.
#include <cstddef>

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

// A plugin-owned copy of the path of the replay being viewed (it ends in ".rep" in any case), or
// null; valid until the next call.
const char* current_replay_path();

bool battle_snp_loaded();
// The Battle.net account name inside battle.snp (offset 0x3C538), or null when the module is
// not loaded or 16 bytes there are unreadable. The module is looked up at each call: after the
// player leaves Battle.net it is unloaded, and may come back elsewhere. The pointer is only good
// until then: a caller that waits on the network in between takes a copy.
const char* bnet_account_name();
// A copy of the account name taken now (cut to size - 1 characters); false, with out empty,
// when there is none.
bool bnet_account_name_copy(char* out, std::size_t size);
bool bnet_chat_screen_shown();
void bnet_chat_append(const char* text);
