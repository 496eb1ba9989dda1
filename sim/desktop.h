#pragma once
// The desktop around the game: programs the shell opens files and addresses with, and windows
// of other programs.
#include <string>

#include "platform/types.h"

namespace sim {

// Prints "shell-open <target>" for every shell open from now on (after each reset of the
// stand-in's platform).
void desktop_reset();
// How the next shell open is answered: "ok", "unassociated" or "fail"; false for another word.
bool answer_next_shell_open(const std::string& answer);
// A top-level window of another program, of the class given (the Miranda plugin's "IM2VK").
void create_program_window(const std::string& class_name);
// A window of another process (a second game), found before the game's own by FindWindowA.
void create_other_process_window(const std::string& class_name);
// The Windows build: StarCraft.exe started with this option and CLASS is that other process; it
// shows the window until it is ended.
inline constexpr char other_window_option[] = "--other-window";
[[noreturn]] void show_other_process_window(const char* class_name);
// The keyboard layout the system maps keys with: French (AZERTY) or US.
void set_keyboard_layout(bool french);
// The system's ANSI code page (GetACP): 1252, or a double-byte one (932, 936, 949, 950).
void set_system_code_page(u32 code_page);
// The shell (with the taskbar) ends and starts again, as after a crash of explorer.exe.
void explorer_restart();

}  // namespace sim
