#include "tests/online/online_fixture.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "core/plugin_state.h"
#include "core/print.h"
#include "online/ladder_switch.h"
#include "online/launcher_thread.h"
#include "online/realm.h"
#include "online/servers.h"
#include "online/wgt_session.h"
#include "platform/standin/stand_in.h"
#include "tests/support/fake_game.h"
#include "ui/config_window.h"

namespace {

constexpr u32 account_offset = 0x3C538;
constexpr u32 module_size = 0x3D000;

// One image of battle.snp for the process: the plugin keeps the module's address once found.
u8* battle_snp() {
  // Mapped once and never unmapped, so the address the tests register stays the same for the whole
  // process; mmap gives a page-aligned, zero-filled block of its own, so account_unreadable
  // changes access on this image only.
  static u8* image = [] {
    void* block = ::mmap(nullptr, module_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) std::abort();
    return static_cast<u8*>(block);
  }();
  return image;
}

std::vector<std::string> split_lines(const std::string& text) {
  // Only text ended by a newline counts: "a\nb" gives just "a".
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

}  // namespace

void OnlineTest::SetUp() {
  game_space_reset();
  stand_in::reset();
  stand_in::set_executable_path(dir.file("StarCraft.exe").c_str());
  snprintf(log_path, sizeof log_path, "%s", dir.file("velkor-debug.txt").c_str());
  log_enabled = 1;
  log_banner_written = false;
  patches_installed = 1;
  // The locks and queues are created once per process; later tests reuse them.
  static bool locks_created = false;
  if (!locks_created) {
    wgt_connection_lock_init();
    chat_queue_init();
    config_log_init();
    locks_created = true;
  }

  show_chat_screen(true);
  log_pane = stand_in::create_window("Edit", nullptr);
  config_log_attach(log_pane);

  // Undoes an earlier account_unreadable, since every test shares the one image.
  stand_in::set_no_access(battle_snp(), module_size, false);
  stand_in::add_module("battle.snp", battle_snp());
  set_account("Alice");

  servers = servers_default();
  launcher_enabled = 1;
  wgtour_login_switch = 0;
  realm_leave();
  prescan_count = 0;
  wgt_session.quiet = 0;
  wgt_session.logged_in = 0;
  wgt_session.wgtour_session = 0;
  wgt_session.session_key = 0;
  wgt_session.sequence = 0;
  wgt_session.last_error = 0;
  wgt_session.login_held = 0;
}

void OnlineTest::TearDown() {
  // exchange leaves invalid_socket behind, so the socket is closed here only once.
  plat::Socket s = wgt_session.socket.exchange(plat::invalid_socket);
  if (s != plat::invalid_socket) plat::socket_close(s);
  config_log_attach(nullptr);
  patches_installed = 0;
  log_enabled = 0;
}

void OnlineTest::show_chat_screen(bool shown) {
  if (!shown) {
    stand_in::destroy_window(chat_dialog);
    chat_dialog = nullptr;
    return;
  }
  chat_dialog = stand_in::create_window("SDlgDialog", nullptr);
  // Child 10 of the 17 is the list box whose strings bnet_lines reads.
  for (int child = 1; child <= 17; ++child) {
    plat::WindowHandle window = stand_in::create_window(child == 10 ? "ListBox" : "Static", chat_dialog);
    if (child == 10) chat_list = window;
  }
}

void OnlineTest::set_account(const std::string& name) {
  // The name must be shorter than 256 bytes to keep a terminating zero from the memset.
  std::memset(battle_snp() + account_offset, 0, 0x100);
  std::memcpy(battle_snp() + account_offset, name.data(), name.size());
}

void OnlineTest::account_unreadable() { stand_in::set_no_access(battle_snp(), module_size, true); }

std::vector<std::string> OnlineTest::bnet_lines() const { return stand_in::listbox_strings(chat_list); }

std::vector<std::string> OnlineTest::log_lines() const {
  std::vector<std::string> texts;
  for (const std::string& line : split_lines(log_text())) {
    // Keeps the text after the first "-> " of each line and drops lines without it.
    std::size_t arrow = line.find("-> ");
    if (arrow != std::string::npos) texts.push_back(line.substr(arrow + 3));
  }
  return texts;
}

std::string OnlineTest::log_text() const { return dir.read("velkor-debug.txt"); }

std::string OnlineTest::log_pane_text() const {
  char text[65536];
  plat::window_get_text(log_pane, text, sizeof text);
  return text;
}

std::vector<std::string> OnlineTest::box_texts() const {
  std::vector<std::string> texts;
  for (const auto& box : stand_in::boxes()) texts.push_back(box.caption + ": " + box.text);
  return texts;
}

bool OnlineTest::saw_violation(PeerProcess& peer) {
  for (const std::string& line : peer.lines())
    if (line.rfind("violation", 0) == 0) return true;
  return false;
}

void OnlineTest::use_ladder(const PeerProcess& peer) { servers.ladder = peer.address(); }

