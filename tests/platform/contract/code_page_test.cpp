// The system's code page and the lead bytes of the double-byte code pages, byte by byte: the
// stand-in's table against Windows' own.
#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace {

struct Range {
  u32 first;
  u32 last;
};
struct CodePage {
  u32 page;
  Range leads[2];  // {0, 0}: none
};
// Windows' lead byte ranges (GetCPInfo) of the code pages that Korean, Chinese and Japanese
// systems run; 1252 has none.
const CodePage code_pages[] = {
    {932, {{0x81, 0x9F}, {0xE0, 0xFC}}},
    {936, {{0x81, 0xFE}, {0, 0}}},
    {949, {{0x81, 0xFE}, {0, 0}}},
    {950, {{0x81, 0xFE}, {0, 0}}},
    {1252, {{0, 0}, {0, 0}}},
};

bool in(const Range& range, u32 byte) { return range.last != 0 && byte >= range.first && byte <= range.last; }

TEST(CodePages, LeadBytesAreWindowsOwnForEveryByte) {
  for (const CodePage& c : code_pages) {
    for (u32 byte = 0; byte < 256; ++byte) {
      bool lead = in(c.leads[0], byte) || in(c.leads[1], byte);
      EXPECT_EQ(plat::dbcs_lead_byte(c.page, static_cast<u8>(byte)), lead) << c.page << " byte " << byte;
    }
  }
}

TEST(CodePages, TheSystemCodePageIsOneWithOrWithoutLeadBytes) {
  u32 page = plat::system_code_page();
  EXPECT_NE(page, 0u);
  EXPECT_FALSE(plat::dbcs_lead_byte(page, 'A'));
  EXPECT_FALSE(plat::dbcs_lead_byte(page, '.')) << "no code page joins a dot to what came before";
  // Code page 0 (CP_ACP) is the system's.
  for (u32 byte = 0x80; byte < 256; ++byte)
    EXPECT_EQ(plat::dbcs_lead_byte(0, static_cast<u8>(byte)), plat::dbcs_lead_byte(page, static_cast<u8>(byte))) << byte;
}

}  // namespace
