// The stand-in's system code page: what a test or scenario sets is what the plugin reads, and a
// reset brings back the western one.
#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/standin/stand_in.h"

namespace {

TEST(StandInCodePage, TheSystemCodePageIsSetAndResetToWestern) {
  stand_in::reset();
  EXPECT_EQ(plat::system_code_page(), 1252u);
  EXPECT_FALSE(plat::dbcs_lead_byte(0, 0xB0));

  struct Case {
    u32 page;
    u8 byte;
    bool lead;
  } cases[] = {
      {949, 0xB0, true}, {949, 0x80, false}, {932, 0xA0, false}, {932, 0x9F, true}, {936, 0xFE, true}, {950, 0xFF, false},
  };
  for (const Case& c : cases) {
    stand_in::set_system_code_page(c.page);
    EXPECT_EQ(plat::system_code_page(), c.page);
    EXPECT_EQ(plat::dbcs_lead_byte(0, c.byte), c.lead) << c.page << " " << int{c.byte} << ": CP_ACP is the set page";
  }
  stand_in::reset();
  EXPECT_EQ(plat::system_code_page(), 1252u);
}

}  // namespace
