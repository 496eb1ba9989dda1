/*
 * Hands a file path or a web address to the system shell and turns the shell's numeric answer into
 * one of three outcomes. The bwchart and website commands print one chat message for each outcome.
 * The bwchart command first checks that a replay is being watched, and a missing replay path
 * counts as a failure.
 */
#include "replay/external_open.h"

#include "core/file_place.h"
#include "core/game_access.h"
#include "core/print.h"
#include "core/product.h"
#include "platform/shell.h"
#include "state/match_state.h"

namespace {
constexpr std::uintptr_t no_association = 31, incomplete_association = 27, last_error_value = 32;
}  // namespace

// Every shell open hands over the file where it really lies: the program the shell starts runs
// without the game's virtualization.
ShellOpen open_with_shell(const char* target) {
  char place[260];
  // The shell gets whatever file_place_for_others returns for target, with place as its 260-byte
  // buffer.
  std::uintptr_t result = plat::shell_open(file_place_for_others(target, place, sizeof place));
  if (result == no_association || result == incomplete_association) return ShellOpen::unassociated;
  // The two association values are tested first because both lie below 32 and would otherwise
  // count as failures.
  return result > last_error_value ? ShellOpen::opened : ShellOpen::failed;
}

bool replay_on_screen_or_say() {
  if (in_game() && match.is_replay != 0) return true;
  // Outside a game nothing is printed; in a live game the error goes to the chat.
  if (in_game()) chat_print(PRINT_ERROR, "Error: you must be in a replay to open it");
  return false;
}

void bwchart_open() {
  if (!replay_on_screen_or_say()) return;
  const char* replay = current_replay_path();
  // A null replay path goes straight to the failure message without calling the shell.
  switch (replay != nullptr ? open_with_shell(replay) : ShellOpen::failed) {
    case ShellOpen::unassociated:
      chat_print(PRINT_ERROR,
                 "Error: the .rep files are not correctly associated. Make sure you can open replays in the explorer.");
      break;
    case ShellOpen::opened:
      chat_print(PRINT_INFO, "BWChart or the program associated with .rep files should now open");
      break;
    case ShellOpen::failed:
      chat_print(PRINT_ERROR, "Error: unable to open bwchart with the replay");
      break;
  }
}

void website_open() {
  if (open_with_shell(website_address) == ShellOpen::opened)
    chat_print(PRINT_INFO, "Your internet browser should now open to %s", website_address);
  else
    chat_print(PRINT_ERROR, "Error: unable to open your default webbrowser, please connect manualy to %s", website_address);
}
