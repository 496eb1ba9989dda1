#pragma once
// The chat of the replay being watched as a plain-text file beside it ("x.rep" gives
// "x.rep.txt"), opened with the program for ".txt" files.
#include "platform/types.h"

// Writes one line per text entry of the store (first-person records left out) into a new file
// at path, which must not exist yet: 0 when the file was written completely, 1 otherwise.
u32 rwt_export_text(const char* path);

// The rwtexport command.
void rwt_export_run();
