#pragma once
// The system under the stand-in game, one file per side: host_stand_in.cpp is the x86 build's
// in-memory window system with its strict faults (platform/standin), host_wine.cpp the Windows
// build's real Win32 under Wine. The game's world, routines and scenarios are the same on both.
#include <functional>
#include <string>

#include "platform/platform.h"

namespace sim {
struct Setup;
}

namespace sim::host {

// ---- the game's image ----
// Makes the image and the heap exist (once per process).
void image_map();
// Opens the whole image and heap for writing again (a fresh layout follows); the first address
// the layout may clear (below it: the executable's headers, where the system keeps them).
u32 image_open();
// Gives a section its protection (plat::PROTECT_*, or 0x02: read-only).
void image_protect_section(u32 begin, u32 end, u32 protection);
// The game writes into one of its read-only sections, lifting the protection for the write.
void code_write(u32 address, const void* bytes, u32 length);

// ---- the game's thread and process ----
// The game's process is gone this long after the game's exit, whatever its plugin's threads
// were doing; else this line follows its output.
inline constexpr u32 exit_limit_ms = 2000;
inline constexpr char exit_overrun_line[] = "fault the process was still there 2 s after the game's exit";
// The system's state for a fresh game, before and after the world is laid out.
void reset_begin();
void reset_end();
// The executable name, folder and version the plugin sees.
void use_executable(const Setup& setup);
// The game's message loop looks at its messages once; a wait that keeps it running.
void peek_messages();
void wait_taking_messages(u32 ms);
// Reports what the system noted behind the game's back (writes into code).
void faults_drain();

// ---- the plugin ----
// The launcher in this process, under the launcher's executable name: asks the exports of the
// library file, applies the loader patch to this process and unloads the library (or runs the
// step given in its place). False when the patch was not applied.
bool launcher(const std::string& library_file, const std::function<bool()>& step);
// What the game's import slot of LoadLibraryA holds.
u32 load_library_import();
// Loads the plugin by its bare name as the game's start-up does; its module handle or 0.
u32 load_plugin(const std::string& file);
// After the start-up: whether the plugin is in the process, and its load line where the
// system's own LoadLibraryA loaded it.
bool plugin_loaded(const std::string& file);

// ---- the game window ----
plat::WindowHandle window_create(plat::WindowProc procedure);
// Waits until the plugin has put its procedure in front of the game's (or a few seconds passed).
void window_wait_for_subclass(plat::WindowHandle window, plat::WindowProc procedure);
// The system's record of a key going down or up.
void key_state(u32 message, u32 virtual_key);

}  // namespace sim::host
