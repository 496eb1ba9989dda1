#pragma once
// Writing the text section into a replay the game has saved.
#include <cstdio>

#include "platform/types.h"
#include "replay/rwt_integrity.h"

// The check block over the first 512 bytes read from the file's current position (its start)
// and the payload; a header that cannot be read whole is reported and counts as zeros where
// missing.
void rwt_integrity(std::FILE* file, const u8* payload, u32 length, IntegrityBlock* out);

// Computes the check block (the file must be at offset 0) and appends the section. 0 on
// success, 1 on any failure.
u32 rwt_section_write(std::FILE* file, const u8* payload, u32 length);

// Appends the store's entries as a section to the replay saved under name (with ".rep", no
// folder) in the game's replay folder. Errors are printed.
void rwt_embed(const char* name);
