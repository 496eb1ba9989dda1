/*
 * Measures 32-bit x86 instructions and moves runs of them to a new address. decode_instruction
 * skips prefixes and picks a Form from the one-byte, two-byte, three-byte or VEX tables. finish
 * then adds the ModRM operand and immediate lengths, rejecting anything past the available bytes
 * or 15 bytes. relocate_code decodes a run one instruction at a time, widens short branches to
 * rel32 forms and recomputes each relative displacement for its new place. Any undecodable
 * instruction, 16-bit near branch or branch into the moved bytes makes it return 0.
 */
#include "core/instruction_decoder.h"

#include <cstring>

namespace {

// This is the architectural limit on one instruction's length; both the prefix scan and finish
// stop at it.
constexpr u32 max_length = 15;

// What follows an opcode: a ModRM byte, and an immediate.
enum Immediate : u8 {
  imm_none,
  imm_8,
  imm_16,
  imm_z,        // 4 bytes, 2 with the operand-size prefix
  imm_16_8,     // ENTER
  imm_far,      // ptr16:32 (ptr16:16 with the operand-size prefix)
  imm_moffs,    // 4 bytes, 2 with the address-size prefix
  imm_group3_8,  // F6: an immediate byte for /0 and /1 only
  imm_group3_z,  // F7: imm_z for /0 and /1 only
};

// A Form says how one opcode continues. An invalid Form makes finish return an empty result, which
// relocate_code treats as an unknown instruction.
struct Form {
  bool valid;
  bool modrm;
  Immediate immediate;
  Relative relative;
};

constexpr Form invalid{false, false, imm_none, Relative::none};
constexpr Form plain{true, false, imm_none, Relative::none};
constexpr Form with_modrm{true, true, imm_none, Relative::none};
constexpr Form modrm_imm8{true, true, imm_8, Relative::none};

// Only these bytes are skipped before the opcode. Of them, 0x66 and 0x67 change the operand and
// address sizes; the rest change no length.
bool is_prefix(u8 byte) {
  switch (byte) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
    case 0x66: case 0x67: case 0xF0: case 0xF2: case 0xF3:
      return true;
    default: return false;
  }
}

Form one_byte_form(u8 op) {
  // The eight ALU groups below 0x40 share one pattern in the low three bits: 0 to 3 take ModRM, 4
  // takes an imm8 to AL and 5 a full immediate to eAX. For example, 0x05 is 5 bytes and 0x66 0x05
  // is 4.
  if (op < 0x40) {
    switch (op & 7) {
      case 0: case 1: case 2: case 3: return with_modrm;
      case 4: return {true, false, imm_8, Relative::none};
      case 5: return {true, false, imm_z, Relative::none};
      default: return plain;  // segment push/pop, DAA/DAS/AAA/AAS (prefixes and 0F never get here)
    }
  }
  if (op < 0x60) return plain;
  if (op >= 0x70 && op <= 0x7F) return {true, false, imm_8, Relative::short_condition};
  if (op >= 0x88 && op <= 0x8F) return with_modrm;
  if (op >= 0x84 && op <= 0x87) return with_modrm;
  if (op >= 0x90 && op <= 0x99) return plain;
  if (op >= 0xB0 && op <= 0xB7) return {true, false, imm_8, Relative::none};
  if (op >= 0xB8 && op <= 0xBF) return {true, false, imm_z, Relative::none};
  if (op >= 0xD8 && op <= 0xDF) return with_modrm;  // x87
  switch (op) {
    case 0x60: case 0x61: return plain;
    case 0x62: case 0x63: return with_modrm;
    case 0x68: return {true, false, imm_z, Relative::none};
    case 0x69: return {true, true, imm_z, Relative::none};
    case 0x6A: return {true, false, imm_8, Relative::none};
    case 0x6B: return modrm_imm8;
    case 0x6C: case 0x6D: case 0x6E: case 0x6F: return plain;
    case 0x80: case 0x82: case 0x83: return modrm_imm8;
    case 0x81: return {true, true, imm_z, Relative::none};
    case 0x9A: return {true, false, imm_far, Relative::none};
    case 0x9B: case 0x9C: case 0x9D: case 0x9E: case 0x9F: return plain;
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: return {true, false, imm_moffs, Relative::none};
    case 0xA4: case 0xA5: case 0xA6: case 0xA7: return plain;
    case 0xA8: return {true, false, imm_8, Relative::none};
    case 0xA9: return {true, false, imm_z, Relative::none};
    case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF: return plain;
    case 0xC0: case 0xC1: return modrm_imm8;
    case 0xC2: return {true, false, imm_16, Relative::none};
    case 0xC3: return plain;
    case 0xC4: case 0xC5: return with_modrm;  // LES, LDS (VEX is taken apart before)
    case 0xC6: return modrm_imm8;
    case 0xC7: return {true, true, imm_z, Relative::none};
    case 0xC8: return {true, false, imm_16_8, Relative::none};
    case 0xC9: return plain;
    case 0xCA: return {true, false, imm_16, Relative::none};
    case 0xCB: case 0xCC: return plain;
    case 0xCD: return {true, false, imm_8, Relative::none};
    case 0xCE: case 0xCF: return plain;
    case 0xD0: case 0xD1: case 0xD2: case 0xD3: return with_modrm;
    case 0xD4: case 0xD5: return {true, false, imm_8, Relative::none};
    case 0xD7: return plain;
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: return {true, false, imm_8, Relative::short_loop};
    case 0xE4: case 0xE5: case 0xE6: case 0xE7: return {true, false, imm_8, Relative::none};
    case 0xE8: case 0xE9: return {true, false, imm_z, Relative::near};
    case 0xEA: return {true, false, imm_far, Relative::none};
    case 0xEB: return {true, false, imm_8, Relative::short_jump};
    case 0xEC: case 0xED: case 0xEE: case 0xEF: return plain;
    case 0xF1: case 0xF4: case 0xF5: return plain;
    case 0xF6: return {true, true, imm_group3_8, Relative::none};
    case 0xF7: return {true, true, imm_group3_z, Relative::none};
    case 0xF8: case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0xFD: return plain;
    case 0xFE: case 0xFF: return with_modrm;
    default: return invalid;
  }
}

