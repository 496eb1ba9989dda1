// The contract tests' scene over the stand-in: its controls, and the host's sockets and files
// where the stand-in is the host's own.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/standin/stand_in.h"
#include "platform/standin/stand_in_gui.h"
#include "tests/platform/contract/side.h"
#include "ui/resource_table.h"

namespace side {

u32 process_id() { return static_cast<u32>(::getpid()); }

std::string fresh_folder() {
  // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a literal.
  char pattern[] = "/tmp/velkor-contract-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  // An empty string stands for failure; callers such as the Files fixture check for it.
  return made != nullptr ? made : "";
}

void program_files_file(const std::string& name, std::string* path, std::string* store_copy) {
  std::string drive = fresh_folder();
  // Each call makes a new folder and sets it as the protected drive. end_program_files clears it
  // by passing nullptr.
  stand_in::set_protected_drive(drive.c_str());
  *path = drive + "/Program Files (x86)/StarCraft/" + name;
  *store_copy = drive + "/Users/Player/AppData/Local/VirtualStore/Program Files (x86)/StarCraft/" + name;
}

void end_program_files() { stand_in::set_protected_drive(nullptr); }

bool set_attributes(const std::string& path, u32 attributes) {
  // Always returns true, because stand_in::set_file_attributes gives no result to pass on.
  stand_in::set_file_attributes(path.c_str(), attributes);
  return true;
}

u16 listen_on_free_port(plat::Socket listener, u32 address) {
  // Port 0 lets the system pick a free port, and the backlog of 8 queues a connect made before
  // accept. Returns 0 if either bind or listen fails.
  if (!plat::socket_bind(listener, address, 0) || ::listen(static_cast<int>(listener), 8) != 0) return 0;
  return local_port(listener);
}

plat::Socket accept_one(plat::Socket listener) {
  // Blocks until a connection arrives; the peer's address is not needed.
  int accepted = ::accept(static_cast<int>(listener), nullptr, nullptr);
  return accepted >= 0 ? static_cast<plat::Socket>(accepted) : plat::invalid_socket;
}

u16 local_port(plat::Socket s) {
  sockaddr_in at{};
  socklen_t size = sizeof at;
  if (::getsockname(static_cast<int>(s), reinterpret_cast<sockaddr*>(&at), &size) != 0) return 0;
  // getsockname gives the port in network order, and ntohs returns it in host order; the result is
  // 0 if the call fails.
  return ntohs(at.sin_port);
}

// On this side the owner of every connection row is checked.
bool connection_owners_known() { return true; }

plat::ModuleHandle load_test_library() {
  std::string path = VELKOR_TEST_LIBRARY;
  // RTLD_NOW resolves every symbol at load, and RTLD_LOCAL keeps them out of the global lookup.
  // The dlopen handle, or null on failure, serves as the module handle.
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

plat::ModuleHandle resource_module() {
  // The stand-in's loader registers a library's resource table under its handle.
  static plat::ModuleHandle module = [] {
    auto handle = reinterpret_cast<plat::ModuleHandle>(0x10000000);
    stand_in::add_module_resources(handle, &velkor_module_resources);
    return handle;
  }();
  return module;
}

bool window_exists(plat::WindowHandle window) { return stand_in::window_view(window).exists; }

u32 control_id(plat::WindowHandle control) { return stand_in::window_view(control).control_id; }
void window_size(plat::WindowHandle window, i32* width, i32* height) {
  stand_in::WindowView view = stand_in::window_view(window);
  *width = view.width;
  *height = view.height;
}
void client_size(plat::WindowHandle window, i32* width, i32* height) {
  stand_in::WindowView view = stand_in::window_view(window);
  *width = view.client_width;
  *height = view.client_height;
}
void window_move(plat::WindowHandle window, i32 x, i32 y) { stand_in::set_window_position(window, x, y); }
plat::WindowHandle focus() { return stand_in::focus(); }

void window_position(plat::WindowHandle window, i32* x, i32* y) {
  stand_in::WindowView view = stand_in::window_view(window);
  *x = view.x;
  *y = view.y;
}

void primary_work_area(i32 area[4]) {
  // The first monitor in stand_in::monitors() is taken as the primary one.
  stand_in::MonitorView primary = stand_in::monitors().front();
  area[0] = primary.work_left;
  area[1] = primary.work_top;
  area[2] = primary.work_right;
  area[3] = primary.work_bottom;
}

std::string program_with_icons() {
  // The file is made once and then reused. If it cannot be created, the empty string is cached and
  // returned on every later call.
  static std::string program = [] {
    std::string path = fresh_folder() + "/StarCraft.exe";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return std::string();
    std::fputs("MZ program", file);
    std::fclose(file);
    return path;
  }();
  return program;
}

i32 icon_width(plat::IconHandle icon) { return stand_in::icon_size(icon); }
i32 small_icon_size() { return stand_in::small_icon_size(); }

namespace {
// Searches depth-first and returns the first match. Only leaf items, with no submenu and not
// separators, can match an id; items with submenus are searched through instead.
bool find_state(const std::vector<stand_in::MenuView>& items, u32 id, u32* state) {
  for (const stand_in::MenuView& item : items) {
    if (!item.separator && item.items.empty() && item.id == id) {
      *state = item.state;
      return true;
    }
    if (find_state(item.items, id, state)) return true;
  }
  return false;
}
}  // namespace

bool menu_item_state(plat::WindowHandle window, u32 id, u32* state) {
  return find_state(stand_in::menu_bar(window), id, state);
}

bool select_tree_item(plat::WindowHandle tree, plat::TreeItem item) { return stand_in::select_tree_item(tree, item); }

void take_messages() { stand_in::peek_messages(); }

// Always true, because stand_in provides its own tray without any setup here.
bool tray_ready() { return true; }
bool tray_double_click() { return stand_in::tray_double_click(); }

}  // namespace side
