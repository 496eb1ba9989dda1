#pragma once
// Text the plugin draws over the game's screen (hooks on the game's text drawing and on its
// screen refresh): the APM figure and, during the first frames of a game, a start banner.
#include "platform/types.h"

// The APM text, rewritten every frame tick by the APM counter; drawn while "apmlive" is on.
inline constexpr u32 overlay_text_size = 128;
extern char overlay_text[overlay_text_size];

inline constexpr u32 banner_frames = 115;  // the banner shows while the frame is below this
extern char banner_line_1[64];
extern char banner_line_2[64];
extern char banner_line_3[16];

void overlay_text_draw();
void overlay_refresh();
