#pragma once
// What the parts of the stand-in game share.
#include <string>

#include "platform/platform.h"
#include "sim/game.h"

namespace sim {

void say(const std::string& line);
// A message box appeared: prints its line and gives the answer a scenario chose for it (else
// default_answer).
int box_answer(const std::string& caption, const std::string& text, int default_answer);
// Waits until a line containing text is printed after the line the previous wait matched;
// on time-out prints "timeout TEXT" and returns false. with_frames: game frames pass meanwhile,
// one at a time.
bool wait_for_output(const std::string& text, u32 seconds, bool with_frames = false);
const Setup& current_setup();
// A path in the game folder; backslashes become slashes.
std::string game_path(const std::string& relative);
// Writes a key of Velkor.ini in the game folder, as Windows writes a private-profile file.
void write_ini(const std::string& section, const std::string& key, const std::string& value);
// Where a library file is: in the game folder, else beside starcraft-sim.
std::string library_path(const std::string& file);
std::string text_at(u32 address);
// A player's entries in the game's three player tables.
void write_player(u32 slot, u32 id, const std::string& name);
u32 frame_now();
bool in_game_screen();

// The game window (created once the game has started up) and the chat box.
void window_reset();
void window_create();
plat::WindowHandle window_handle();
// Waits until the plugin has subclassed the game window (or a few seconds passed).
void window_wait_for_plugin();
void chat_box_reset();

// The game's screen: at the end of each frame the game draws its texts.
void screen_reset();
void screen_draw_frame();
// Replays being played: their command blocks, fed frame by frame.
void match_reset();
void replay_frame_commands();
void units_reset();
// A live game starts: no replay is watched, no command recorded yet.
void live_game_begins();

}  // namespace sim
