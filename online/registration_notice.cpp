#include "online/registration_notice.h"

#include <cstring>

#include "core/game_access.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "core/text.h"

namespace {

constexpr std::size_t bnet_line_size = 250;

struct KeptAccount {
  bool kept;
  char user[33];
  char password[33];
};
KeptAccount kept{};

// The chat area of a game, or the chat screen's list: a line printed now reaches the player.
// Off Battle.net the chat screen's test answers yes, but there is no list to add to.
bool can_show() { return in_game() || (battle_snp_loaded() && bnet_chat_screen_shown()); }

void show(const char* user, const char* password) {
  char line[512];
  format_text(line, sizeof line, "[WGT] You have been registered to WGTour, username '%s', password '%s'.", user,
              password);
  chat_show(PRINT_ERROR, line);
  char bnet_line[bnet_line_size];
  bnet_print("Account registered in WGTour");
  format_text(bnet_line, sizeof bnet_line, "Username: '%s' | Password '%s'", user, password);
  bnet_print(bnet_line);
  bnet_print("The username is also in velkor-debug.txt,");
  bnet_print("the password is not: note it now.");
  std::memset(line, 0, sizeof line);
  std::memset(bnet_line, 0, sizeof bnet_line);
  if (log_enabled != 0) {
    format_text(line, sizeof line,
                "[WGT] You have been registered to WGTour, username '%s'; the password was shown once on screen.",
                user);
    debug_log_write(line);
  }
}

}  // namespace

void registration_notice(const char* user, const char* password) {
  if (can_show()) {
    show(user, password);
    return;
  }
  kept.kept = true;
  copy_text(kept.user, sizeof kept.user, user);
  copy_text(kept.password, sizeof kept.password, password);
}

void registration_notice_flush() {
  if (!kept.kept || !can_show()) return;
  show(kept.user, kept.password);
  std::memset(&kept, 0, sizeof kept);
}