Form two_byte_form(u8 op) {
  // 0F 80 to 0F 8F are the near conditional jumps, whose rel32 relocate_code rewrites.
  if (op >= 0x80 && op <= 0x8F) return {true, false, imm_z, Relative::near};
  if (op >= 0xC8 && op <= 0xCF) return plain;  // BSWAP
  if ((op >= 0x10 && op <= 0x1F) || (op >= 0x28 && op <= 0x2F) || (op >= 0x40 && op <= 0x6F) ||
      (op >= 0x74 && op <= 0x76) || (op >= 0x78 && op <= 0x79) || (op >= 0x7C && op <= 0x7F) ||
      (op >= 0x90 && op <= 0x9F) || (op >= 0xB0 && op <= 0xB9) || (op >= 0xBB && op <= 0xC1) ||
      op == 0xC3 || op == 0xC7 || op >= 0xD0)
    return with_modrm;
  switch (op) {
    case 0x00: case 0x01: case 0x02: case 0x03: case 0x0D: return with_modrm;
    case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0B: case 0x0E: return plain;
    case 0x0F: return modrm_imm8;  // 3DNow!: the opcode follows as an immediate byte
    case 0x20: case 0x21: case 0x22: case 0x23: return with_modrm;
    case 0x30: case 0x31: case 0x32: case 0x33: case 0x34: case 0x35: case 0x37: return plain;
    case 0x70: case 0x71: case 0x72: case 0x73: return modrm_imm8;
    case 0x77: return plain;
    case 0xA0: case 0xA1: case 0xA2: case 0xA8: case 0xA9: case 0xAA: return plain;
    case 0xA3: case 0xA5: case 0xAB: case 0xAD: case 0xAE: case 0xAF: return with_modrm;
    case 0xA4: case 0xAC: case 0xBA: case 0xC2: case 0xC4: case 0xC5: case 0xC6: return modrm_imm8;
    default: return invalid;
  }
}

// The bytes of a ModRM operand (ModRM, SIB, displacement) at code[at], or 0 when cut short.
u32 modrm_length(const u8* code, u32 at, u32 available, bool address16, bool register_only) {
  if (at >= available) return 0;
  u8 modrm = code[at];
  u32 mod = modrm >> 6, rm = modrm & 7;
  if (register_only || mod == 3) return 1;
  // 16-bit addressing has no SIB. Under mod 0, rm 6 is a bare disp16 (3 bytes); mod 1 adds a disp8
  // (2 bytes) and mod 2 a disp16 (3 bytes).
  if (address16) {
    if (mod == 0) return rm == 6 ? 3 : 1;
    return mod == 1 ? 2 : 3;
  }
  // Worked example: 44 24 08 (mod 1, rm 4) counts ModRM, SIB and a disp8, 3 bytes. Mod 0 with rm 5
  // is ModRM plus a disp32, 5 bytes.
  u32 length = 1;
  if (rm == 4) {
    if (at + 1 >= available) return 0;
    ++length;
    // A SIB base of 5 under mod 0 means a disp32 and no base register: ModRM, SIB and 4 bytes, 6
    // in all.
    if (mod == 0 && (code[at + 1] & 7) == 5) return length + 4;
  }
  if (mod == 0) return rm == 5 ? length + 4 : length;
  return length + (mod == 1 ? 1 : 4);
}

