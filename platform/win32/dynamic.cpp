/*
 * Loads libraries, finds their exported symbols and frees them through the Windows loader; freeing
 * a null library does nothing.
 */
#include <windows.h>

#include "platform/dynamic.h"

namespace plat {

LibraryHandle library_load(const char* name) { return LoadLibraryA(name); }

void* library_symbol(LibraryHandle library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void library_free(LibraryHandle library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace plat
