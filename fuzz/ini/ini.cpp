// The INI reader: a Velkor.ini as a player or admin may have edited it, read as the plugin reads
// it at start-up (a setting of section Velkor as the command table loads it, the servers of
// section Servers) over the stand-in's private-profile reader; a setting written into it must
// read back, and values cut to small buffers must stay terminated prefixes of the whole.
// Each read opens and parses the whole file, so one run does one kind of reading: the input's
// first byte chooses it (see the cases below), the rest is the file.
#include <cstring>
#include <iterator>
#include <string>

#include "commands/command_table.h"
#include "commands/config_store.h"
#include "core/plugin_state.h"
#include "core/text.h"
#include "fuzz/fuzz_support.h"
#include "online/servers.h"
#include "platform/net.h"
#include "platform/platform.h"

namespace {

bool host_name_sound(const char* name, std::size_t size) {
  std::size_t length = strnlen(name, size);
  if (length == 0 || length == size) return false;
  for (std::size_t i = 0; i < length; ++i) {
    char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
      return false;
  }
  return true;
}

void check_servers() {
  FUZZ_CHECK(host_name_sound(servers.ladder_web.name, sizeof servers.ladder_web.name) && servers.ladder_web.port != 0);
  FUZZ_CHECK(host_name_sound(servers.rs_web.name, sizeof servers.rs_web.name) && servers.rs_web.port != 0);
  FUZZ_CHECK(host_name_sound(servers.pgt, sizeof servers.pgt));
  FUZZ_CHECK(strnlen(servers.pgt_access_word, sizeof servers.pgt_access_word) < sizeof servers.pgt_access_word);
  for (u32 block : {servers.useast, servers.uswest, servers.europe, servers.asia}) FUZZ_CHECK((block & 0xFF) == 0);
}

// A value read into buffers of 1, 2, 7 and 256 bytes: terminated within each, each a prefix of
// the next, and the count the length copied.
void check_cut_reads(const char* section, const char* key) {
  char whole[256];
  u32 whole_length = plat::profile_read(section, key, "default ", whole, sizeof whole, config_path);
  FUZZ_CHECK(whole_length == std::strlen(whole));
  for (u32 size : {1u, 2u, 7u}) {
    char cut[8];
    std::memset(cut, 'x', sizeof cut);
    u32 length = plat::profile_read(section, key, "default ", cut, size, config_path);
    FUZZ_CHECK(length < size && cut[length] == '\0' && cut[size] == 'x');
    FUZZ_CHECK(std::strncmp(cut, whole, length) == 0);
  }
}

// What the settings handler does when a player types "/apmlive on": the key is written, the
// rest of the file kept; the key then reads back, and so does a key of the other section.
void check_write(u32 value) {
  char before[256], after[256], text[256];
  plat::profile_read("Servers", "ladder_web", "", before, sizeof before, config_path);
  config_save_value(value, CMD_APMLIVE);
  plat::profile_read("Velkor", "apmlive", "", text, sizeof text, config_path);
  FUZZ_CHECK(std::strcmp(text, value != 0 ? "1" : "0") == 0);
  plat::profile_read("Servers", "ladder_web", "", after, sizeof after, config_path);
  FUZZ_CHECK(std::strcmp(before, after) == 0);
}

// One setting row as command_table_init loads it (rows that store nothing still read).
void check_setting(u32 index) {
  const CommandEntry& row = command_table[index];
  u32 value = 7;
  config_load_value(&value, index);
  if (row.arg_type == ARG_BOOL) FUZZ_CHECK(value == 7 || value <= 1);
}

// The servers as start-up loads them.
void check_servers_load() {
  servers_load(config_path);
  check_servers();
}

// One key of section Servers, read and parsed as servers_load does for its kind: a twelfth of
// the reading of the whole load.
void check_server_key(u32 index) {
  enum Kind { address, web_host, other };
  static constexpr struct {
    const char* key;
    Kind kind;
  } keys[] = {{"ladder", address}, {"ladder_web", web_host}, {"rusrv", address}, {"rs_web", web_host},
              {"bnetx", address},  {"pgt", other},           {"pgt_access_word", other},
              {"netcraft", address}, {"useast", other},      {"uswest", other},
              {"europe", other},   {"asia", other}};
  const auto& entry = keys[index % std::size(keys)];
  char value[256];
  u32 length = plat::profile_read("Servers", entry.key, "", value, sizeof value, config_path);
  FUZZ_CHECK(length == std::strlen(value));
  if (entry.kind == address) {
    u32 parsed = 0;
    plat::parse_ipv4(value, &parsed);
  } else if (entry.kind == web_host) {
    WebHost host{};
    if (web_host_parse(value, &host)) FUZZ_CHECK(host_name_sound(host.name, sizeof host.name) && host.port != 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_game_start();
  copy_text(game_directory, sizeof game_directory, fuzz_scratch_folder().c_str());
  config_path_build();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  if (size == 0) return 0;
  u8 choice = data[0];
  fuzz_write_file(config_path, data + 1, size - 1);
  if (choice < 0x80) {
    check_setting(choice % COMMAND_COUNT);         // 0x00-0x7F: one setting row
  } else if (choice < 0x84) {
    check_servers_load();                          // 0x80-0x83: the servers (12 keys)
  } else if (choice < 0x90) {
    check_server_key(choice - 0x84);               // 0x84-0x8F: one key of the servers
  } else if (choice < 0xC0) {
    check_cut_reads(choice & 1 ? "Servers" : "Velkor", choice & 2 ? "pgt_access_word" : "rwtplay");  // 0x90-0xBF
  } else {
    check_write(choice & 1);                       // 0xC0-0xFF: a setting written
  }
  fuzz_game_settle();
  return 0;
}
