#pragma once
// Opening a replay for viewing: its text section into the store, and the verdict printed.
#include "replay/rwt_read.h"

// Fills the text store from the replay at path and prints what was found. No result.
void rwt_load(const char* path);
