#pragma once
// i386 instruction encodings the plugin writes into the game, as packed records.
#include "platform/types.h"

#pragma pack(push, 1)

struct PushImm8 {  // 6A ib: PUSH imm8
  u8 opcode = 0x6A;
  u8 value;
};

struct PushImm32 {  // 68 id: PUSH imm32
  u8 opcode = 0x68;
  u32 value;
};

struct CallIndirect {  // FF 15 m32: CALL [m32]
  u8 opcode[2] = {0xFF, 0x15};
  u32 slot;
};

struct JmpIndirect {  // FF 25 m32: JMP [m32]
  u8 opcode[2] = {0xFF, 0x25};
  u32 slot;
};

struct TestEaxEax {  // 85 C0: TEST EAX, EAX
  u8 opcode[2] = {0x85, 0xC0};
};

struct JnzShort {  // 75 rb: JNZ +2+rb
  u8 opcode = 0x75;
  i8 displacement;
};

struct Branch32 {  // E8 rel32: CALL +5+rel32, or E9 rel32: JMP +5+rel32
  u8 opcode;
  u32 displacement;
};

#pragma pack(pop)

inline constexpr u8 OPCODE_CALL = 0xE8;
inline constexpr u8 OPCODE_JMP = 0xE9;
inline constexpr u8 OPCODE_NOP = 0x90;
inline constexpr u8 OPCODE_INT3 = 0xCC;
inline constexpr u8 two_nops[] = {OPCODE_NOP, OPCODE_NOP};

// The displacement of a 5-byte branch at `at` that lands on `to`.
constexpr u32 branch_displacement(u32 at, u32 to) { return to - at - 5; }

static_assert(sizeof(Branch32) == 5);
