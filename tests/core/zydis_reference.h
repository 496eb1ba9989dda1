#pragma once
// Zydis, a well-kept disassembler, as the reference for the plugin's own instruction decoder
// (tests only: the plugin itself depends on nothing).
#include <Zydis/Zydis.h>

#include <string>
#include <vector>

#include "platform/types.h"

struct ReferenceInstruction {
  bool valid = false;
  u32 length = 0;
  bool relative = false;
  // Where a relative branch or call lands when the instruction is at `address`.
  bool has_target = false;
  u32 target = 0;
};

inline ReferenceInstruction reference_decode(const u8* code, u32 length, u32 address) {
  ZydisDecoder decoder;
  ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
  ZydisDecodedInstruction instruction;
  ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
  ReferenceInstruction result;
  if (!ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder, code, length, &instruction, operands))) return result;
  result.valid = true;
  result.length = instruction.length;
  result.relative = (instruction.attributes & ZYDIS_ATTRIB_IS_RELATIVE) != 0;
  for (u32 i = 0; i < instruction.operand_count_visible; ++i) {
    if (operands[i].type == ZYDIS_OPERAND_TYPE_IMMEDIATE && operands[i].imm.is_relative) {
      ZyanU64 target = 0;
      if (ZYAN_SUCCESS(ZydisCalcAbsoluteAddress(&instruction, &operands[i], address, &target))) {
        result.has_target = true;
        result.target = static_cast<u32>(target);
      }
    }
  }
  return result;
}

// "8B 46 0C" -> bytes.
inline std::vector<u8> hex(const std::string& text) {
  std::vector<u8> bytes;
  for (std::size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    bytes.push_back(static_cast<u8>(std::stoul(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return bytes;
}
