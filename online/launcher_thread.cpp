// The launcher thread: pass after pass it follows the game onto Battle.net, finds the realm and
// runs the realm's services: RS on RusSrv, PGT on Bnet-X, the WGTour ladder login wherever the
// launcher is enabled.
#include "online/launcher_thread.h"

#include "core/game_access.h"
#include "core/game_window.h"
#include "core/print.h"
#include "online/ladder_switch.h"
#include "online/pgt_client.h"
#include "online/realm.h"
#include "online/registration_notice.h"
#include "online/rs_client.h"
#include "online/servers.h"
#include "online/wgt_session.h"

std::atomic<u8> thread_started{0};

namespace {

constexpr std::size_t account_name_size = 64;
constexpr u32 start_delay_ms = 500;
constexpr u32 off_bnet_ms = 1500;
constexpr u32 no_account_ms = 1000;
constexpr u32 rs_pass_ms = 500;
constexpr u32 pgt_poll_ms = 50;
constexpr u32 idle_ms = 100;
constexpr u32 disabled_ms = 1000;
constexpr u32 failed_login_ms = 1000;
constexpr u32 quiet_ms = 1500;
constexpr u32 out_of_game_ms = 2000;
constexpr u32 in_game_ms = 1000;

bool game_closing() { return game_window_found() && game_window_exists() == nullptr; }

void log_out_of_ladder() {
  realm_forget();
  wgt_logout();
}

// One pass on Battle.net; returns the delay before the next.
u32 bnet_pass() {
  registration_notice_flush();  // a new account that could not be shown when it came
  // A copy: battle.snp, and the name in it, go when the player leaves Battle.net, and the RS
  // step uses the name after its connect.
  char account[account_name_size];
  if (!bnet_account_name_copy(account, sizeof account) || account[0] == '\0') return no_account_ms;

  if (realm_address() == 0) {
    u32 realm = realm_detect();
    realm_set(realm);
    wgt_session.quiet = 0;
    realm_announce(realm);  // a realm still unknown (0) is looked for again in the next pass
  }
  if (u32 realm = realm_address(); realm != 0 && realm == servers.rusrv) {
    rs_step(account);
    return rs_pass_ms;
  }
  if (wgt_session.quiet != 0) {
    while (pgt_connected == 0 && !in_game() && !bnet_chat_screen_shown()) plat::sleep_ms(pgt_poll_ms);
    pgt_step();
  }
  if (!in_game() && wgt_session.logged_in == 0 && pgt_connected == 0 && !bnet_chat_screen_shown()) return idle_ms;
  if (launcher_enabled == 0) {
    if (wgt_session.logged_in != 0) log_out_of_ladder();
    return disabled_ms;
  }
  if (wgt_session.logged_in == 0) {
    wgt_login_sequence();
    // A failed login waits a moment: during a game the launcher stays enabled and would try
    // again at once, pass after pass.
    if (wgt_session.logged_in == 0) return failed_login_ms;
  }
  if (wgt_session.quiet != 0) return quiet_ms;
  return in_game() ? in_game_ms : out_of_game_ms;
}

}  // namespace

unsigned PLAT_CALLBACK launcher_thread_main(void*) {
  plat::sleep_ms(start_delay_ms);
  chat_print(PRINT_LOG, "Launcher thread starting.");
  if (!battle_snp_loaded()) {
    chat_print(PRINT_LOG, "Scanning for open Battle.Net connections...");
    realm_prescan();
  }
  thread_started = 1;

  u32 delay = 0;
  for (;;) {
    if (game_closing()) {
      chat_print(PRINT_LOG, "WGT Main thread ending.");
      return 0;
    }
    if (!battle_snp_loaded()) {
      realm_leave();
      pgt_battle_net_left();
      wgt_session.login_held = 0;
      if (wgt_session.logged_in != 0) log_out_of_ladder();
      plat::sleep_ms(off_bnet_ms);
      continue;
    }
    if (delay != 0) {
      plat::sleep_ms(delay);
      delay = 0;
    }
    delay = bnet_pass();
  }
}
