// The contract tests' scene on Windows (run under Wine): the real API.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "sim/shell_tray_wine.h"
#include "tests/platform/contract/side.h"

namespace side {

u32 process_id() { return GetCurrentProcessId(); }

// Makes a new, empty folder in the temporary folder and returns its path, or "" on failure.
// CreateDirectoryA fails when the name already exists, so each attempt adds its number to the tick
// count to try another name, up to 1000 times. For example, process 1234 at tick 5000 first tries
// "<temp>velkor-contract-1234-5000", then "...-5001".
std::string fresh_folder() {
  char temp[MAX_PATH];
  DWORD length = GetTempPathA(sizeof temp, temp);
  // GetTempPathA returns the size it would need when the buffer is too small, so a length at or
  // above the buffer size means the path was not written.
  if (length == 0 || length >= sizeof temp) return "";
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    std::string folder = std::string(temp) + "velkor-contract-" + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(GetTickCount() + attempt);
    if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
  }
  return "";
}

// Gives the file's path under the Program Files folder and the path where a virtualized copy would
// lie. substr(2) drops the drive letter and colon, so "C:\Program Files\<folder>\Velkor.ini"
// becomes "<LOCALAPPDATA>\VirtualStore\Program Files\<folder>\Velkor.ini".
void program_files_file(const std::string& name, std::string* path, std::string* store_copy) {
  char program_files[MAX_PATH] = "", local[MAX_PATH] = "";
  GetEnvironmentVariableA("ProgramFiles", program_files, sizeof program_files);
  GetEnvironmentVariableA("LOCALAPPDATA", local, sizeof local);
  *path = std::string(program_files) + "\\StarCraft\\" + name;
  *store_copy = std::string(local) + "\\VirtualStore" + path->substr(2);
}

// Nothing was created by program_files_file on this side, so there is nothing to undo.
void end_program_files() {}

bool set_attributes(const std::string& path, u32 attributes) {
  // Zero is passed as FILE_ATTRIBUTE_NORMAL, the value Windows uses for a file with no other
  // attributes.
  return SetFileAttributesA(path.c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes) != 0;
}

// Port 0 lets the system choose a free port, which local_port then reads back. Returns 0 when
// either the bind or the listen fails.
u16 listen_on_free_port(plat::Socket listener, u32 address) {
  if (!plat::socket_bind(listener, address, 0) || listen(static_cast<SOCKET>(listener), 8) != 0) return 0;
  return local_port(listener);
}

plat::Socket accept_one(plat::Socket listener) {
  // Blocks until a connection is queued. The peer's address is not wanted, so both address
  // arguments are null.
  SOCKET accepted = accept(static_cast<SOCKET>(listener), nullptr, nullptr);
  return accepted != INVALID_SOCKET ? static_cast<plat::Socket>(accepted) : plat::invalid_socket;
}

u16 local_port(plat::Socket s) {
  sockaddr_in at{};
  int size = sizeof at;
  // getsockname gives the bound address with the port in network byte order, hence ntohs. Returns
  // 0 on failure, as listen_on_free_port does.
  if (getsockname(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&at), &size) != 0) return 0;
  return ntohs(at.sin_port);
}

bool connection_owners_known() { return false; }

plat::ModuleHandle load_test_library() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return nullptr;
  std::string library(path, length);
  // If the path has no separator, find_last_of gives npos, and npos + 1 wraps to 0, which leaves
  // just the library's name.
  library = library.substr(0, library.find_last_of("\\/") + 1) + "MapHack.DLL";
  return LoadLibraryA(library.c_str());
}

// The test program links the plugin's resource script, so its own image carries them.
plat::ModuleHandle resource_module() { return GetModuleHandleA(nullptr); }

bool window_exists(plat::WindowHandle window) { return IsWindow(static_cast<HWND>(window)) != 0; }

