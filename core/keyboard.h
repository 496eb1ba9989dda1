#pragma once
// "unshift": on an AZERTY keyboard the digit row gives digits without Shift (hotkeys).
#include <cstdint>

#include "platform/types.h"

// The digit of the digit-row key that types ch, or 0.
char unshift_digit(char ch);
// Rewrites a key message for the game while the chat box is closed: a key-down of the key that
// types '-' or '_' becomes its digit at once, a character of the digit row becomes its digit.
void unshift_message(u32* message, std::uintptr_t* wparam);
