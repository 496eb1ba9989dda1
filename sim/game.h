#pragma once
// The stand-in game: its world in the game's memory, the plugin's loading as the launcher and
// the game's start-up do it, and the events a scenario makes happen.
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "sim/entry.h"

namespace sim {

using Output = std::function<void(const std::string&)>;

struct Setup {
  std::string dir;                  // the game folder
  std::string exe = "StarCraft.exe";
  u32 version_ms = 0x0001000E;      // 1.14
  u32 version_ls = 0x00000001;      // .0.1
  std::string plugin_folder;        // where vlk114.qpl is found when the game folder has none
  std::string plugin_file;          // a library loaded in place of vlk114.qpl (empty: the plugin)
  bool plugin_in_game_folder = true;  // the player copied it into the game folder as well
};

// Loads the plugin for the game's start-up; returns its module handle or 0.
using PluginLoader = std::function<u32(const std::string& name)>;

// Lays out a fresh game image and world.
void game_reset(const Setup& setup, Output output);
// Replaces how the game's LoadLibraryA stand-in loads the plugin (tests link it in directly).
void set_plugin_loader(PluginLoader loader);
void set_launcher_step(std::function<bool()> launcher);

// ---- scenario actions ----
void set_dir(const std::string& dir);
void set_exe(const std::string& name);
void set_version(u32 version_ms, u32 version_ls);
// The library file (game folder, else beside the stand-in) that the launcher and the game load
// in place of vlk114.qpl.
void set_plugin_file(const std::string& name);
// Whether the player put the plugin into the game folder (where the game's load by bare name
// finds it) or only into the launcher's plugin folder.
void set_plugin_in_game_folder(bool in_game_folder);
void answer_next_box(int answer);
bool load();
// The game's thread ends the process as the game does (ExitProcess): the other threads stop
// where they are, then the plugin's detach runs with the process-ending argument.
[[noreturn]] void exit_game(u32 code);
void set_player(u32 slot, const std::string& name);
void start_game(const std::string& name, u32 slot);
void pass_frames(u32 count);
void type_line(const std::string& text);
// A message to the game window (through whatever procedure the plugin put in front).
void send_key(u32 message, u32 virtual_key);
void show_chat_box();
void set_focus(bool focused);
void set_mouse(i32 x, i32 y);
// The game window's place on the screen: 0 0 full screen on the first monitor; elsewhere a game
// in a window, or on a monitor left of the first (negative numbers).
void set_window_place(i32 x, i32 y);
void save_replay(const std::string& name);
// False when the file is no replay of the stand-in.
bool start_replay(const std::string& path);
void end_game(bool won);
// The player leaves the replay being watched: back at the menus, with no result (the game's
// end of a live game does not run).
void leave_replay();
void show_overlay();
// A unit of the game: its id, owner, map position and the slots it is visible to (bit n).
void add_unit(u32 id, u32 owner, u32 x, u32 y, u8 visible_to);
// The unit in focus (0: none); false when there is no such unit.
bool focus_unit(u32 id);
// The three counters that tell an observer from a player.
void set_counters(u32 slot, u32 a, u32 b, u32 c);
// Player slot issues a network command: in a live game the game executes and records it.
void issue_command(u32 slot, const std::vector<u8>& bytes);
// Prints the messages that reached the game's own procedure since the last time, and forgets them.
void show_keys();
void show_chat_line(const std::string& text);
void print_line(const std::string& text);
void poke(u32 address, const std::vector<u8>& bytes);
void peek(u32 address, u32 length);
void show_patches();
// The lines of a file of the game folder (only those holding `containing`, when given).
void show_file(const std::string& name, const std::string& containing = "");

// The game calls a routine (or whatever the plugin made of it) and checks that the registers
// the game relies on come back unchanged and the stack is as the routine's convention says.
// Sentinel values fill the registers the caller does not choose.
GameCall call_routine(u32 address, std::vector<std::pair<int, u32>> registers, std::vector<u32> args,
                      u32 expected_pops, const char* what);
enum Register { EAX, EBX, ECX, EDX, ESI, EDI, EBP };
inline constexpr char register_names[][4] = {"eax", "ebx", "ecx", "edx", "esi", "edi", "ebp"};

// Text as a player would see it: control bytes as \xNN.
std::string visible(const std::string& text);
std::string hex_bytes(const u8* bytes, std::size_t count);

}  // namespace sim
