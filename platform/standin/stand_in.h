#pragma once
// Controls of the stand-in for Windows, used by tests and by starcraft-sim. The
// stand-in's state exists once per process (in the x86 build it is a shared library that the
// game stand-in and the plugin both link), so what a test sets here is what the plugin sees.
#include <string>
#include <vector>

#include "platform/platform.h"

namespace stand_in {

// ---- the process --------------------------------------------------------------------------
void set_executable_path(const char* path);
// From the call'th asking for the executable's path on (1 = the first; 0 = never), that call
// fails as GetModuleFileNameA may: 0, with the buffer left as it was.
void set_executable_path_fails_from(u32 call);
// The headers of an executable's image as the system maps them (a page from its base), with
// the version resource Windows' resource functions would find there.
struct ExecutableVersion {
  bool present = true;    // the image has a version resource
  bool readable = true;   // its data lies inside the image
  bool queryable = true;  // the resource holds a fixed file-version record
  u32 version_ms = 0x0001000E;
  u32 version_ls = 0x00000001;
};
inline constexpr u32 image_headers_size = 0x1000;
std::vector<u8> image_headers(const ExecutableVersion& version);
// A game's process as a launcher holds it, created suspended (a fake process, see below): size
// bytes of its image from 0x00400000, the headers in place, nothing else written yet.
plat::ProcessHandle create_suspended_game(const ExecutableVersion& version, u32 size, bool writable);
// WSAStartup fails (plat::winsock_start and winsock_start_version alike).
void set_winsock_fails(bool fails);
void set_thread_start_fails(bool fails);

// The process's end (plat::exit_process, Windows' ExitProcess): the loader lock is taken, every
// other thread is stopped for ever wherever it is (holding locks, in a connect, in a sleep),
// then the detach hook runs (the game stand-in calls each loaded library's entry point with the
// process-ending argument) and the process ends. A process still there exit_limit_ms after the
// call is a fault: the overrun hook runs on a watchdog thread, which may use async-signal-safe
// calls only, since the stopped threads keep their locks; then the process ends with
// exit_overrun_status.
inline constexpr u32 exit_limit_ms = 2000;
inline constexpr int exit_overrun_status = 4;
using ExitHook = void (*)();
void set_process_detach(ExitHook detach);
void set_exit_overrun(ExitHook overrun);

// Modules that module_find answers, by file name (case-insensitive).
void add_module(const char* name, void* base);
void remove_module(const char* name);

// The local time and date (plat::local_time) from now on, as a system whose clock the user set;
// null: the host's clock again (also after reset()).
void set_local_time(const plat::ClockTime* time);

// ---- memory -------------------------------------------------------------------------------
// A process other than the current one, whose memory is a buffer at [base, base + size).
plat::ProcessHandle create_fake_process(u32 base, u32 size, bool writable);
u8* fake_process_memory(plat::ProcessHandle process);
// Whether the process was written since its last FlushInstructionCache.
bool fake_process_unflushed(plat::ProcessHandle process);
// TerminateProcess on the fake process; whether it was ended, and with which code.
bool fake_process_terminate(plat::ProcessHandle process, u32 code);
bool fake_process_ended(plat::ProcessHandle process, u32* code);
void destroy_fake_process(plat::ProcessHandle process);
// Makes pages of the current process unreadable (true) or readable and writable again.
void set_no_access(void* address, u32 size, bool no_access);
// Called with each block of the process heap just before heap_free gives it back (a test looks
// at what the plugin left in it); null for none.
void set_heap_free_watch(void (*watch)(const void* block));

// ---- message boxes ------------------------------------------------------------------------
struct BoxRecord {
  std::string caption;
  std::string text;
  u32 style;
  int answer;
};
// Called for every box; returns the answer. Without a handler a queued answer is given, else
// the box's default button.
using BoxHandler = int (*)(const BoxRecord& box, int default_answer);
void set_box_handler(BoxHandler handler);
void queue_box_answer(int answer);
std::vector<BoxRecord> boxes();
void clear_boxes();

// ---- windows ------------------------------------------------------------------------------
plat::WindowHandle create_window(const char* class_name, plat::WindowHandle parent);
// A top-level window of another process, above this process's windows (FindWindowA finds it
// first); subclassing it fails, as across processes on Windows.
plat::WindowHandle create_other_process_window(const char* class_name);
void destroy_window(plat::WindowHandle window);
std::vector<std::string> listbox_strings(plat::WindowHandle window);
u32 redraw_count(plat::WindowHandle window);
// Called for each string added to a list box (the sim prints them).
using ListboxObserver = void (*)(plat::WindowHandle window, const char* text);
void set_listbox_observer(ListboxObserver observer);

void set_foreground(plat::WindowHandle window);
void set_visible(plat::WindowHandle window, bool visible);
// Moves the window (a game in a window, or on a monitor left of the first: negative numbers).
void set_window_position(plat::WindowHandle window, i32 x, i32 y);
u32 show_normal_count(plat::WindowHandle window);
u32 invalidate_count(plat::WindowHandle window);

// ---- keyboard and mouse -------------------------------------------------------------------
enum class KeyboardLayout { us, french };
void set_keyboard_layout(KeyboardLayout layout);
// The system's ANSI code page (platform/code_page.h): 1252 until set, and again after reset().
void set_system_code_page(u32 code_page);
// The key goes down (its async state has the high bit until it goes up again) or up.
void press_key(u32 virtual_key);
void release_key(u32 virtual_key);
void set_cursor(i32 x, i32 y);
// Called when the plugin moves the pointer (the sim prints it).
using CursorObserver = void (*)(i32 x, i32 y);
void set_cursor_observer(CursorObserver observer);

// ---- shell --------------------------------------------------------------------------------
std::vector<plat::TrayIcon> tray_icons();
// Icons the shell made for the process (each a GDI object on Windows).
u32 icon_count();
// Forgets every icon, as a new Explorer has none.
void clear_tray_icons();
// Files for icon_extract_small are looked up relative to this folder (the process's current folder).
void set_current_folder(const char* folder);
// The width (and height) of an icon the shell made, 0 for an unknown icon.
i32 icon_size(plat::IconHandle icon);
// How the next shell open (platform/shell.h) is answered; without an answer it succeeds. A
// file that does not exist is never opened. Every request is noted and told to the observer.
enum class ShellAnswer { ok, unassociated, fail };
void set_shell_answer(ShellAnswer answer);
std::vector<std::string> shell_opens();
using ShellObserver = void (*)(const char* target);
void set_shell_observer(ShellObserver observer);

// ---- UAC file virtualization (platform/virtual_store.h) ----------------------------------------
// A Windows drive in a host folder (a scenario's "C:"): DRIVE/Program Files (x86) is a protected
// folder and the process runs without elevation, so its writes there land in the VirtualStore,
// DRIVE/Users/Player/AppData/Local/VirtualStore + the path below DRIVE, and its reads see that
// copy whenever one exists; null: no drive, nothing virtualized (also after reset()).
void set_protected_drive(const char* drive);
// The VirtualStore folder's host path ("" while no drive is set).
std::string protected_drive_store();
// While one lives, the file operations of its thread are another program's, without
// virtualization (an editor run as administrator, the program a shell open starts).
class WithoutVirtualization {
 public:
  WithoutVirtualization();
  ~WithoutVirtualization();
  WithoutVirtualization(const WithoutVirtualization&) = delete;
  WithoutVirtualization& operator=(const WithoutVirtualization&) = delete;
};

// ---- the network's edge ------------------------------------------------------------------------
// Nothing leaves this machine: a connect, a datagram or an HTTP post to an address outside
// 127.0.0.0/8 fails at once (WSAECONNREFUSED, ERROR_INTERNET_CANNOT_CONNECT), and the observer
// is told the address and port ("192.0.2.10:5678").
using RefusedConnectObserver = void (*)(const char* endpoint);
void set_refused_connect_observer(RefusedConnectObserver observer);
// True, after telling the observer, when the address (first octet most significant) is outside
// 127.0.0.0/8.
bool refuse_off_machine(u32 address, u16 port);

// ---- system libraries (platform/dynamic.h) ----------------------------------------------------
// A library that library_load finds by name (case-insensitive), with functions; adding to a
// known name adds functions to it. The table must live as long as the process.
// A retired function is one that today's Windows no longer has: missing unless brought back.
struct LibraryFunction {
  const char* name;
  void* function;
  bool retired = false;
};
void add_system_library(const char* name, const LibraryFunction* functions, std::size_t count);
// A missing library does not load (a system that lacks it); reset() brings it back.
void set_library_missing(const char* name, bool missing);
// A function of any library made missing or present (an older system brings back the retired
// ones); reset() returns each to its default.
void set_function_missing(const char* name, bool missing);
// How many times library_load has loaded the library (each a reference and a pass through the
// loader lock on Windows); reset() counts from 0 again.
u32 library_loads(const char* name);

// ---- folders (platform/folders.h) and module walks (platform/module_walk.h) ----------------------
// The hidden, system and read-only bits of a file or folder (the host's file system has none);
// 0 clears them. The path is a Windows or host path.
void set_file_attributes(const char* path, u32 attributes);
// Tool Help snapshots opened and not closed yet.
u32 open_module_snapshots();
// Thread handles that thread_start gave and thread_close has not closed yet.
u32 open_thread_handles();

// Tool Help of "Kernel32.DLL": CreateToolhelp32Snapshot makes process snapshots
// (TH32CS_SNAPPROCESS), in which the stand-in's own process carries the executable name of
// set_executable_path, and module snapshots (TH32CS_SNAPMODULE alone) of the libraries loaded
// in the process; CloseHandle (plat::handle_close) closes either. The module walk's part:
// nullptr when the flags or process ask for no module snapshot of this process.
void* module_snapshot_open(u32 flags, u32 process_id);
bool module_snapshot_close(void* snapshot);

// Forgets every window, box, module and setting (between tests).
void reset();

}  // namespace stand_in
