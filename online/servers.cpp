/*
 * Holds the process-wide server table and fills it. servers_default builds the built-in values,
 * and servers_load resets the table to them, then reads each key of section "Servers" through a
 * loader for its kind of value. Each loader parses a present key into its field and reports the
 * key when the text does not parse, so a missing or bad key leaves that field at its default.
 */
#include "online/servers.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/print.h"
#include "core/text.h"
#include "platform/net.h"
#include "platform/platform.h"

ServerConfig servers = servers_default();

namespace {

constexpr char section[] = "Servers";

// The address of a realm block given as its first three octets ("213.248.106").
bool parse_block(const char* text, u32* block) {
  char dotted[32];
  format_text(dotted, sizeof dotted, "%s.0", text);
  return std::strlen(text) < 16 && plat::parse_ipv4(dotted, block);
}

bool parse_host_name(const char* text, char* out, std::size_t size) {
  std::size_t length = std::strlen(text);
  // Refuses empty text and text that would not fit with its terminator. Each byte is passed to
  // isalnum as unsigned char, so bytes above 127 are refused rather than reaching it as negative
  // values.
  if (length == 0 || length >= size) return false;
  for (const char* c = text; *c != '\0'; ++c)
    if (!(std::isalnum(static_cast<unsigned char>(*c)) || *c == '.' || *c == '-')) return false;
  copy_text(out, size, text);
  return true;
}

// Reads one key; true when it is present (valid or not).
bool read_key(const char* path, const char* key, char* value, u32 size) {
  // The default text is empty, so only a value of at least one character counts as present.
  return plat::profile_read(section, key, "", value, size, path) > 0;
}

void report(const char* key) { chat_print(PRINT_ERROR, "config file read error: %s", key); }

void load_address(const char* path, const char* key, u32* address) {
  char value[256];
  if (read_key(path, key, value, sizeof value) && !plat::parse_ipv4(value, address)) report(key);
}

void load_block(const char* path, const char* key, u32* block) {
  char value[256];
  if (read_key(path, key, value, sizeof value) && !parse_block(value, block)) report(key);
}

void load_web_host(const char* path, const char* key, WebHost* host) {
  char value[256];
  if (read_key(path, key, value, sizeof value) && !web_host_parse(value, host)) report(key);
}

void load_host_name(const char* path, const char* key, char* out, std::size_t size) {
  char value[256];
  if (read_key(path, key, value, sizeof value) && !parse_host_name(value, out, size)) report(key);
}

// The first octet goes in the top byte: dotted(213, 248, 106, 0) gives 0xD5F86A00.
u32 dotted(u8 a, u8 b, u8 c, u8 d) { return static_cast<u32>(a) << 24 | static_cast<u32>(b) << 16 | static_cast<u32>(c) << 8 | d; }

}  // namespace

ServerConfig servers_default() {
  ServerConfig config{};
  // The ladder and private servers have no public address of their own here: documentation
  // addresses and names until a player or operator sets them.
  config.ladder = dotted(192, 0, 2, 10);
  web_host_parse("ladder.example.org", &config.ladder_web);
  config.rusrv = dotted(192, 0, 2, 20);
  web_host_parse("rs.example.org", &config.rs_web);
  config.bnetx = dotted(192, 0, 2, 30);
  copy_text(config.pgt, sizeof config.pgt, "pgt.example.org");
  copy_text(config.pgt_access_word, sizeof config.pgt_access_word, "tazm");
  config.netcraft = dotted(192, 0, 2, 40);
  config.useast = dotted(63, 240, 202, 0);
  config.uswest = dotted(63, 241, 83, 0);
  config.europe = dotted(213, 248, 106, 0);
  config.asia = dotted(211, 233, 0, 0);
  return config;
}

bool web_host_parse(const char* text, WebHost* host) {
  // The result is built in a local and copied out only on success, so a failed parse leaves *host
  // unchanged.
  WebHost parsed{};
  parsed.port = 80;
  const char* colon = std::strchr(text, ':');
  // With a colon, only the text before the first colon is the name. So "host:80:1" hands "80:1" to
  // the port check, where strtoul stops at the second colon and the check fails.
  std::size_t name_length = colon != nullptr ? static_cast<std::size_t>(colon - text) : std::strlen(text);
  if (name_length == 0 || name_length >= sizeof parsed.name) return false;
  char name[sizeof parsed.name];
  std::memcpy(name, text, name_length);
  name[name_length] = '\0';
  if (!parse_host_name(name, parsed.name, sizeof parsed.name)) return false;
  if (colon != nullptr) {
    const char* digits = colon + 1;
    // A leading digit is required, which refuses an empty port and the sign or spaces strtoul
    // would accept. With at most five digits, "host:8080" gives 8080, while "host:0" and
    // "host:65536" fail the range check.
    if (*digits < '0' || *digits > '9' || std::strlen(digits) > 5) return false;
    char* end = nullptr;
    unsigned long port = std::strtoul(digits, &end, 10);
    if (*end != '\0' || port == 0 || port > 65535) return false;
    parsed.port = static_cast<u16>(port);
  }
  *host = parsed;
  return true;
}

void servers_load(const char* path) {
  // Resetting first means a key that is no longer in the file goes back to its default instead of
  // keeping an earlier value.
  servers = servers_default();
  load_address(path, "ladder", &servers.ladder);
  load_web_host(path, "ladder_web", &servers.ladder_web);
  load_address(path, "rusrv", &servers.rusrv);
  load_web_host(path, "rs_web", &servers.rs_web);
  load_address(path, "bnetx", &servers.bnetx);
  load_host_name(path, "pgt", servers.pgt, sizeof servers.pgt);
  char word[256];
  if (read_key(path, "pgt_access_word", word, sizeof word)) {
    // Only the length is checked: up to 31 characters fit with the terminator.
    if (std::strlen(word) < sizeof servers.pgt_access_word)
      copy_text(servers.pgt_access_word, sizeof servers.pgt_access_word, word);
    else
      report("pgt_access_word");
  }
  load_address(path, "netcraft", &servers.netcraft);
  load_block(path, "useast", &servers.useast);
  load_block(path, "uswest", &servers.uswest);
  load_block(path, "europe", &servers.europe);
  load_block(path, "asia", &servers.asia);
}