u32 immediate_length(Immediate immediate, bool operand16, bool address16, u8 modrm) {
  switch (immediate) {
    case imm_none: return 0;
    case imm_8: return 1;
    case imm_16: return 2;
    case imm_z: return operand16 ? 2 : 4;
    case imm_16_8: return 3;
    case imm_far: return operand16 ? 4 : 6;
    case imm_moffs: return address16 ? 2 : 4;
    // In groups F6 and F7 only /0 and /1 carry an immediate. The group is read from the reg field,
    // bits 3 to 5 of ModRM.
    case imm_group3_8: return ((modrm >> 3) & 7) < 2 ? 1 : 0;
    case imm_group3_z: return ((modrm >> 3) & 7) < 2 ? (operand16 ? 2 : 4) : 0;
  }
  return 0;
}

Instruction finish(const u8* code, u32 available, u32 at, Form form, bool operand16, bool address16, bool register_only,
                   u8 opcode_at) {
  Instruction result;
  if (!form.valid) return result;
  u8 modrm = 0;
  if (form.modrm) {
    u32 operand = modrm_length(code, at, available, address16, register_only);
    if (operand == 0) return result;
    modrm = code[at];
    at += operand;
  }
  u32 immediate = immediate_length(form.immediate, operand16, address16, modrm);
  if (form.relative != Relative::none) {
    // A near branch under the operand-size prefix has a 16-bit displacement. It is marked near16
    // so that relocate_code refuses it.
    result.relative = form.relative == Relative::near && operand16 ? Relative::near16 : form.relative;
    // The displacement is the immediate, which starts right after the ModRM operand. For E8 rel32
    // with no prefixes it sits at 1, and the length is 5.
    result.displacement_at = static_cast<u8>(at);
  }
  at += immediate;
  // An instruction cut off by the end of the buffer, or longer than 15 bytes, leaves here without
  // a length.
  if (at > available || at > max_length) return result;
  result.length = static_cast<u8>(at);
  result.opcode_at = opcode_at;
  return result;
}

// VEX (C4: three bytes, C5: two) in 32-bit mode, where LES and LDS with a memory operand
// share the bytes: the byte after C4/C5 has both top bits set only for VEX.
Instruction decode_vex(const u8* code, u32 available, u32 at, u8 opcode_at) {
  // header counts C4 or C5 and its one or two payload bytes. The opcode follows the header, so at
  // + header must lie inside the buffer.
  const bool three = code[at] == 0xC4;
  const u32 header = three ? 3 : 2;
  if (at + header >= available) return {};
  // C5 always implies the 0F map. C4 names the map in the low five bits of its next byte: 1 is 0F,
  // 2 is 0F 38, 3 is 0F 3A, and any other value is rejected.
  u32 map = three ? (code[at + 1] & 0x1F) : 1;
  u8 op = code[at + header];
  u32 next = at + header + 1;
  Form form{true, true, imm_none, Relative::none};
  switch (map) {
    case 1:
      if (op == 0x77) form = plain;  // VZEROUPPER, VZEROALL
      else if ((op >= 0x70 && op <= 0x73) || op == 0xC2 || (op >= 0xC4 && op <= 0xC6)) form.immediate = imm_8;
      break;
    case 2: break;
    case 3: form.immediate = imm_8; break;
    default: return {};
  }
  // Prefixes seen before VEX are not passed on, so immediates are sized as 32-bit forms.
  return finish(code, available, next, form, false, false, false, opcode_at);
}

}  // namespace

Instruction decode_instruction(const u8* code, u32 available) {
  bool operand16 = false, address16 = false;
  u32 at = 0;
  // Prefixes may repeat in any order, and only their presence matters. The scan stops at 15 bytes,
  // so a long run of prefixes cannot pass the limit.
  while (at < available && at < max_length && is_prefix(code[at])) {
    if (code[at] == 0x66) operand16 = true;
    if (code[at] == 0x67) address16 = true;
    ++at;
  }
  if (at >= available || at >= max_length) return {};
  const u8 opcode_at = static_cast<u8>(at);
  const u8 op = code[at];
  // In 32-bit mode, 62 followed by a byte with both top bits set is EVEX, not BOUND, and is not
  // decoded.
  if (op == 0x62 && at + 1 < available && (code[at + 1] & 0xC0) == 0xC0) return {};  // EVEX
  if ((op == 0xC4 || op == 0xC5) && at + 1 < available && (code[at + 1] & 0xC0) == 0xC0)
    return decode_vex(code, available, at, opcode_at);
  // XBEGIN is C7 with ModRM F8 and a rel32. finish starts at the ModRM, counts it as one byte,
  // then adds the 4-byte displacement, 6 bytes in all.
  if (op == 0xC7 && at + 1 < available && code[at + 1] == 0xF8) {  // XBEGIN rel32
    Form xbegin{true, true, imm_z, Relative::near};
    return finish(code, available, at + 1, xbegin, operand16, address16, false, opcode_at);
  }
  if (op != 0x0F) return finish(code, available, at + 1, one_byte_form(op), operand16, address16, false, opcode_at);

  if (at + 1 >= available) return {};
  const u8 second = code[at + 1];
  // 0F 38 and 0F 3A are three-byte opcodes: ModRM starts after the third byte, and 0F 3A adds an
  // immediate byte.
  if (second == 0x38) {
    if (at + 2 >= available) return {};
    return finish(code, available, at + 3, with_modrm, operand16, address16, false, opcode_at);
  }
  if (second == 0x3A) {
    if (at + 2 >= available) return {};
    return finish(code, available, at + 3, modrm_imm8, operand16, address16, false, opcode_at);
  }
  // MOV to and from control and debug registers take the register form whatever the mod bits.
  const bool register_only = second >= 0x20 && second <= 0x23;
  return finish(code, available, at + 2, two_byte_form(second), operand16, address16, register_only, opcode_at);
}

