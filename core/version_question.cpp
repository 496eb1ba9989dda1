/*
 * Decides whether play goes on with a game whose file version is not accepted. A version that can
 * be read is shown first, in hexadecimal; then a Retry/Cancel question decides, and Cancel ends
 * the game's process.
 */
#include "core/version_question.h"

#include "core/image_version.h"
#include "core/product.h"
#include "core/text.h"

namespace {

bool ask_to_continue_with_other_version() {
  char text[512];
  format_text(text, sizeof text,
              "This version only support 1.14 but an other patch has been detected. If blizzard just patched, "
              "you have to play without Velkor until it's updated, see %s for news. Press retry if you want to "
              "try to continue but it will most likely crash.",
              website_address);
  // Cancel is the default button, so pressing Enter without thought ends the game rather than
  // risking the crash.
  int answer = plat::message_box(nullptr, text, "Wrong starcraft version detected",
                                 plat::BOX_RETRYCANCEL | plat::BOX_ICONERROR | plat::BOX_DEFBUTTON2);
  return answer != plat::ANSWER_CANCEL;
}

}  // namespace

bool game_version_confirmed(plat::ProcessHandle game) {
  FileVersion version;
  bool known = game_version_in_process(game, &version);
  if (known && game_version_accepted(version)) return true;
  // A version that cannot be read skips the report and goes straight to the question.
  if (known) {
    char text[64];
    format_text(text, sizeof text, "Version detected: major %x, minor %x", version.ms, version.ls);
    plat::message_box(nullptr, text, "Version", plat::BOX_OK);
  }
  if (ask_to_continue_with_other_version()) return true;
  plat::process_terminate(game, 1);
  return false;
}
