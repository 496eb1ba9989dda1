// velkor-rwt's lines file for embed ("FRAME<TAB>TEXT" a line): parsed into the store, then, when
// valid, embedded into a replay and read back as the plugin reads it. What was embedded must
// come back entry for entry with the good verdict.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "replay/rwt_integrity.h"
#include "replay/rwt_read.h"
#include "replay/rwt_section.h"
#include "replay/text_store.h"
#include "tools/velkor-rwt/lines_file.h"

namespace {

std::vector<u8> store_payload() {
  std::vector<u8> payload(text_store_payload_size());
  payload.resize(text_store_serialize(payload.data(), static_cast<u32>(payload.size())));
  return payload;
}

// The replay of embed: a game's bytes (here 600 of them), then the section with its block.
void embed_and_read_back(const std::vector<u8>& payload) {
  static const std::string path = fuzz_scratch_file("embedded.rep");
  std::vector<u8> game_bytes(600);
  for (std::size_t i = 0; i < game_bytes.size(); ++i) game_bytes[i] = static_cast<u8>(i * 37 + 11);
  fuzz_write_file(path, game_bytes.data(), game_bytes.size());

  std::FILE* file = std::fopen(path.c_str(), "r+b");
  FUZZ_CHECK(file != nullptr);
  u8 header[rwt_header_size];
  FUZZ_CHECK(rwt_header_read(file, header) == rwt_header_size);
  IntegrityBlock block = rwt_integrity_compute(header, payload.data(), static_cast<u32>(payload.size()));
  FUZZ_CHECK(rwt_section_append(file, payload.data(), static_cast<u32>(payload.size()), block));

  RwtReadReport report;
  rwt_read(file, &report);
  std::fclose(file);
  FUZZ_CHECK(report.find == RwtFind::found);
  FUZZ_CHECK(report.verdict == RwtVerdict::good);
  FUZZ_CHECK(report.stop == payload.size());
  FUZZ_CHECK(store_payload() == payload);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string error = rwt_lines_parse("lines", in);
  if (!error.empty()) {
    FUZZ_CHECK(error.rfind("lines:", 0) == 0);
    return 0;
  }
  u32 last = 0;
  for (u32 i = 0; i < text_store.count; ++i) {
    u32 frame = text_entry_frame(text_store.entries[i]);
    FUZZ_CHECK(frame >= last && frame != 0 && frame != rwt_end_marker);
    FUZZ_CHECK(text_entry_text(text_store.entries[i])[0] != '\0');
    last = frame;
  }
  // An empty file embeds an empty section: read back, it holds no text data.
  if (text_store.count > 0) embed_and_read_back(store_payload());
  return 0;
}
