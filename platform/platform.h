#pragma once
// The operating-system seam. The plugin calls these; win32/ implements them with the real
// Windows API, standin/ with a stand-in that follows the Windows rules (see standin/stand_in.h
// for the controls that tests and starcraft-sim use).
#include <cstdio>

#include "platform/types.h"

// Entries the system calls (thread starts, window procedures): the Windows convention on win32.
#ifdef _WIN32
#define PLAT_CALLBACK __stdcall
#else
#define PLAT_CALLBACK
#endif

namespace plat {

using WindowHandle = void*;
using IconHandle = void*;
using ProcessHandle = void*;
using ModuleHandle = void*;
using ThreadHandle = void*;

// ---- files -------------------------------------------------------------------------------
// Paths are Windows paths (backslashes); the stand-in maps them to its own file system.
std::FILE* file_open(const char* path, const char* mode);
bool file_exists(const char* path);
bool file_delete(const char* path);

// ---- private-profile (INI) files ------------------------------------------------------------
// GetPrivateProfileStringA: copies the value (or def) into out, always terminated; returns
// the number of characters copied.
u32 profile_read(const char* section, const char* key, const char* def, char* out, u32 size,
                 const char* path);
// WritePrivateProfileStringA: creates the file and the section when missing.
bool profile_write(const char* section, const char* key, const char* value, const char* path);

// ---- time --------------------------------------------------------------------------------
// GetLocalTime: the local time of day and its date (month and day from 1).
struct ClockTime {
  int hour;
  int minute;
  int second;
  int year;
  int month;
  int day;
};
ClockTime local_time();
u32 tick_count();
void sleep_ms(u32 ms);
u32 calendar_seconds();

// ---- threads and locks ---------------------------------------------------------------------
using ThreadEntry = unsigned(PLAT_CALLBACK*)(void* arg);
// The C runtime's thread starter; null on failure. The handle may be closed at once.
ThreadHandle thread_start(ThreadEntry entry, void* arg);
void thread_wait(ThreadHandle thread);
void thread_close(ThreadHandle thread);

// A recursive lock like a Windows critical section.
struct CriticalSection {
  alignas(8) unsigned char storage[64];
};
void critical_section_init(CriticalSection* cs);
void critical_section_enter(CriticalSection* cs);
// TryEnterCriticalSection: true when the lock was free (or is this thread's already) and is now
// taken; never waits.
bool critical_section_try_enter(CriticalSection* cs);
void critical_section_leave(CriticalSection* cs);

// ---- processes, modules and memory ----------------------------------------------------------
ProcessHandle current_process();
// GetCurrentProcessId: the id that the system's tables give as a row's or a window's owner.
u32 current_process_id();
// GetModuleFileNameA for the process executable (module = null) or a module.
u32 module_file_name(ModuleHandle module, char* out, u32 size);
// GetModuleHandleA: the base of a loaded module or null.
ModuleHandle module_find(const char* name);
void module_disable_thread_calls(ModuleHandle module);
// !IsBadReadPtr
bool memory_readable(const void* address, u32 size);
[[noreturn]] void exit_process(u32 code);
// TerminateProcess: the process ends at once with the code, its libraries not told; false when
// it cannot be ended (for the current process the call does not return).
bool process_terminate(ProcessHandle process, u32 code);

// Page protections, with the values of the Windows constants.
enum : u32 {
  PROTECT_RW = 0x04,
  PROTECT_RX = 0x20,
  PROTECT_RWX = 0x40,
};
// Code the plugin makes (a trampoline, a stub) is written into a read-write block (VirtualAlloc,
// reserve and commit; null on failure), then sealed: execute-read, and the processor told
// (FlushInstructionCache). No page is writable and executable at once: exploit protection and
// antivirus heuristics look for that.
void* code_alloc(u32 size);
bool code_seal(void* block, u32 size);
// FlushInstructionCache, after every write into code (of this process or another).
bool instruction_cache_flush(ProcessHandle process, u32 address, u32 size);
bool virtual_protect(void* address, u32 size, u32 protection, u32* old_protection);
bool read_process_memory(ProcessHandle process, u32 address, void* out, u32 size);
bool write_process_memory(ProcessHandle process, u32 address, const void* data, u32 size);
void* heap_alloc(u32 size);
void heap_free(void* block);

// ---- networking ----------------------------------------------------------------------------
bool winsock_start();

// ---- user interface ------------------------------------------------------------------------
// Message-box styles and answers, with the values of the Windows constants.
enum : u32 {
  BOX_OK = 0x0,
  BOX_RETRYCANCEL = 0x5,
  BOX_ICONERROR = 0x10,
  BOX_DEFBUTTON2 = 0x100,
};
enum : int { ANSWER_OK = 1, ANSWER_CANCEL = 2, ANSWER_RETRY = 4 };
int message_box(WindowHandle owner, const char* text, const char* caption, u32 style);

WindowHandle window_find(const char* class_name, const char* title);
// The first top-level window of class_name (ignoring case) that belongs to this process (EnumWindows
// with GetWindowThreadProcessId), or null: FindWindowA would also find another game's windows.
WindowHandle window_find_own(const char* class_name);
WindowHandle window_first_child(WindowHandle window);
WindowHandle window_next_sibling(WindowHandle window);
void listbox_add_string(WindowHandle list, const char* text);
void window_redraw(WindowHandle window, u32 flags);
using WindowProc = std::intptr_t(PLAT_CALLBACK*)(WindowHandle window, u32 message, std::uintptr_t wparam,
                                                 std::intptr_t lparam);
enum : u32 { WM_KEYDOWN_ = 0x0100, WM_KEYUP_ = 0x0101, WM_CHAR_ = 0x0102 };
// GetWindowLongA / SetWindowLongA with GWL_WNDPROC; set returns the former procedure.
WindowProc window_get_proc(WindowHandle window);
WindowProc window_set_proc(WindowHandle window, WindowProc proc);
std::intptr_t window_call_proc(WindowProc proc, WindowHandle window, u32 message, std::uintptr_t wparam,
                               std::intptr_t lparam);
WindowHandle foreground_window();
bool window_visible(WindowHandle window);
void window_show_normal(WindowHandle window);
void window_invalidate(WindowHandle window);

// The keyboard layout: VkKeyScanA, and MapVirtualKeyA with type 0 (key to scan code) and
// type 2 (key to unshifted character).
i16 key_scan(char character);
u32 map_key_to_scan_code(u32 virtual_key);
u32 map_key_to_char(u32 virtual_key);
// GetAsyncKeyState: the high bit (0x8000) while the key is down. Bit 0 tells a press since the
// last query by any program and is not to be relied on.
i16 async_key_state(u32 virtual_key);
// GetCursorPos / SetCursorPos.
void cursor_get(i32* x, i32* y);
void cursor_set(i32 x, i32 y);
// ScreenToClient / ClientToScreen: a point between the screen's coordinates (all monitors; a
// second monitor's may be negative) and those of the window's client area; false when the
// window is not there (the point is left alone).
bool screen_to_client(WindowHandle window, i32* x, i32* y);
bool client_to_screen(WindowHandle window, i32* x, i32* y);

// The tray icon (Shell_NotifyIconA with the first version of its record).
struct TrayIcon {
  u32 size;
  WindowHandle owner;
  u32 id;
  u32 flags;
  u32 callback_message;
  IconHandle icon;
  char tip[64];
};
bool tray_icon_add(const TrayIcon* icon);
bool tray_icon_delete(const TrayIcon* icon);
// ExtractIconExA's small icon: the index'th icon of a program file at the display's small-icon
// size (SM_CXSMICON by SM_CYSMICON, what the tray shows unscaled); null when the file has no
// such icon or is no program file.
IconHandle icon_extract_small(const char* file, u32 index);

// GetWindowTextA / SetWindowTextA; get returns the length copied.
u32 window_get_text(WindowHandle window, char* out, u32 size);
bool window_set_text(WindowHandle window, const char* text);

}  // namespace plat
