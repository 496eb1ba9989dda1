#pragma once
// The module walks of the game's own process, as the system offers them to programs that look
// them up at run time (platform/dynamic.h): PSAPI ("PSAPI.DLL": EnumProcesses,
// EnumProcessModules, GetModuleBaseNameA) and Tool Help ("Kernel32.DLL":
// CreateToolhelp32Snapshot, Module32First, Module32Next, CloseHandle). Declared here once with
// the Windows layouts and values (win32/module_walk.cpp checks them against the system's own
// headers); the stand-in's functions walk the libraries really loaded in its process.
#include "platform/toolhelp.h"

namespace plat {

enum : u32 {
  MAX_MODULE_NAME32_ = 255,
  MAX_PATH_ = 260,
};

// MODULEENTRY32 (the ANSI record); size must hold sizeof(ModuleEntry32) before a walk.
struct ModuleEntry32 {
  u32 size;
  u32 module_id;
  u32 process_id;
  u32 global_usage;
  u32 process_usage;
  u8* base_address;
  u32 base_size;
  ModuleHandle module;
  char module_name[MAX_MODULE_NAME32_ + 1];
  char exe_path[MAX_PATH_];
};

// Their signatures, in the system's calling convention. Results are Windows BOOLs (0: failure).
using EnumProcessesFn = i32(PLAT_CALLBACK*)(u32* process_ids, u32 bytes, u32* bytes_returned);
using EnumProcessModulesFn = i32(PLAT_CALLBACK*)(ProcessHandle process, ModuleHandle* modules, u32 bytes,
                                                 u32* bytes_needed);
using GetModuleBaseNameAFn = u32(PLAT_CALLBACK*)(ProcessHandle process, ModuleHandle module, char* name, u32 size);
using Module32FirstFn = i32(PLAT_CALLBACK*)(SystemHandle snapshot, ModuleEntry32* entry);
using Module32NextFn = i32(PLAT_CALLBACK*)(SystemHandle snapshot, ModuleEntry32* entry);

// The path of a process's executable: QueryFullProcessImageNameA ("Kernel32.DLL", Vista on; *size
// holds the buffer's size and receives the length) and GetModuleFileNameExA ("PSAPI.DLL", module
// null; the length, 0 on failure).
using QueryFullProcessImageNameAFn = i32(PLAT_CALLBACK*)(ProcessHandle process, u32 flags, char* path, u32* size);
using GetModuleFileNameExAFn = u32(PLAT_CALLBACK*)(ProcessHandle process, ModuleHandle module, char* path, u32 size);

}  // namespace plat
