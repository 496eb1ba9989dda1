/*
 * Opens a file or address with its associated program, shown maximized, returning ShellExecute's
 * result as a number.
 */
#include <windows.h>
#include <shellapi.h>

#include "platform/shell.h"

namespace plat {

std::uintptr_t shell_open(const char* target) {
  return reinterpret_cast<std::uintptr_t>(ShellExecuteA(nullptr, nullptr, target, nullptr, nullptr, SW_SHOWMAXIMIZED));
}

}  // namespace plat
