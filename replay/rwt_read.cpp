#include "replay/rwt_read.h"

#include <cstdlib>

#include "replay/text_store.h"

namespace {

// The writer saw the file as it was before the section (lead included) was appended, so only
// those bytes are the header; on a replay shorter than 512 bytes the rest counts as zero on
// both sides.
RwtVerdict judge(std::FILE* file, const RwtSectionPlace& place, const u8* data, u32 stop, RwtReadReport* report) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return RwtVerdict::bad;
  u64 before_section = place.data_offset >= rwt_lead_size ? place.data_offset - rwt_lead_size : 0;
  u8 header[rwt_header_size];
  report->header_bytes = rwt_header_read(file, header, before_section);
  report->header_checked = true;
  IntegrityBlock block = rwt_integrity_compute(header, data, stop);
  bool same = block.w[1] == load_le32(data + stop + 4) && block.w[2] == load_le32(data + stop + 8);
  return same ? RwtVerdict::good : RwtVerdict::bad;
}

}  // namespace

void rwt_read(std::FILE* file, RwtReadReport* report) {
  *report = RwtReadReport{};
  report->verdict = RwtVerdict::absent;
  text_store_reset();

  RwtSectionPlace place;
  u8* data = rwt_section_load(file, &place, &report->find);
  if (data == nullptr) return;
  u32 size = place.size;
  report->data_size = size;
  report->version = place.version;
  report->text_end_ok = size > 0 && data[size - 1] == 0;
  // With a valid end the store takes the data over: the entries stay where they were read.
  u32 stop = report->text_end_ok ? text_store_load(data, size) : 0;
  text_store.total_size = size;
  report->stop = stop;

  // A section of this system leaves exactly the 16 bytes of the check block after the walk.
  u32 rest = size - stop;
  if (rest >= 12 && rest <= 16 && data[stop] == 0xFF) {
    text_store.total_size = stop;
    report->verdict = judge(file, place, data, stop, report);
  }
  if (!report->text_end_ok) std::free(data);
}

const char* rwt_verdict_text(RwtVerdict verdict) {
  switch (verdict) {
    case RwtVerdict::good:
      return "\x07" "Integrity OK";
    case RwtVerdict::bad:
      return "\x06" "INTEGRITY ERROR ! dont trust this replay";
    case RwtVerdict::absent:
      break;
  }
  return "(No integrity data)";
}
