// The plugin's instruction decoder against Zydis over a broad table of i386 instruction forms,
// and the moving of relative branches and calls (their targets, as Zydis reads them, stay).
#include "core/instruction_decoder.h"

#include <gtest/gtest.h>

#include "tests/core/zydis_reference.h"

namespace {

// One table entry: the hex bytes of exactly one instruction, so its byte count is its length, and
// whether the decoder must give length 0 for it.
struct Form {
  const char* bytes;
  bool refused = false;  // a form the decoder refuses on purpose (never guesses)
};

const Form forms[] = {
    // one-byte opcodes with ModRM: every addressing form of 32-bit mode
    {"8B C8"}, {"8B 01"}, {"8B 46 0C"}, {"8B 86 00 01 00 00"}, {"8B 05 48 3D 6D 00"}, {"8B 04 24"},
    {"8B 44 24 08"}, {"8B 84 24 00 01 00 00"}, {"8B 04 8D 00 10 40 00"}, {"8B 04 85 00 00 00 00"},
    {"8B 44 8E 10"}, {"89 1C 9D 00 20 50 00"}, {"8B 45 08"}, {"8B 4D FC"}, {"88 41 18"}, {"8A 04 0A"},
    {"01 C8"}, {"03 05 00 10 40 00"}, {"29 D8"}, {"31 C0"}, {"33 D2"}, {"39 48 04"}, {"3B C1"},
    {"85 C0"}, {"84 C9"}, {"87 D1"}, {"8D 44 24 04"}, {"8D 0C 49"}, {"8F 05 00 10 40 00"},
    {"62 01"}, {"63 C8"},
    // immediates
    {"04 01"}, {"05 78 56 34 12"}, {"3C 0D"}, {"3D 00 01 00 00"}, {"A8 01"}, {"A9 00 00 00 80"},
    {"6A 01"}, {"68 A0 B0 6D 00"}, {"69 C0 E8 03 00 00"}, {"6B C0 1C"}, {"80 38 0D"}, {"80 7C 24 04 00"},
    {"81 C4 00 01 00 00"}, {"81 7C 24 08 FF 00 00 00"}, {"83 38 0D"}, {"83 C4 0C"}, {"83 EC 10"},
    {"82 C0 01"}, {"B0 05"}, {"B4 FF"}, {"B8 01 00 00 00"}, {"BF 00 10 40 00"}, {"C0 E0 04"},
    {"C1 E9 10"}, {"C6 41 18 08"}, {"C6 05 40 F9 63 00 01"}, {"C7 45 FC 00 00 00 00"},
    {"C7 05 84 16 51 00 01 00 00 00"}, {"C7 44 24 04 01 00 00 00"}, {"F6 C1 01"}, {"F6 D8"},
    {"F7 C1 00 00 01 00"}, {"F7 D9"}, {"F7 E1"}, {"F7 7D 08"}, {"F6 44 24 04 80"}, {"D1 E0"},
    {"D3 E8"}, {"C2 0C 00"}, {"CA 04 00"}, {"C8 10 00 00"}, {"CD 21"}, {"D4 0A"}, {"E4 60"}, {"E6 80"},
    // moffs and far pointers
    {"A0 40 F9 63 00"}, {"A1 84 16 51 00"}, {"A2 00 10 40 00"}, {"A3 48 3D 6D 00"}, {"67 A1 34 12"},
    {"9A 00 10 40 00 08 00"}, {"EA 00 10 40 00 08 00"}, {"66 EA 00 10 08 00"},
    // no operands
    {"90"}, {"C3"}, {"CB"}, {"CC"}, {"CF"}, {"C9"}, {"55"}, {"5D"}, {"50"}, {"41"}, {"4F"}, {"60"}, {"61"},
    {"9C"}, {"9D"}, {"99"}, {"98"}, {"F4"}, {"FC"}, {"FD"}, {"F5"}, {"06"}, {"1F"}, {"27"}, {"3F"}, {"A4"},
    {"AB"}, {"AD"}, {"6C"}, {"EC"}, {"EF"}, {"D7"}, {"9B"}, {"9E"},
    // prefixes
    {"66 89 C8"}, {"66 B8 34 12"}, {"66 05 34 12"}, {"66 81 C1 34 12"}, {"66 C7 45 FC 00 00"},
    {"66 83 79 22 00"}, {"66 68 34 12"}, {"67 8B 07"}, {"67 8B 47 02"}, {"67 8B 87 00 01"},
    {"67 8B 06 00 10"}, {"67 66 8B 06 00 10"}, {"F3 A5"}, {"F3 AB"}, {"F2 AE"}, {"F0 0F B1 0A"},
    {"F0 FF 05 00 10 40 00"}, {"64 A1 00 00 00 00"}, {"64 8B 0D 18 00 00 00"}, {"2E 8B 00"},
    {"3E FF 24 85 00 10 40 00"}, {"26 8A 07"}, {"65 8B 00"}, {"36 8B 45 00"}, {"F3 90"},
    {"66 0F 1F 44 00 00"}, {"66 66 66 0F 1F 84 00 00 00 00 00"},
    // groups 4 and 5: INC, DEC, indirect CALL and JMP, PUSH
    {"FE C0"}, {"FE 0D 00 10 40 00"}, {"FF C1"}, {"FF 15 E4 D1 4F 00"}, {"FF 25 D8 D2 4F 00"},
    {"FF D0"}, {"FF 24 85 00 10 40 00"}, {"FF 75 08"}, {"FF 35 00 10 40 00"}, {"FF 1D 00 10 40 00"},
    // relative branches and calls
    {"E8 00 00 00 00"}, {"E8 FB FF FF FF"}, {"E9 27 01 00 00"}, {"EB 27"}, {"EB FE"}, {"74 05"}, {"75 0C"},
    {"7E F0"}, {"70 10"}, {"7F 01"}, {"E3 04"}, {"67 E3 04"}, {"E2 FC"}, {"E0 02"}, {"E1 02"},
    {"0F 84 03 00 00 00"}, {"0F 85 C3 01 00 00"}, {"0F 8F 00 FF FF FF"}, {"0F 80 B4 00 00 00"},
    {"66 E8 10 00"}, {"66 E9 10 00"}, {"66 0F 84 10 00"}, {"C7 F8 10 00 00 00"}, {"2E 74 05"}, {"3E 75 0C"},
    // two-byte opcodes
    {"0F B6 01"}, {"0F B6 4C 24 04"}, {"0F B7 C0"}, {"0F BE 45 08"}, {"0F BF 0C 24"}, {"0F AF C1"},
    {"0F 44 C1"}, {"0F 4F 05 00 10 40 00"}, {"0F 94 C0"}, {"0F 9F 45 FF"}, {"0F A2"}, {"0F 31"},
    {"0F 0B"}, {"0F 05"}, {"0F 34"}, {"0F 01 D0"}, {"0F 01 F9"}, {"0F 01 15 00 10 40 00"}, {"0F 00 C0"},
    {"0F A3 C8"}, {"0F AB 01"}, {"0F A4 C1 04"}, {"0F AC D0 08"}, {"0F A5 C1"}, {"0F BA E0 03"},
    {"0F BA 6C 24 04 1F"}, {"0F BC C1"}, {"0F BD 00"}, {"0F C0 C1"}, {"0F C1 01"}, {"0F C7 0E"},
    {"0F C8"}, {"0F CF"}, {"0F A0"}, {"0F A1"}, {"0F A8"}, {"0F A9"}, {"0F 1F 00"}, {"0F 1F 40 00"},
    {"0F 18 00"}, {"0F 0D 08"}, {"0F 20 C0"}, {"0F 22 D8"}, {"0F 21 F8"}, {"0F 23 C0"}, {"0F 20 00"},
    {"0F AE F0"}, {"0F AE 38"}, {"0F AE E8"}, {"0F 0F C1 B4"}, {"0F 0F 05 00 10 40 00 9E"}, {"0F 0E"},
    {"0F 77"}, {"0F 06"}, {"0F 09"}, {"0F 08"}, {"0F 30"}, {"0F 32"}, {"0F 33"}, {"0F FF 00"}, {"0F B9 00"},
    // MMX, SSE and later in the 0F map
    {"0F 10 01"}, {"0F 28 C1"}, {"66 0F 6F 05 00 10 40 00"}, {"F3 0F 6F 00"}, {"0F 6F C1"}, {"0F 7F 00"},
    {"66 0F 7E C0"}, {"66 0F D6 00"}, {"0F 57 C0"}, {"F2 0F 58 C1"}, {"F3 0F 2C C0"}, {"66 0F EF C0"},
    {"0F 70 C1 1B"}, {"66 0F 70 C1 1B"}, {"66 0F 71 D0 04"}, {"66 0F 72 E0 04"}, {"66 0F 73 D8 08"},
    {"0F C2 C1 01"}, {"66 0F C4 C0 03"}, {"66 0F C5 C0 03"}, {"0F C6 C1 44"}, {"F3 0F B8 C1"},
    {"66 0F 74 C1"}, {"0F E7 00"}, {"F3 0F BC C1"}, {"F3 0F BD C1"}, {"66 0F D7 C0"}, {"0F 2B 00"},
    // three-byte maps
    {"66 0F 38 00 C1"}, {"0F 38 F0 00"}, {"0F 38 F1 00"}, {"F2 0F 38 F1 C1"}, {"66 0F 38 17 44 24 04"},
    {"66 0F 3A 0F C1 08"}, {"66 0F 3A 16 C0 01"}, {"66 0F 3A 63 05 00 10 40 00 0C"}, {"66 0F 3A 44 C1 00"},
    // x87
    {"D9 C0"}, {"D9 E8"}, {"D9 45 08"}, {"DD 1C 24"}, {"DB 2D 00 10 40 00"}, {"DF E0"}, {"DE C9"},
    {"D8 0D 00 10 40 00"}, {"DA 44 24 04"}, {"DC 05 00 10 40 00"}, {"D9 7C 24 04"},
    // LES and LDS beside VEX, which shares their bytes
    {"C4 06"}, {"C5 46 08"}, {"C4 05 00 10 40 00"},
    // VEX
    {"C5 F8 77"}, {"C5 FC 77"}, {"C5 F9 6F C1"}, {"C5 FD 6F 05 00 10 40 00"}, {"C5 F9 70 C1 1B"},
    {"C5 F1 EF C0"}, {"C4 E2 79 18 00"}, {"C4 E3 79 0F C1 08"}, {"C4 E2 7D 58 C0"}, {"C4 E1 FA 2D C0"},
    {"C4 E3 7D 4A C1 20"}, {"C5 F8 C2 C1 01"}, {"C4 E2 78 F2 C1"},
    // refused on purpose: EVEX, and opcodes no i386 runs
    {"62 F1 7C 48 28 C1", true}, {"0F 04", true}, {"0F 0A", true}, {"0F 24 C0", true}, {"0F 36", true},
    {"0F 39", true}, {"0F A6", true}, {"0F 7A 00", true}, {"D6", true},
    // cut short
    {"8B", true}, {"8B 46", true}, {"E8 00 00", true}, {"0F", true}, {"0F 38", true}, {"C4 E2 79", true},
    {"66", true}, {"8B 04", true}, {"8B 05 00 10", true},
};

TEST(InstructionDecoder, AgreesWithZydisOnEveryForm) {
  for (const Form& form : forms) {
    SCOPED_TRACE(form.bytes);
    std::vector<u8> code = hex(form.bytes);
    // Zydis decodes each form at 0x00401000; ours must give the same length and agree on whether
    // there is a relative target. Refused forms need only length 0 from ours, and Zydis's reading
    // of them is not checked.
    const ReferenceInstruction reference = reference_decode(code.data(), static_cast<u32>(code.size()), 0x00401000);
    const Instruction ours = decode_instruction(code.data(), static_cast<u32>(code.size()));
    if (form.refused) {
      EXPECT_EQ(ours.length, 0u) << "refused";
      continue;
    }
    // An accepted form must also be valid to Zydis, or the length comparison after it would
    // compare nothing.
    ASSERT_TRUE(reference.valid) << "the table holds only instructions";
    EXPECT_EQ(ours.length, reference.length) << "whole bytes: " << code.size();
    EXPECT_EQ(ours.relative != Relative::none, reference.relative);
  }
}

TEST(InstructionDecoder, ReadsOnlyTheBytesItIsGiven) {
  // Each form, with garbage after it: the length does not change; cut by one: refused or
  // shorter than the whole.
  for (const Form& form : forms) {
    if (form.refused) continue;
    SCOPED_TRACE(form.bytes);
    std::vector<u8> code = hex(form.bytes);
    std::vector<u8> longer = code;
    // Bytes appended after the instruction must not change its decoded length.
    longer.insert(longer.end(), {0xCC, 0xFF, 0x0F, 0x66});
    EXPECT_EQ(decode_instruction(longer.data(), static_cast<u32>(longer.size())).length, code.size());
    // One byte short, the result must be refused or shorter than the full length; a one-byte form
    // is cut to zero bytes and must give 0.
    Instruction cut = decode_instruction(code.data(), static_cast<u32>(code.size() - 1));
    EXPECT_LT(cut.length, code.size());
  }
}

// Moved code reaches the same targets from its new place, as Zydis reads both.
struct MoveCase {
  const char* name;
  const char* bytes;
  u32 moved_length;  // 0: cannot be moved
};

// The moved lengths show the rewrites: a 2-byte short jump becomes a 5-byte near jump, a short
// condition becomes a 6-byte 0F 8x form, and LOOP or JECXZ (2 bytes, 3 with the 0x67 prefix)
// become 9 or 10 bytes: the instruction itself, a 2-byte short jump and a 5-byte near jump. A
// target inside the moved bytes, a 16-bit call, a cut instruction or an unknown one give 0.
const MoveCase move_cases[] = {
    {"plain instructions", "8B 46 0C 8B 4E 18", 6},
    {"call", "E8 26 01 00 00", 5},
    {"call then CDQ", "E8 BE FE FF FF 99", 6},
    {"near jump", "E9 00 10 00 00", 5},
    {"near condition", "0F 84 03 00 00 00", 6},
    {"prefixed condition", "2E 0F 84 03 00 00 00", 7},
    {"short jump to near", "EB 27", 5},
    {"short condition to near", "74 05", 6},
    {"short condition backwards", "55 89 E5 7E F0", 9},
    {"loop", "E2 FC", 9},
    {"jecxz with the address-size prefix", "67 E3 04", 10},
    {"xbegin", "C7 F8 10 00 00 00", 6},
    {"compare then branch", "66 83 79 22 00 0F 84 03 00 00 00", 11},
    {"branch into the moved bytes", "EB 00 90", 0},
    {"16-bit call", "66 E8 10 00", 0},
    {"cut instruction", "8B 46", 0},
    {"unknown instruction", "0F 04", 0},
};

TEST(InstructionDecoder, MovedBranchesAndCallsKeepTheirTargets) {
  // Each case moves from this address to three others, one far below, one below and one far above
  // it, so the new displacements run in both directions.
  constexpr u32 from = 0x004E462A;
  for (u32 to : {0x10000000u, 0x00401000u, 0xFFFF0000u}) {
    for (const MoveCase& c : move_cases) {
      SCOPED_TRACE(std::string(c.name) + " to " + std::to_string(to));
      std::vector<u8> code = hex(c.bytes);
      u8 out[64];
      // out has room for every case; the return is the number of bytes written, or 0 when the code
      // cannot be moved.
      u32 moved = relocate_code(code.data(), from, static_cast<u32>(code.size()), out, to, sizeof out);
      ASSERT_EQ(moved, c.moved_length);
      if (moved == 0) continue;
      // Side by side: every original instruction and what became of it.
      u32 at = 0, out_at = 0;
      // Walks the original and moved code in step, comparing each instruction's target as Zydis
      // computes it at that instruction's own address.
      while (at < code.size()) {
        ReferenceInstruction before = reference_decode(code.data() + at, static_cast<u32>(code.size() - at), from + at);
        ReferenceInstruction after = reference_decode(out + out_at, moved - out_at, to + out_at);
        ASSERT_TRUE(before.valid && after.valid);
        EXPECT_EQ(after.has_target, before.has_target);
        // Skipping a 0x67 prefix lets JECXZ with it be recognised among E0 to E3 (LOOPNE, LOOPE,
        // LOOP, JECXZ), which have no near form and are rewritten as three instructions.
        const u8 opcode = code[at] == 0x67 ? code[at + 1] : code[at];
        if (before.has_target && opcode >= 0xE0 && opcode <= 0xE3) {
          // LOOP to the near jump, a short jump past it, the near jump to the loop's target.
          u32 jump_at = out_at + after.length + 2;
          EXPECT_EQ(after.target, to + jump_at);
          ReferenceInstruction past = reference_decode(out + out_at + after.length, 2, to + out_at + after.length);
          EXPECT_EQ(past.target, to + jump_at + 5);
          ReferenceInstruction jump = reference_decode(out + jump_at, 5, to + jump_at);
          EXPECT_EQ(jump.target, before.target);
          out_at = jump_at + 5;
        } else {
          if (before.has_target) {
            // Any other instruction with a target must reach the same address from its new place.
            EXPECT_EQ(after.target, before.target) << "at +" << at;
          }
          out_at += after.length;
        }
        at += before.length;
      }
      // The walk accounts for every byte written, so nothing extra was emitted.
      EXPECT_EQ(out_at, moved);
    }
  }
}

TEST(InstructionDecoder, MovingNeedsRoom) {
  std::vector<u8> code = hex("74 05");
  u8 out[8];
  // "74 05" becomes a 6-byte near condition, so a limit of 5 leaves no room and gives 0, while 6
  // is just enough.
  EXPECT_EQ(relocate_code(code.data(), 0x00401000, 2, out, 0x10000000, 5), 0u);
  EXPECT_EQ(relocate_code(code.data(), 0x00401000, 2, out, 0x10000000, 6), 6u);
}

}  // namespace
