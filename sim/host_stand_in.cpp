// The x86 build's system under the game: the posix platform's in-memory window system, its
// strict faults and its loader lock; the plugin is a shared object the stand-in loads.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/standin/stand_in.h"
#include "platform/standin/stand_in_gui.h"
#include "platform/standin/strict.h"
#include "plugin/lifecycle.h"
#include "sim/config_ui.h"
#include "sim/desktop.h"
#include "sim/host.h"
#include "sim/image.h"
#include "sim/online.h"
#include "sim/routines.h"
#include "sim/world.h"

namespace sim {

namespace {

void* at(u32 address) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)); }

bool laid_out = false;

int answer_box(const stand_in::BoxRecord& box, int default_answer) {
  return box_answer(box.caption, box.text, default_answer);
}

void listbox_line(plat::WindowHandle list, const char* text) {
  if (!plat::window_of_current_thread(list)) say("fault the Battle.net list changed outside the game's thread");
  say("bnet " + visible(text));
}

void* loaded_plugin = nullptr;

using EntryPoint = int (*)(void*, unsigned long, void*);

// A library's entry point runs under the loader lock, as on Windows. The third argument is
// null for LoadLibrary and FreeLibrary, not null at the process's end.
int call_entry(EntryPoint entry, void* library, unsigned long reason, void* reserved = nullptr) {
  stand_in::loader_lock_enter();
  int result = entry(library, reason, reserved);
  stand_in::loader_lock_leave();
  return result;
}

EntryPoint loaded_entry = nullptr;  // found at loading: the dynamic linker's lock may be held at the end

// At the process's end the other threads are stopped already (holding whatever they held):
// the plugin hears of it with the process-ending argument, as from Windows' ExitProcess.
void detach_at_process_end() {
  static char process_ending;
  if (loaded_plugin != nullptr && loaded_entry != nullptr)
    call_entry(loaded_entry, loaded_plugin, DLL_DETACH, &process_ending);
}

// On the watchdog's thread, with the other threads stopped: one write, no lock.
void report_exit_overrun() {
  static_assert(stand_in::exit_limit_ms == host::exit_limit_ms);
  ssize_t ignored = ::write(1, host::exit_overrun_line, sizeof host::exit_overrun_line - 1);
  ignored = ::write(1, "\n", 1);
  (void)ignored;
}

// The launcher asks the plugin's exports in its own process and writes the loader patch into
// the game's, then unloads the plugin again.
bool ask_plugin(const std::string& library_file) {
  bool patched = false;
  void* library = ::dlopen(library_path(library_file).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    say(std::string("launcher: ") + ::dlerror());
  } else {
    auto entry = reinterpret_cast<EntryPoint>(::dlsym(library, "DllMain"));
    auto get_name = reinterpret_cast<void (*)(char*)>(::dlsym(library, "QPLGetName"));
    auto build = reinterpret_cast<int (*)()>(::dlsym(library, "QPLGetBuildversion"));
    auto game_build = reinterpret_cast<int (*)()>(::dlsym(library, "QPLGetStarcraftBuild"));
    auto apply_patch = reinterpret_cast<bool (*)(plat::ProcessHandle)>(::dlsym(library, "ApplyPatch"));
    if (entry != nullptr && get_name != nullptr && build != nullptr && game_build != nullptr && apply_patch != nullptr) {
      call_entry(entry, library, DLL_ATTACH);
      char name[64] = {};
      get_name(name);
      say("launcher " + std::string(name) + ", build " + std::to_string(build()) + ", game build " +
          std::to_string(game_build()));
      patched = apply_patch(plat::current_process());
      say(patched ? "launcher patch applied" : "launcher patch failed");
      call_entry(entry, library, DLL_DETACH);
    }
    ::dlclose(library);
  }
  return patched;
}

void cursor_moved(i32 x, i32 y) { say("cursor " + std::to_string(x) + " " + std::to_string(y)); }

}  // namespace

