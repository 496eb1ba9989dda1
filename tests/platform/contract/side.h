#pragma once
// What the platform contract tests need beside platform/ itself, from each side: the stand-in
// (side_standin.cpp, over its controls) and Windows (side_win32.cpp, over the real API, run
// under Wine). Everything a test asserts goes through platform/; these only set the scene and
// read what a player or another program would see.
#include <string>

#include "platform/gui.h"
#include "platform/net.h"

namespace side {

// The calling process's id, as the connection table and Tool Help give it.
u32 process_id();

// A new empty folder for one test, as a Windows path (the stand-in maps it to its own files).
std::string fresh_folder();
// Sets a file's or folder's attributes as another program (Explorer, attrib) would.
bool set_attributes(const std::string& path, u32 attributes);

// A file of a game installed under Program Files ("C:\Program Files (x86)\StarCraft\NAME" on
// Windows; in a protected drive of the stand-in's, made for the test) and where Microsoft's
// documentation puts its VirtualStore copy: %LOCALAPPDATA%\VirtualStore + the path without its
// drive. end_program_files() undoes what the stand-in made.
void program_files_file(const std::string& name, std::string* path, std::string* store_copy);
void end_program_files();

// A TCP listener on a free port of the loopback address (0 on failure); its accepted peer.
u16 listen_on_free_port(plat::Socket listener, u32 address);
plat::Socket accept_one(plat::Socket listener);
// The local port of a bound or connected socket.
u16 local_port(plat::Socket s);
// Whether the extended connection tables name each row's owner. Windows does; Wine 8 as it
// runs here (under qemu-i386) gives 0 for every row, so the owner is proven over the stand-in.
bool connection_owners_known();

// Loads the test library MapHack.DLL (it lies beside the test program) into the process, as
// a program injected into the game would; its base as a module handle, null on failure.
plat::ModuleHandle load_test_library();

// The module that carries the plugin's resources (dialog 101, menu 103, the strings).
plat::ModuleHandle resource_module();

// What a player sees of a window.
bool window_exists(plat::WindowHandle window);
u32 control_id(plat::WindowHandle control);
// A window's outer size and its client area's size (GetWindowRect, GetClientRect).
void window_size(plat::WindowHandle window, i32* width, i32* height);
void client_size(plat::WindowHandle window, i32* width, i32* height);
// Moves a window as the player would drag it (SetWindowPos, size kept).
void window_move(plat::WindowHandle window, i32 x, i32 y);
// A window's top-left corner on the screen (GetWindowRect).
void window_position(plat::WindowHandle window, i32* x, i32* y);
// The primary monitor's work area (SystemParametersInfoA, SPI_GETWORKAREA): left, top, right,
// bottom.
void primary_work_area(i32 area[4]);
// A program file with two icons at least (the game stand-in's StarCraft.exe under Wine).
std::string program_with_icons();
// An icon's width (GetIconInfo, its mask's bitmap) and the display's small-icon size
// (GetSystemMetrics, SM_CXSMICON).
i32 icon_width(plat::IconHandle icon);
i32 small_icon_size();
// The window with the keyboard focus (GetFocus).
plat::WindowHandle focus();
// The state bits of a menu item (plat::MENU_GRAYED, plat::MENU_CHECKED), found by command.
bool menu_item_state(plat::WindowHandle window, u32 id, u32* state);
// A player's click on a tree item (the selection changes and the parent is told).
bool select_tree_item(plat::WindowHandle tree, plat::TreeItem item);
// Runs the calling thread's pending messages (PeekMessage/DispatchMessage).
void take_messages();

// The shell's tray. Under Wine, whose null display driver runs none, it is the game stand-in's
// own (sim/shell_tray_wine.cpp), started here; false when there is none.
bool tray_ready();
// A player's double-click on the tray's first icon, as the shell tells the icon's owner; false
// when the tray holds no icon.
bool tray_double_click();

}  // namespace side
