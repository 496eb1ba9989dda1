#pragma once
// Text the plugin draws over the game's screen, and the refresh of those areas.

void overlay_text_draw();
void overlay_refresh();
