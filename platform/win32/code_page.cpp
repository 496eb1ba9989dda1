/*
 * Reports the system ANSI code page and its DBCS lead bytes through Windows.
 */
#include <windows.h>

#include "platform/code_page.h"

namespace plat {

u32 system_code_page() { return GetACP(); }

bool dbcs_lead_byte(u32 code_page, u8 byte) { return IsDBCSLeadByteEx(code_page, byte) != 0; }

}  // namespace plat
