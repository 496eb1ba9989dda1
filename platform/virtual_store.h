#pragma once
// UAC file virtualization. The game has no manifest, so when it runs from a protected folder
// (under Program Files) without elevation, Windows redirects its writes there into the user's
// VirtualStore, and its reads to the VirtualStore copy whenever one exists; a program without
// virtualization (Notepad, a replay viewer) only ever sees the original folder.
#include "platform/types.h"

namespace plat {

// GetTokenInformation(TokenVirtualizationEnabled) of the process token: whether Windows
// virtualizes this process's file writes.
bool process_virtualized();

// Where Windows keeps the virtualized copy of a file: %LOCALAPPDATA%\VirtualStore followed by
// the path without its drive ("C:\Program Files (x86)\StarCraft\Velkor.ini" gives
// "%LOCALAPPDATA%\VirtualStore\Program Files (x86)\StarCraft\Velkor.ini"). False, with out
// empty, when the path lies in no virtualized folder (%ProgramFiles% and its 32-bit and 64-bit
// twins, %ProgramData%, %SystemRoot%) or the result does not fit.
bool virtual_store_path(const char* path, char* out, u32 size);

// The last write time (FILETIME units) of the original file, as a program without
// virtualization sees it: a virtualized process's own reads would give the VirtualStore copy's.
// False when the file is missing or the time cannot be had so.
bool original_file_time(const char* path, u64* time);
// The last write time of a file as this process sees it.
bool file_time(const char* path, u64* time);

}  // namespace plat
