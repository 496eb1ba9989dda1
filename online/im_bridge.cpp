#include "online/im_bridge.h"

// The listener's socket comes with the IM bridge; until then the thread ends at once, as it
// does when its socket fails.
unsigned PLAT_CALLBACK im_listener_thread(void*) { return 0; }

void whisper_capture(const char*) {}
void whisper_reply_latch() {}
void whisper_reply_hint() {}
