// Replay section find and load: a replay file, whole, as the plugin opens it for viewing
// (rwt_load: the footer walk back from the end, the section read, the entry walk and the
// check block's verdict), and as velkor-rwt finds a section (rwt_section_locate). The store
// must hold only entries inside the data read, each ending in its NUL, one after the other.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "replay/export_format.h"
#include "replay/rwt_load.h"
#include "replay/rwt_section.h"
#include "replay/text_store.h"
#include "state/settings.h"

namespace {

// Where the section lies, and its bytes as the finder reads them (from the bytes in memory: the
// finder only sees a FILE, and this spares a file per run).
void check_finder(const u8* data, std::size_t size) {
  if (size == 0) return;  // fmemopen takes no empty buffer; the file below covers it
  std::FILE* file = fmemopen(const_cast<u8*>(data), size, "rb");
  FUZZ_CHECK(file != nullptr);
  RwtSectionPlace place;
  RwtFind find = rwt_section_locate(file, &place);
  FUZZ_CHECK(place.file_size == size);
  if (find == RwtFind::found) {
    FUZZ_CHECK(place.footer_end <= place.file_size && place.footer_end >= rwt_footer_size);
    FUZZ_CHECK(place.data_offset + place.size + rwt_footer_size == place.footer_end);
  }
  u32 version = 0;
  u8* section = rwt_section_find(file, &version);
  FUZZ_CHECK((section != nullptr) == (find == RwtFind::found));
  if (section != nullptr) {
    FUZZ_CHECK(version == place.version && text_store.total_size == place.size);
    FUZZ_CHECK(std::memcmp(section, data + place.data_offset, place.size) == 0);
    std::free(section);
  }
  std::fclose(file);
}

void check_store() {
  const TextStore& s = text_store;
  FUZZ_CHECK(s.count <= s.capacity);
  FUZZ_CHECK(s.count == 0 || s.loaded_block != nullptr);
  const u8* next = s.loaded_block;
  const u8* end = s.loaded_block + s.loaded_size;
  for (u32 i = 0; i < s.count; ++i) {
    const u8* at = s.entries[i]->frame_le;
    // Entries follow one another from the start of the data, each with a frame, text and NUL.
    FUZZ_CHECK(at == next);
    FUZZ_CHECK(end - at >= 5);
    const char* text = text_entry_text(s.entries[i]);
    FUZZ_CHECK(std::memchr(text, 0, static_cast<std::size_t>(end - at - 4)) != nullptr);
    FUZZ_CHECK(text_entry_frame(s.entries[i]) != 0xFFFFFFFF);
    next = at + text_entry_size(s.entries[i]);
    // What velkor-rwt export writes of it.
    char line[export_line_size];
    FUZZ_CHECK(text_export_line(line, text_entry_frame(s.entries[i]), text) < export_line_size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_game_start();
  rwtplay = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  static const std::string path = fuzz_scratch_file("watched.rep");
  check_finder(data, size);
  fuzz_write_file(path, data, size);
  rwt_load(path.c_str());
  check_store();
  fuzz_game_settle();
  return 0;
}