namespace host {

void image_map() {
  void* image = ::mmap(at(image_base), heap_end - image_base, PROT_READ | PROT_WRITE | PROT_EXEC,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (image != at(image_base)) {
    std::perror("starcraft-sim: cannot map the game image at 0x00400000");
    std::exit(2);
  }
  stand_in::memory_guard_install();
}

u32 image_open() {
  if (laid_out) {
    plat::virtual_protect(at(image_base), heap_end - image_base, plat::PROTECT_RWX, nullptr);
    stand_in::sections_clear();  // after the change, which it takes for a fresh image's
  }
  laid_out = true;
  return image_base;
}

void image_protect_section(u32 begin, u32 end, u32 protection) {
  stand_in::protect_section(begin, end - begin, protection);
}

void code_write(u32 address, const void* bytes, u32 length) { stand_in::section_write(address, bytes, length); }

void reset_begin() {
  stand_in::set_process_detach(detach_at_process_end);
  stand_in::set_exit_overrun(report_exit_overrun);
  stand_in::reset();
  stand_in::peek_messages();  // this thread runs the game's message loop
  stand_in::set_box_handler(answer_box);
  stand_in::set_listbox_observer(listbox_line);
  stand_in::set_priority_observer([](u32 priority) { say("priority " + priority_name(priority)); });
  desktop_reset();
}

void reset_end() {
  stand_in::set_fault_observer([](const char* text) { say(std::string("fault ") + text); });
  bnet_reset();
}

void use_executable(const Setup& setup) {
  stand_in::set_current_folder(setup.dir.c_str());
  stand_in::set_executable_path((setup.dir + "/" + setup.exe).c_str());
  // The version lies in the image's headers, where the system maps them.
  std::vector<u8> headers = stand_in::image_headers({true, true, true, setup.version_ms, setup.version_ls});
  game_write(image_base, headers.data(), static_cast<u32>(headers.size()));
}

void peek_messages() { stand_in::peek_messages(); }
void wait_taking_messages(u32 ms) { stand_in::wait_taking_messages(ms); }
void faults_drain() { stand_in::faults_drain(); }

// The launcher runs in a process of its own name.
bool launcher(const std::string& library_file, const std::function<bool()>& step) {
  stand_in::set_executable_path((current_setup().dir + "/Chaoslauncher.exe").c_str());
  bool patched = step ? step() : ask_plugin(library_file);
  use_executable(current_setup());
  return patched;
}

u32 load_library_import() { return routine_info(RoutineId::load_library).address; }

// The game loads the plugin by its bare name: Windows looks in the game's folder (and the
// system's), never in a launcher's plugin folder.
u32 load_plugin(const std::string& name) {
  void* library = ::dlopen(game_path(name).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    say(std::string("load ") + name + ": " + ::dlerror());
    return 0;
  }
  // The plugin's resources, which Windows finds in the module.
  if (void* resources = ::dlsym(library, stand_in::module_resources_symbol))
    stand_in::add_module_resources(library, static_cast<const stand_in::ModuleResources*>(resources));
  auto entry = reinterpret_cast<EntryPoint>(::dlsym(library, "DllMain"));
  if (entry == nullptr) {
    ::dlclose(library);
    return 0;
  }
  if (call_entry(entry, library, DLL_ATTACH) == 0) {
    // Windows tells the library of its unloading also after a failed attach.
    call_entry(entry, library, DLL_DETACH);
    ::dlclose(library);
    return 0;
  }
  loaded_plugin = library;
  loaded_entry = entry;
  return static_cast<u32>(reinterpret_cast<std::uintptr_t>(library));
}

// The stand-in routine in the import slot printed the load line itself.
bool plugin_loaded(const std::string&) { return loaded_plugin != nullptr; }

plat::WindowHandle window_create(plat::WindowProc procedure) {
  plat::WindowHandle window = stand_in::create_window("SWarClass", nullptr);
  plat::window_set_proc(window, procedure);
  stand_in::set_foreground(window);
  stand_in::set_cursor_observer(cursor_moved);
  return window;
}

void window_wait_for_subclass(plat::WindowHandle window, plat::WindowProc procedure) {
  for (int i = 0; i < 1000 && plat::window_get_proc(window) == procedure; ++i) stand_in::wait_taking_messages(10);
  // The tray icon follows the subclassing at once.
  for (int i = 0; i < 200 && stand_in::tray_icons().empty(); ++i) stand_in::wait_taking_messages(10);
}

void key_state(u32 message, u32 virtual_key) {
  if (message == plat::WM_KEYDOWN_) stand_in::press_key(virtual_key);
  if (message == plat::WM_KEYUP_) stand_in::release_key(virtual_key);
}

}  // namespace host

// The pointer and the focus: the stand-in's window system only, so far.
void set_focus(bool focused) {
  plat::WindowHandle window = window_handle();
  stand_in::set_foreground(focused ? window : nullptr);
  if (window != nullptr) stand_in::set_visible(window, focused);
}

void set_mouse(i32 x, i32 y) { stand_in::set_cursor(x, y); }

void set_window_place(i32 x, i32 y) {
  if (plat::WindowHandle window = window_handle()) stand_in::set_window_position(window, x, y);
}

}  // namespace sim
