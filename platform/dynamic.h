#pragma once
// System libraries and functions looked up by name at run time (LoadLibraryA, GetProcAddress,
// FreeLibrary). The functions found keep the system's calling convention: call them through
// pointer types declared with PLAT_CALLBACK.
#include "platform/platform.h"

namespace plat {

using LibraryHandle = void*;

// Null when the library cannot be loaded.
LibraryHandle library_load(const char* name);
// Null when the library has no such function.
void* library_symbol(LibraryHandle library, const char* name);
void library_free(LibraryHandle library);

}  // namespace plat
