// The Windows build's system under the game: real Win32 under Wine. The game's image is the
// executable's own (linked at 0x00400000 with the game's sections first), the plugin the real
// vlk114.qpl, its message boxes real ones, answered by a watcher thread.
#include <windows.h>
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <set>

#include "sim/host.h"
#include "sim/image.h"
#include "sim/imports_wine.h"
#include "sim/lock.h"
#include "sim/online.h"
#include "sim/routines.h"
#include "sim/window_wine.h"
#include "sim/world.h"

namespace sim {

namespace {

void* at(u32 address) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)); }

// ---- message boxes ----
// A box runs its own message loop on the thread that shows it (the game's, or one of the
// plugin's): a thread of the stand-in finds it among the process's windows, prints it and
// presses the answer's button.
constexpr DWORD box_look_ms = 20;
constexpr int box_text_id = 0xFFFF;  // the static control of a message box's text

struct BoxSearch {
  DWORD process;
  HWND found;
  const std::set<HWND>* answered;
};

BOOL CALLBACK find_box(HWND window, LPARAM search_address) {
  auto* search = reinterpret_cast<BoxSearch*>(search_address);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char class_name[16] = {};
  if (process != search->process || GetClassNameA(window, class_name, sizeof class_name) == 0 ||
      std::string(class_name) != "#32770" || search->answered->count(window) != 0 || !IsWindowVisible(window))
    return TRUE;
  search->found = window;
  return FALSE;
}

// One look for a box; false when there was none.
bool answer_one_box(std::set<HWND>& answered) {
  BoxSearch search{GetCurrentProcessId(), nullptr, &answered};
  EnumWindows(find_box, reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) return false;
  HWND box = search.found;
  answered.insert(box);
  char caption[512] = {};
  char text[2048] = {};
  GetWindowTextA(box, caption, sizeof caption);
  GetDlgItemTextA(box, box_text_id, text, sizeof text);
  // The default button's id is the answer's (IDOK, IDCANCEL, IDRETRY as plat::ANSWER_*).
  LRESULT default_id = SendMessageA(box, DM_GETDEFID, 0, 0);
  int default_answer = HIWORD(default_id) == DC_HASDEFID ? LOWORD(default_id) : IDOK;
  int answer = box_answer(caption, text, default_answer);
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
  return true;
}

HANDLE watcher_ready = nullptr;

DWORD WINAPI box_watcher(void*) {
  std::set<HWND> answered;
  // The first look loads what the window functions need (under the loader's lock): done before
  // the game goes on, so that it never waits for the lock that a plugin's attach holds while
  // the attach waits for a lock of the window system that this thread took.
  answer_one_box(answered);
  SetEvent(watcher_ready);
  for (;;) {
    Sleep(box_look_ms);
    answer_one_box(answered);
  }
}

// ---- the launcher's process name ----
// The launcher runs in a process of its own name: while it asks the plugin, the system's record
// of this process's executable (what GetModuleFileName reads) names Chaoslauncher.exe beside it.
struct ExecutableName {
  UNICODE_STRING* name = nullptr;
  UNICODE_STRING saved{};
  wchar_t replacement[MAX_PATH] = {};
};

UNICODE_STRING* executable_record() {
  PEB* peb = nullptr;
  asm("movl %%fs:0x30, %0" : "=r"(peb));  // the thread's record holds the process's at 0x30
  LIST_ENTRY* first = peb->Ldr->InMemoryOrderModuleList.Flink;
  auto* entry = CONTAINING_RECORD(first, LDR_DATA_TABLE_ENTRY, InMemoryOrderLinks);
  return entry->DllBase == GetModuleHandleA(nullptr) ? &entry->FullDllName : nullptr;
}

