#pragma once
// The system's ANSI code page, which player names and file names are written in: GetACP and
// IsDBCSLeadByteEx. In the double-byte code pages of East Asia (932 Japanese, 936 Simplified
// Chinese, 949 Korean, 950 Traditional Chinese) a character is one byte or a lead byte and the
// byte after it; text cut between the two leaves half a character, which joins whatever comes
// next.
#include "platform/types.h"

namespace plat {

inline constexpr u32 CODE_PAGE_WESTERN = 1252;

// GetACP.
u32 system_code_page();
// IsDBCSLeadByteEx: true when the byte can begin a two-byte character of the code page (0: the
// system's). Single-byte code pages answer false; the stand-in knows the lead bytes of 932, 936,
// 949 and 950.
bool dbcs_lead_byte(u32 code_page, u8 byte);

}  // namespace plat
