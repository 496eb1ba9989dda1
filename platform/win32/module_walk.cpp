// The module walk's records as the system declares them: the layouts of platform/module_walk.h
// must be the real ones.
#include <windows.h>
#include <tlhelp32.h>

#include <cstddef>

#include "platform/module_walk.h"

static_assert(sizeof(plat::ModuleEntry32) == sizeof(MODULEENTRY32));
static_assert(offsetof(plat::ModuleEntry32, base_address) == offsetof(MODULEENTRY32, modBaseAddr));
static_assert(offsetof(plat::ModuleEntry32, module) == offsetof(MODULEENTRY32, hModule));
static_assert(offsetof(plat::ModuleEntry32, module_name) == offsetof(MODULEENTRY32, szModule));
static_assert(offsetof(plat::ModuleEntry32, exe_path) == offsetof(MODULEENTRY32, szExePath));
static_assert(plat::TH32CS_SNAPMODULE_ == TH32CS_SNAPMODULE);
static_assert(plat::MAX_MODULE_NAME32_ == MAX_MODULE_NAME32);
static_assert(plat::MAX_PATH_ == MAX_PATH);