void name_executable(ExecutableName* record, const char* file) {
  record->name = executable_record();
  if (record->name == nullptr) return;
  record->saved = *record->name;
  std::size_t length = record->saved.Length / sizeof(wchar_t);
  std::size_t folder = length;
  while (folder > 0 && record->saved.Buffer[folder - 1] != L'\\') --folder;
  std::size_t at = 0;
  for (; at < folder && at + 1 < MAX_PATH; ++at) record->replacement[at] = record->saved.Buffer[at];
  for (const char* c = file; *c != '\0' && at + 1 < MAX_PATH; ++c, ++at) record->replacement[at] = static_cast<wchar_t>(*c);
  record->replacement[at] = L'\0';
  record->name->Buffer = record->replacement;
  record->name->Length = static_cast<USHORT>(at * sizeof(wchar_t));
  record->name->MaximumLength = static_cast<USHORT>(MAX_PATH * sizeof(wchar_t));
}

void restore_executable(const ExecutableName& record) {
  if (record.name != nullptr) *record.name = record.saved;
}

// ---- the game window ----
plat::WindowProc game_window_procedure = nullptr;

// The scenario's keys reach the system as input (for its key state) marked with this; the game's
// message loop drops the messages of that input, since the game window had the scenario's own.
constexpr ULONG_PTR scenario_input = 0x5643494E;

// The game's procedure sees the keyboard's messages; the rest is the system's (painting,
// activation), which the stand-in's window system never sends.
LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR)
    return game_window_procedure(window, message, wparam, lparam);
  return DefWindowProcA(window, message, wparam, lparam);
}

// An export of the plugin, as the type it has.
template <typename Function>
Function plugin_export(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// The launcher asks the plugin's exports in its own process and applies the loader patch.
bool ask_plugin(const std::string& library_file) {
  bool patched = false;
  HMODULE library = LoadLibraryA(library_path(library_file).c_str());
  if (library == nullptr) {
    say("launcher: cannot load " + library_path(library_file) + " (error " + std::to_string(GetLastError()) + ")");
  } else {
    auto get_name = plugin_export<void (*)(char*)>(library, "QPLGetName");
    auto build = plugin_export<int (*)()>(library, "QPLGetBuildversion");
    auto game_build = plugin_export<int (*)()>(library, "QPLGetStarcraftBuild");
    auto apply_patch = plugin_export<bool (*)(HANDLE)>(library, "ApplyPatch");
    if (get_name != nullptr && build != nullptr && game_build != nullptr && apply_patch != nullptr) {
      char plugin_name[64] = {};
      get_name(plugin_name);
      say("launcher " + std::string(plugin_name) + ", build " + std::to_string(build()) + ", game build " +
          std::to_string(game_build()));
      patched = apply_patch(GetCurrentProcess());
      say(patched ? "launcher patch applied" : "launcher patch failed");
    }
    FreeLibrary(library);
  }
  return patched;
}

}  // namespace

namespace host {

void image_map() {
  MEMORY_BASIC_INFORMATION code{};
  MEMORY_BASIC_INFORMATION data{};
  if (VirtualQuery(at(code_begin), &code, sizeof code) == 0 || code.AllocationBase != at(image_base) ||
      VirtualQuery(at(heap_end - 1), &data, sizeof data) == 0 || data.AllocationBase != at(image_base)) {
    std::fprintf(stderr, "StarCraft.exe: the game's image is not at 0x00400000-0x00800000 (a wrong link)\n");
    std::exit(2);
  }
}

u32 image_open() {
  DWORD old = 0;
  VirtualProtect(at(code_begin), heap_end - code_begin, PAGE_EXECUTE_READWRITE, &old);
  return code_begin;  // the headers are the executable's, which the system reads
}

void image_protect_section(u32 begin, u32 end, u32 protection) {
  DWORD old = 0;
  VirtualProtect(at(begin), end - begin, protection, &old);
}

void code_write(u32 address, const void* bytes, u32 length) {
  DWORD old = 0;
  VirtualProtect(at(address), length, PAGE_EXECUTE_READWRITE, &old);
  std::memcpy(at(address), bytes, length);
  VirtualProtect(at(address), length, old, &old);
  FlushInstructionCache(GetCurrentProcess(), at(address), length);
}

void reset_begin() {
  static bool watching = false;
  if (!watching) {
    watcher_ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE watcher = CreateThread(nullptr, 0, box_watcher, nullptr, 0, nullptr);
    if (watcher != nullptr) {
      WaitForSingleObject(watcher_ready, INFINITE);
      CloseHandle(watcher);
    }
    watching = true;
  }
  peek_messages();  // this thread runs the game's message loop
}

void reset_end() { bnet_reset(); }

// The parent process put the program into the game folder under its name and version.
void use_executable(const Setup&) {}

void peek_messages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (static_cast<ULONG_PTR>(GetMessageExtraInfo()) == scenario_input) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void wait_taking_messages(u32 ms) {
  DWORD start = GetTickCount();
  for (;;) {
    peek_messages();
    DWORD passed = GetTickCount() - start;
    if (passed >= ms) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - passed, QS_ALLINPUT);
  }
}

