#pragma once
// Base-10 numbers of 32 bits as typed or stored: leading white space and a sign are accepted,
// the digits must fill the rest of the text, and a magnitude beyond 32 bits is refused.
#include "platform/types.h"

// A minus sign gives the value's two's complement, like the standard unsigned conversion.
bool parse_unsigned_number(const char* text, u32* value);
bool parse_signed_number(const char* text, i32* value);