namespace {

void put32(u8* at, u32 value) { std::memcpy(at, &value, sizeof value); }

}  // namespace

// out_address is where out will run, so each displacement is computed for its final place. The
// return value is the number of bytes written, or 0 on failure; an empty run also gives 0.
u32 relocate_code(const u8* code, u32 code_address, u32 length, u8* out, u32 out_address, u32 capacity) {
  u32 written = 0;
  for (u32 at = 0; at < length;) {
    const Instruction instruction = decode_instruction(code + at, length - at);
    if (instruction.length == 0) return 0;  // unknown, or cut by the end of the moved bytes
    const u8* source = code + at;
    const u32 next = code_address + at + instruction.length;
    u32 target = 0;
    switch (instruction.relative) {
      case Relative::none: break;
      case Relative::near16: return 0;
      case Relative::near: {
        u32 displacement;
        std::memcpy(&displacement, source + instruction.displacement_at, 4);
        target = next + displacement;
        break;
      }
      // Short forms sign-extend their 8-bit displacement. For example, EB 10 at 0x1000 has next
      // 0x1002 and target 0x1012.
      default: target = next + static_cast<u32>(static_cast<i32>(static_cast<i8>(source[instruction.displacement_at])));
    }
    // One unsigned comparison covers both sides. With code_address 0x1000 and length 5, a target
    // of 0x1003 gives 3 and is refused, while 0x0FFF wraps to 0xFFFFFFFF and passes.
    if (instruction.relative != Relative::none && target - code_address < length) return 0;  // into the moved bytes

    // The instruction as it is; the short forms grow into near ones. Every relative form then
    // ends with its 32-bit displacement, from the end of the piece to the target.
    u8 piece[32];
    // piece holds the largest case: at most 14 prefixes before the opcode plus the 9-byte loop
    // form, 23 bytes in all.
    std::memcpy(piece, source, instruction.length);
    u32 size = instruction.length;
    const u32 prefixes = instruction.opcode_at;
    switch (instruction.relative) {
      case Relative::short_jump:  // EB rel8 -> E9 rel32
        // The copied rel8 byte is overwritten by the displacement written below, so only the
        // opcode changes here.
        piece[prefixes] = 0xE9;
        size = prefixes + 5;
        break;
      case Relative::short_condition:  // 7x rel8 -> 0F 8x rel32
        piece[prefixes] = 0x0F;
        // The condition comes from the low nibble of the short opcode, so 75 (JNE) becomes 0F 85.
        piece[prefixes + 1] = static_cast<u8>(0x80 | (source[prefixes] & 0x0F));
        size = prefixes + 6;
        break;
      case Relative::short_loop:  // LOOP +2 (to the near jump); JMP SHORT +5 (past it); JMP rel32
        // If the loop branch is taken, it lands on the near jump at +4; if not, the short jump at
        // +2 skips that jump's 5 bytes.
        piece[prefixes + 1] = 0x02;
        piece[prefixes + 2] = 0xEB;
        piece[prefixes + 3] = 0x05;
        piece[prefixes + 4] = 0xE9;
        size = prefixes + 9;
        break;
      default: break;  // none and near keep their bytes
    }
    // The displacement is measured from the end of the piece at its new address. An E8 copied to
    // 0x5000 with target 0x2000 gets 0x2000 - 0x5005, which wraps to 0xFFFFCFFB.
    if (instruction.relative != Relative::none) put32(piece + size - 4, target - (out_address + written + size));
    // A piece that would overrun out fails the whole run, though pieces already copied stay in
    // out.
    if (written + size > capacity) return 0;
    std::memcpy(out + written, piece, size);
    written += size;
    at += instruction.length;
  }
  return written;
}