// A write into code without a protection change is an access violation here: nothing is noted.
void faults_drain() {}

bool launcher(const std::string& library_file, const std::function<bool()>& step) {
  ExecutableName name;
  name_executable(&name, "Chaoslauncher.exe");
  bool patched = step ? step() : ask_plugin(library_file);
  restore_executable(name);
  return patched;
}




u32 load_library_import() {
  auto load_library = GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA");
  return static_cast<u32>(reinterpret_cast<std::uintptr_t>(load_library));
}

u32 load_plugin(const std::string& file) {
  return static_cast<u32>(reinterpret_cast<std::uintptr_t>(LoadLibraryA(game_path(file).c_str())));
}

// The system's LoadLibraryA ran in the loader's stub when the game's check let it (the check is
// the stand-in's routine, which records its calls).
bool plugin_loaded(const std::string& file) {
  HMODULE plugin = GetModuleHandleA("vlk114.qpl");
  bool loaded = plugin != nullptr;
  if (loaded) {
    watch_plugin_pointer(plugin);
    watch_plugin_shell(plugin);
  }
  if (routine_call_count(RoutineId::loader_check) != 0) say("load " + file + (loaded ? ": ok" : ": failed"));
  return loaded;
}

plat::WindowHandle window_create(plat::WindowProc procedure) {
  game_window_procedure = procedure;
  HWND window = create_top_level_window({.class_name = "SWarClass", .class_procedure = DefWindowProcA,
                                         .title = "Brood War", .style = WS_POPUP | WS_VISIBLE, .extended_style = 0,
                                         .width = 640, .height = 480});
  if (window == nullptr) return nullptr;
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(window_procedure));
  SetForegroundWindow(window);
  return window;
}

void window_wait_for_subclass(plat::WindowHandle window, plat::WindowProc) {
  auto ours = reinterpret_cast<LONG_PTR>(window_procedure);
  for (int i = 0; i < 1000 && GetWindowLongPtrA(static_cast<HWND>(window), GWLP_WNDPROC) == ours; ++i)
    wait_taking_messages(10);
}

// The system's key state follows input only: the key goes in as input too.
void key_state(u32 message, u32 virtual_key) {
  if (message != WM_KEYDOWN && message != WM_KEYUP) return;
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = static_cast<WORD>(virtual_key);
  input.ki.dwFlags = message == WM_KEYUP ? KEYEVENTF_KEYUP : 0;
  input.ki.dwExtraInfo = scenario_input;
  SendInput(1, &input, sizeof input);
}

}  // namespace host

// The pointer and the focus, as the player moves and switches them.
void set_focus(bool focused) {
  HWND window = static_cast<HWND>(window_handle());
  if (window == nullptr) return;
  ShowWindow(window, focused ? SW_SHOW : SW_HIDE);
  if (focused) SetForegroundWindow(window);
}

void set_mouse(i32 x, i32 y) { SetCursorPos(x, y); }

void set_window_place(i32 x, i32 y) {
  if (HWND window = static_cast<HWND>(window_handle()))
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace sim
