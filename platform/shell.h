#pragma once
// Opening a document or a web address with the program the system associates with it.
#include "platform/types.h"

namespace plat {

// ShellExecuteA with no owner window, the default verb, no parameters, no working folder and
// the window shown maximized: its result as a number (above 32 on success; 31 and 27 when the
// file type has no complete association; another value for any other failure).
std::uintptr_t shell_open(const char* target);

}  // namespace plat
