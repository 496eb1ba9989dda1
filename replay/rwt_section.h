#pragma once
// The section a replay carries behind the game's own bytes:
//   16 zero bytes | payload (N) | check block (16) | footer: size N+16, " TWR", 7, magic
// all integers 32-bit little-endian; N + 48 bytes in all, the footer always last.
#include <cstdio>

#include "platform/types.h"
#include "replay/rwt_integrity.h"

inline constexpr u32 rwt_footer_magic = 0x28071982;
inline constexpr u32 rwt_footer_tag = 0x52575420;  // the bytes " TWR"
inline constexpr u32 rwt_footer_version = 7;
inline constexpr u32 rwt_lead_size = 16;
inline constexpr u32 rwt_footer_size = 16;
inline constexpr u32 rwt_section_overhead = rwt_lead_size + rwt_integrity_size + rwt_footer_size;

struct SectionFooter {
  u32 size;  // payload plus check block
  u32 tag;
  u32 version;
  u32 magic;
};

// One write; true only when all length bytes were written.
bool write_all(std::FILE* file, const void* buffer, u32 length);

// Appends lead, payload, block and footer at the end of the file and flushes. False on the
// first seek, write or flush that fails (what was written stays).
bool rwt_section_append(std::FILE* file, const u8* payload, u32 length, const IntegrityBlock& block);

enum class RwtFind : u8 {
  found,
  none,        // the file does not end in a Replay With Text section
  too_large,   // the footer claims more bytes than the file holds before it
  read_error,  // a seek or read failed or came short
  no_memory,
};

// Where the last Replay With Text section of a file lies.
struct RwtSectionPlace {
  u64 file_size;
  u64 data_offset;  // payload start; the 16-byte lead lies just before it
  u64 footer_end;   // end of its footer: the file's end unless foreign sections follow
  u32 size;         // the footer's size: payload plus check block
  u32 version;
};

// Reads footers backwards from the end of the file, stepping over foreign sections that carry
// the same magic, until a Replay With Text footer, the start of the file or a footer that
// cannot be one. Checks that the size fits the file.
RwtFind rwt_section_locate(std::FILE* file, RwtSectionPlace* place);

// rwt_section_locate, then reads the size bytes of payload and check block into a new buffer
// (at least one byte long, freed by the caller with std::free). Null unless found.
u8* rwt_section_load(std::FILE* file, RwtSectionPlace* place, RwtFind* status);

// The section's data for the plugin: the buffer of rwt_section_load; also sets the store's
// total_size to the footer's size and version to the footer's version.
u8* rwt_section_find(std::FILE* file, u32* version);
