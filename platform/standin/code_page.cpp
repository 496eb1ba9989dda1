// The stand-in's system code page: settable by tests and scenarios, 1252 (western) unless set,
// with the lead bytes that Windows gives for each double-byte code page (GetCPInfo's ranges).
#include <atomic>

#include "platform/code_page.h"
#include "platform/standin/stand_in.h"

namespace {

std::atomic<u32> code_page{plat::CODE_PAGE_WESTERN};

struct LeadRange {
  u32 code_page;
  u8 first;
  u8 last;
};
constexpr LeadRange lead_ranges[] = {
    {932, 0x81, 0x9F},  {932, 0xE0, 0xFC},  // Shift JIS: the bytes between are one-byte katakana
    {936, 0x81, 0xFE},  {949, 0x81, 0xFE}, {950, 0x81, 0xFE},
};
constexpr u32 cp_acp = 0;  // CP_ACP: the system's own code page

}  // namespace

namespace plat {

u32 system_code_page() { return code_page.load(); }

bool dbcs_lead_byte(u32 page, u8 byte) {
  if (page == cp_acp) page = system_code_page();
  for (const LeadRange& range : lead_ranges)
    if (range.code_page == page && byte >= range.first && byte <= range.last) return true;
  return false;
}

}  // namespace plat

namespace stand_in {

void set_system_code_page(u32 page) { code_page.store(page); }

}  // namespace stand_in
