/*
 * Writes and finds the text section behind a replay's own bytes. rwt_section_append puts lead,
 * payload, check block and footer at the file's end, and the caller supplies the block.
 * rwt_section_locate walks footers back from the end to the section nearest it. rwt_section_load
 * reads that section's bytes into a new buffer, and rwt_section_find also records the size in the
 * shared text store.
 */
#include "replay/rwt_section.h"

#include <cstdlib>
#include <cstring>

#include "replay/text_store.h"

namespace {

bool seek_to(std::FILE* file, u64 offset) {
  if (offset > 0x7FFFFFFF) return false;  // long is 32 bits on the game's platform
  return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

void footer_bytes(const SectionFooter& footer, u8 out[rwt_footer_size]) {
  store_le32(out, footer.size);
  store_le32(out + 4, footer.tag);
  store_le32(out + 8, footer.version);
  store_le32(out + 12, footer.magic);
}

}  // namespace

bool write_all(std::FILE* file, const void* buffer, u32 length) {
  // With nothing to write, the result is the stream's error state, so an earlier failure still
  // shows.
  if (length == 0) return std::ferror(file) == 0;
  return std::fwrite(buffer, 1, length, file) == length && std::ferror(file) == 0;
}

bool rwt_section_append(std::FILE* file, const u8* payload, u32 length, const IntegrityBlock& block) {
  // Keeps length plus the 48 bytes of lead, block and footer within 32 bits. For example, a
  // 100-byte payload gives a footer size of 116.
  if (length > 0xFFFFFFFFu - rwt_section_overhead) return false;
  SectionFooter footer{length + rwt_integrity_size, rwt_footer_tag, rwt_footer_version, rwt_footer_magic};
  u8 lead[rwt_lead_size] = {};
  u8 block_bytes[rwt_integrity_size];
  u8 footer_raw[rwt_footer_size];
  rwt_integrity_bytes(block, block_bytes);
  footer_bytes(footer, footer_raw);

  // The section always goes after everything the file holds, wherever the integrity read left the
  // position.
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  if (!write_all(file, lead, sizeof lead)) return false;
  if (!write_all(file, payload, length)) return false;
  if (!write_all(file, block_bytes, sizeof block_bytes)) return false;
  if (!write_all(file, footer_raw, sizeof footer_raw)) return false;
  // Buffered bytes that cannot reach the disk are a failed write too.
  return std::fflush(file) == 0;
}

RwtFind rwt_section_locate(std::FILE* file, RwtSectionPlace* place) {
  *place = RwtSectionPlace{};
  if (std::fseek(file, 0, SEEK_END) != 0) return RwtFind::read_error;
  long end = std::ftell(file);
  if (end < 0) return RwtFind::read_error;
  place->file_size = static_cast<u64>(end);

  // Each step moves the footer's end back by at least 32 bytes, so the walk ends.
  u64 footer_end = place->file_size;
  while (footer_end >= rwt_footer_size) {
    u8 raw[rwt_footer_size];
    if (!seek_to(file, footer_end - rwt_footer_size)) return RwtFind::read_error;
    if (std::fread(raw, 1, sizeof raw, file) != sizeof raw) return RwtFind::read_error;
    SectionFooter footer{load_le32(raw), load_le32(raw + 4), load_le32(raw + 8), load_le32(raw + 12)};
    // A footer without the magic ends the search: the file has no section of this layout at its
    // end.
    if (footer.magic != rwt_footer_magic) return RwtFind::none;

    u64 before_footer = footer_end - rwt_footer_size;
    // Only versions whose upper 16 bits are zero count as ours; other tagged footers are stepped
    // over like foreign ones.
    if (footer.tag == rwt_footer_tag && (footer.version >> 16) == 0) {
      // Checked before anything is allocated for it.
      if (footer.size > before_footer) return RwtFind::too_large;
      // For example, a 1000-byte file whose footer says 116 has before_footer 984 and data at 868,
      // with the lead at 852.
      place->data_offset = before_footer - footer.size;
      place->footer_end = footer_end;
      place->size = footer.size;
      place->version = footer.version;
      return RwtFind::found;
    }
    // A foreign section laid out like ours (lead, size bytes, footer): its start is the end
    // of the footer before it.
    u64 foreign_length = static_cast<u64>(footer.size) + rwt_lead_size + rwt_footer_size;
    // A foreign size that reaches past the file's start breaks the chain, so nothing is found.
    if (foreign_length > footer_end) return RwtFind::none;
    footer_end -= foreign_length;
  }
  return RwtFind::none;
}

u8* rwt_section_load(std::FILE* file, RwtSectionPlace* place, RwtFind* status) {
  *status = rwt_section_locate(file, place);
  if (*status != RwtFind::found) return nullptr;
  // At least one byte is allocated, so a size-0 section still gets a non-null buffer.
  auto* data = static_cast<u8*>(std::malloc(place->size == 0 ? 1 : place->size));
  if (data == nullptr) {
    *status = RwtFind::no_memory;
    return nullptr;
  }
  // On a failed seek or a short read the buffer is freed here and read_error replaces found.
  if (!seek_to(file, place->data_offset) || std::fread(data, 1, place->size, file) != place->size) {
    std::free(data);
    *status = RwtFind::read_error;
    return nullptr;
  }
  return data;
}

u8* rwt_section_find(std::FILE* file, u32* version) {
  RwtSectionPlace place;
  RwtFind status;
  u8* data = rwt_section_load(file, &place, &status);
  if (data == nullptr) return nullptr;
  // Only the store's total_size changes here. The status is dropped, so every failure gives just
  // null.
  text_store.total_size = place.size;
  if (version != nullptr) *version = place.version;
  return data;
}
