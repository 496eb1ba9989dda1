#pragma once
// Plugin-user detection in the pre-game lobby: every new name in the lobby is checked with the
// ladder by a short verification thread; confirmed users get a colour byte in front of their
// name in the game's lobby tables (and their ranks in the lobby chat), and a coloured name
// that nobody verified loses its colour with a namespoof warning.
#include <cstddef>

#include "platform/platform.h"

inline constexpr u32 lobby_user_count = 8;
inline constexpr u32 lobby_name_size = 32;
// The colour bytes put in front of a verified name (the game's text colour codes).
inline constexpr u8 lobby_colour_user = 6;
inline constexpr u8 lobby_colour_ranked = 7;

// info: -1 none yet or free, 0 request pending or not a user, 1 plugin user, 2 and more plugin
// user with ranks (the ladder's information word). A record is free when its name is empty.
struct LobbyUser {
  i32 info;
  char name[lobby_name_size];
};

// Guards lobby_users, the pending names and the plugin's writes into the game's name tables.
extern plat::CriticalSection lobby_lock;
extern LobbyUser lobby_users[lobby_user_count];

// Creates the lock at start-up and frees every record.
void lobby_lock_init();

// The hook handlers (on the game's thread). The scan hook runs the game's lobby routine first.
void lobby_scan_hook();
void lobby_reset_hook();
// slot: the slot index the game passes (0 to 7; others are ignored).
void lobby_slot_left_hook(u32 slot);

// One scan of the lobby's player table; takes lobby_lock itself.
void lobby_scan();
// At game start: removes the control characters from the players' names of both tables.
void lobby_names_strip();

// Removes the characters below 32 from a text of at most size bytes, in place.
void strip_control_chars(char* text, std::size_t size);
// Puts a colour byte in front of a text held in size bytes (its last character goes when
// the buffer is full).
void name_add_color(char* text, std::size_t size, u8 colour);
// The name of a rank index: "C6" (0) to "A" (14), "unknown" otherwise.
const char* rank_name(i32 index);
// The lobby chat line for a verified player and the colour byte of the name; info is 1 or more.
u8 lobby_detection_message(const char* name, i32 info, char* out, std::size_t size);

// Starts a verification thread for a name unless one runs for it already.
void verification_start(const char* name);
// The thread procedure; the argument is a plugin-owned copy of the name, which it frees.
unsigned PLAT_CALLBACK verification_thread_main(void* name);
// Verification threads that have not ended yet.
u32 lobby_verifications_running();
// Whether a verification runs for the name (takes lobby_lock).
bool lobby_name_pending(const char* name);
