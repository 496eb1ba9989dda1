#include "game/observer.h"

#include "core/game_map.h"
#include "core/patch_engine.h"

void observer_sites_write(bool observer) {
  for (const game::ObserverSite& site : game::observer_sites)
    patch_bytes(site.address, observer ? site.observer_bytes : site.game_bytes, site.length);
}

// Both come with observer mode and the APM counter.
void apm_text_update() {}
void observer_switch() {}
