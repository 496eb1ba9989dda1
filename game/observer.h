#pragma once
// Observer mode and the APM counter.

// Writes the observer bytes (true) or the game's own bytes (false) into every observer site.
void observer_sites_write(bool observer);
// Frame steps: the APM text for the overlay, and the observer switch of live games.
void apm_text_update();
void observer_switch();
