#pragma once
// Handing out the stored entries while a replay runs, and stepping through them from the chat
// box.
#include "platform/types.h"

// The text of the next entry once frame has reached it, or null; at most one per call. The
// text stays valid until the next reset of the store.
const char* text_store_next_due(u32 frame);
// The first-person record ("~" or "^") at the play position once frame has reached it, or null
// when the entry there is a text line or not due yet; entries without text are passed over on
// the way. The frame handler takes every record as it falls due, so that records (one a frame
// with fprecord) never hold back the text lines behind them.
const char* text_store_next_due_record(u32 frame);

// Up (forward 0) or Down (forward 1) in the chat box; first is set on the first key of a
// browse. The text of an entry, or null at either end.
const char* text_store_browse(u32 forward, u32 first);

// Ends a browse: the next one starts at the play position.
void text_store_sync_browse();
