#pragma once
// Tool Help's snapshot of "Kernel32.DLL", shared by the walk of the process's modules
// (platform/module_walk.h) and the process list beside the connection table
// (platform/connections.h).
#include "platform/platform.h"

namespace plat {

using SystemHandle = void*;
// INVALID_HANDLE_VALUE
inline SystemHandle invalid_handle_value() { return reinterpret_cast<SystemHandle>(~static_cast<std::uintptr_t>(0)); }

enum : u32 {
  TH32CS_SNAPPROCESS_ = 0x00000002,
  TH32CS_SNAPMODULE_ = 0x00000008,
};

// CreateToolhelp32Snapshot: invalid_handle_value() on failure; CloseHandle closes a snapshot.
using CreateToolhelp32SnapshotFn = SystemHandle(PLAT_CALLBACK*)(u32 flags, u32 process_id);
using CloseHandleFn = i32(PLAT_CALLBACK*)(SystemHandle handle);

}  // namespace plat
