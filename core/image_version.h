#pragma once
// The game's file version, read from the version resource of its image as the system mapped it:
// no file is opened and no library loaded, so it may be read inside a library's entry point
// (the loader lock held) and, through another process's memory, by the launcher before the
// game runs.
#include "platform/platform.h"

struct FileVersion {
  u32 ms = 0;  // the fixed file-version record's two words (1.14 is 0x0001000E)
  u32 ls = 0;  // (.0.1 is 0x00000001)
};

// Copies size bytes at the image's address into out; false when they cannot be read.
using ImageRead = bool (*)(void* context, u32 address, void* out, u32 size);

// The fixed file version of the image mapped at image_base: its resource directory, the first
// version resource in it and that resource's fixed record. False when the image has none or a
// part of the way cannot be read or makes no sense (a damaged or hostile image reads nothing
// outside what read() allows).
bool image_file_version(ImageRead read, void* context, u32 image_base, FileVersion* out);

// The game's version in the game's process (the launcher holds its handle) and in this one.
bool game_version_in_process(plat::ProcessHandle game, FileVersion* out);
bool game_version_here(FileVersion* out);

// 1.14.0.1, the only version whose code the plugin knows.
bool game_version_accepted(const FileVersion& version);
