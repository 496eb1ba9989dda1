#pragma once
// The bridge to the Miranda instant-messaging plugin and the whisper reply.
#include "platform/platform.h"

unsigned PLAT_CALLBACK im_listener_thread(void* unused);
void whisper_capture(const char* line);
void whisper_reply_latch();
void whisper_reply_hint();