u32 control_id(plat::WindowHandle control) { return static_cast<u32>(GetDlgCtrlID(static_cast<HWND>(control))); }
void window_size(plat::WindowHandle window, i32* width, i32* height) {
  RECT rect{};
  GetWindowRect(static_cast<HWND>(window), &rect);
  *width = rect.right - rect.left;
  *height = rect.bottom - rect.top;
}
void client_size(plat::WindowHandle window, i32* width, i32* height) {
  RECT rect{};
  // A client rectangle always starts at 0,0, so its right and bottom are the width and height.
  GetClientRect(static_cast<HWND>(window), &rect);
  *width = rect.right;
  *height = rect.bottom;
}
void window_move(plat::WindowHandle window, i32 x, i32 y) {
  // The zero size is ignored because of SWP_NOSIZE. The other flags keep the stacking order and
  // leave the focus where it is.
  SetWindowPos(static_cast<HWND>(window), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
plat::WindowHandle focus() { return GetFocus(); }

void window_position(plat::WindowHandle window, i32* x, i32* y) {
  RECT rect{};
  GetWindowRect(static_cast<HWND>(window), &rect);
  *x = rect.left;
  *y = rect.top;
}

void primary_work_area(i32 area[4]) {
  RECT rect{};
  // The work area is the primary monitor's screen without the taskbar, stored as left, top, right,
  // bottom.
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &rect, 0);
  area[0] = rect.left;
  area[1] = rect.top;
  area[2] = rect.right;
  area[3] = rect.bottom;
}

std::string program_with_icons() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return "";
  std::string program(path, length);
  return program.substr(0, program.find_last_of("\\/") + 1) + "StarCraft.exe";  // it lies beside
}

i32 icon_width(plat::IconHandle icon) {
  ICONINFO info{};
  // GetIconInfo makes copies of the icon's bitmaps, which the caller must delete. The colour
  // bitmap is null for a monochrome icon, so only the mask is read for the width.
  if (!GetIconInfo(static_cast<HICON>(icon), &info)) return 0;
  BITMAP mask{};
  GetObjectA(info.hbmMask, sizeof mask, &mask);
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return mask.bmWidth;
}

i32 small_icon_size() { return GetSystemMetrics(SM_CXSMICON); }

bool menu_item_state(plat::WindowHandle window, u32 id, u32* state) {
  HMENU menu = GetMenu(static_cast<HWND>(window));
  if (menu == nullptr) return false;
  UINT flags = GetMenuState(menu, id, MF_BYCOMMAND);
  // GetMenuState returns -1 when no item has that id. Only the grayed and checked bits are passed
  // on.
  if (flags == static_cast<UINT>(-1)) return false;
  *state = (flags & MF_GRAYED ? plat::MENU_GRAYED : 0u) | (flags & MF_CHECKED ? plat::MENU_CHECKED : 0u);
  return true;
}

bool select_tree_item(plat::WindowHandle tree, plat::TreeItem item) {
  // TVGN_CARET makes the item the tree's selection, which sends the selection notifications to the
  // dialog.
  return SendMessageA(static_cast<HWND>(tree), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0;
}

void take_messages() {
  MSG message;
  // Dispatches what is queued without waiting and returns once the queue is empty.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

bool tray_ready() {
  sim::shell_tray_start();
  // Readiness is judged by whether a window of the shell tray's class can be found after the start
  // call.
  return FindWindowA("Shell_TrayWnd", nullptr) != nullptr;
}

bool tray_double_click() {
  sim::TrayIconEntry icon;
  if (!sim::shell_tray_first_icon(&icon)) return false;
  // Sends the four mouse messages of a double-click in order as the icon's callback message, with
  // the icon's id as wParam and the mouse message as lParam. Returns false when the tray holds no
  // icon.
  for (UINT mouse : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
    SendMessageA(icon.owner, icon.callback_message, icon.id, static_cast<LPARAM>(mouse));
  return true;
}

}  // namespace side
