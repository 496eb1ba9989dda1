/*
 * Runs a scenario: a text stream of one action per line, each a first word and the rest of the
 * line. run_scenario skips blank and '#' lines, splits each line, and hands it to run_line, which
 * checks the arguments with the parse helpers before calling the world, lobby or host action, or
 * passes an unknown word to run_host_action. Between lines the host's messages are pumped and its
 * faults drained. The first line whose action reports a problem stops the run, and the error
 * carries that line's number and text.
 */
#include "sim/scenario.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/platform.h"
#include "sim/game.h"
#include "sim/host.h"
#include "sim/lobby.h"
#include "sim/scenario_actions.h"
#include "sim/world.h"

namespace sim {

namespace {

using Line = ScenarioLine;

}  // namespace

// Splits at the first space only: "poke 0x1000 AA BB" gives {"poke", "0x1000 AA BB"}, and text
// with no space is all action with an empty rest.
ScenarioLine split(const std::string& text) {
  std::size_t space = text.find(' ');
  if (space == std::string::npos) return {text, ""};
  return {text.substr(0, space), text.substr(space + 1)};
}

// Empty text fails here, since strtoul would otherwise read it as 0.
bool parse_number(const std::string& text, u32* value, int base) {
  if (text.empty()) return false;
  char* end = nullptr;
  unsigned long parsed = std::strtoul(text.c_str(), &end, base);
  // The whole text must be consumed ("12x" fails), and a value above 32 bits fails where unsigned
  // long is wider.
  if (*end != '\0' || parsed > 0xFFFFFFFFul) return false;
  *value = static_cast<u32>(parsed);
  return true;
}

namespace {

// Only a lowercase "0x" prefix is taken: "0x004E4700" parses, "004E4700" and "0X10" fail.
bool parse_address(const std::string& text, u32* value) {
  return text.rfind("0x", 0) == 0 && parse_number(text.substr(2), value, 16);
}

// Spaces are dropped first, so "AA BB" and "AABB" both give two bytes.
bool parse_hex(const std::string& text, std::vector<u8>* bytes) {
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  if (digits.empty() || digits.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    u32 byte = 0;
    // The isxdigit checks keep each pair to two hex digits, so that a sign or space that strtoul
    // would accept cannot pass.
    if (!std::isxdigit(static_cast<unsigned char>(digits[i])) || !std::isxdigit(static_cast<unsigned char>(digits[i + 1])) ||
        !parse_number(digits.substr(i, 2), &byte, 16))
      return false;
    bytes->push_back(static_cast<u8>(byte));
  }
  return true;
}

}  // namespace

bool parse_version(const std::string& text, u32* ms, u32* ls) {
  u32 parts[4];
  std::stringstream in(text);
  std::string part;
  for (u32& value : parts) {
    if (!std::getline(in, part, '.') || !parse_number(part, &value) || value > 0xFFFF) return false;
  }
  // A fifth part makes the version invalid.
  if (std::getline(in, part, '.')) return false;
  *ms = parts[0] << 16 | parts[1];
  *ls = parts[2] << 16 | parts[3];
  return true;
}

// A leading '-' negates modulo 2^32: "-1" gives 0xFFFFFFFF and "-5" gives 0xFFFFFFFB.
bool parse_signed(const std::string& text, u32* value) {
  if (!text.empty() && text[0] == '-') {
    u32 magnitude = 0;
    if (!parse_number(text.substr(1), &magnitude)) return false;
    *value = 0u - magnitude;
    return true;
  }
  return parse_number(text, value);
}

namespace {

// A virtual-key code: 0xNN, a decimal number, one character, or a name.
bool parse_key(const std::string& text, u32* key) {
  struct Name {
    const char* name;
    u32 key;
  };
  static const Name names[] = {{"enter", 0x0D}, {"escape", 0x1B}, {"space", 0x20}, {"back", 0x08},
                               {"end", 0x23},   {"home", 0x24},   {"left", 0x25},  {"up", 0x26},
                               {"right", 0x27}, {"down", 0x28},   {"delete", 0x2E}, {"f12", 0x7B}};
  // Names are tried first, then "0x" hex, a single non-digit character, a "\x" escape, and last a
  // decimal number.
  for (const Name& name : names)
    if (text == name.name) {
      *key = name.key;
      return true;
    }
  if (text.rfind("0x", 0) == 0) return parse_number(text.substr(2), key, 16);
  // A single digit is not taken as a character: "5" falls through to decimal 5, not 0x35, while
  // "a" gives 0x61.
  if (text.size() == 1 && !std::isdigit(static_cast<unsigned char>(text[0]))) {
    *key = static_cast<unsigned char>(text[0]);
    return true;
  }
  std::string raw;
  // "\x41" gives the one byte 0x41; an escape that yields more than one byte falls through to the
  // decimal parse.
  if (text.rfind("\\x", 0) == 0 && unescape(text, &raw) && raw.size() == 1) {
    *key = static_cast<unsigned char>(raw[0]);
    return true;
  }
  return parse_number(text, key);
}

// "NAME [SLOT]": a last word 0-7 is the slot.
void name_and_slot(const std::string& text, std::string* name, u32* slot) {
  *name = text;
  *slot = 0;
  // "Alice 3" gives name "Alice" and slot 3; "Alice 9" or "Bob" keeps the whole text as the name
  // with slot 0.
  std::size_t space = text.rfind(' ');
  u32 value = 0;
  if (space != std::string::npos && parse_number(text.substr(space + 1), &value) && value < 8) {
    *name = text.substr(0, space);
    *slot = value;
  }
}

// Runs one line; an empty result means it ran, otherwise it says what is wrong.
std::string run_line(const Line& line) {
  const std::string& rest = line.rest;
  std::string text;
  // Each branch rejects its arguments before calling its action, so a line that returns a problem
  // has done nothing.
  if (line.action == "dir") {
    if (rest.empty()) return "dir needs a folder";
    set_dir(rest);
  } else if (line.action == "exe") {
    if (rest.empty()) return "exe needs a name";
    set_exe(rest);
  } else if (line.action == "version") {
    u32 ms = 0, ls = 0;
    if (!parse_version(rest, &ms, &ls)) return "version needs MAJOR.MINOR.X.Y";
    set_version(ms, ls);
  } else if (line.action == "answer-box") {
    if (rest == "retry") answer_next_box(plat::ANSWER_RETRY);
    else if (rest == "cancel") answer_next_box(plat::ANSWER_CANCEL);
    else if (rest == "ok") answer_next_box(plat::ANSWER_OK);
    else return "answer-box needs retry, cancel or ok";
  } else if (line.action == "plugin-place") {
    if (rest != "game" && rest != "launcher") return "plugin-place needs game or launcher";
    set_plugin_in_game_folder(rest == "game");
  } else if (line.action == "load") {
    if (!rest.empty()) return "load takes no argument";
    load();
  } else if (line.action == "start-game") {
    std::string name;
    u32 slot = 0;
    // The text is unescaped before the slot is split off, so an escaped space can separate the
    // name from the slot.
    if (!unescape(rest, &text) || text.empty()) return "start-game needs a player name";
    name_and_slot(text, &name, &slot);
    start_game(name, slot);
  } else if (line.action == "player") {
    Line parts = split(rest);
    u32 slot = 0;
    if (!parse_number(parts.action, &slot) || slot > 7 || !unescape(parts.rest, &text) || text.empty())
      return "player needs a slot 0-7 and a name";
    set_player(slot, text);
  } else if (line.action == "frames") {
    u32 count = 0;
    if (!parse_number(rest, &count)) return "frames needs a number";
    pass_frames(count);
  } else if (line.action == "type" || line.action == "chat" || line.action == "print") {
    // Empty text is allowed for these three; only a malformed escape is refused.
    if (!unescape(rest, &text)) return "bad \\x escape";
    if (line.action == "type") type_line(text);
    else if (line.action == "chat") show_chat_line(text);
    else print_line(text);
  } else if (line.action == "ini") {
    std::stringstream words(rest);
    std::string section, key, value;
    // Section and key are single words; the value is the rest of the line after whitespace, spaces
    // included and possibly empty: "ini Main Mode fast play" gives value "fast play".
    if (!(words >> section >> key) || section.empty() || key.empty()) return "ini needs SECTION KEY VALUE";
    std::getline(words >> std::ws, value);
    write_ini(section, key, value);
  } else if (line.action == "poke") {
    Line parts = split(rest);
    u32 address = 0;
    std::vector<u8> bytes;
    if (!parse_address(parts.action, &address) || !parse_hex(parts.rest, &bytes)) return "poke needs 0xADDRESS HEX";
    poke(address, bytes);
  } else if (line.action == "peek") {
    Line parts = split(rest);
    u32 address = 0, length = 0;
    if (!parse_address(parts.action, &address) || !parse_number(parts.rest, &length)) return "peek needs 0xADDRESS LENGTH";
    peek(address, length);
  } else if (line.action == "show-patches") {
    show_patches();
  } else if (line.action == "show-file") {
    if (rest.empty()) return "show-file needs a file name";
    show_file(rest);
  } else if (line.action == "show-log") {
    if (!unescape(rest, &text) || text.empty()) return "show-log needs a text";
    show_file("velkor-debug.txt", text);
  } else if (line.action == "say") {
    if (!unescape(rest, &text)) return "bad \\x escape";
    say("say " + text);
  } else if (line.action == "start-replay") {
    if (!unescape(rest, &text) || text.empty()) return "start-replay needs a path";
    start_replay(text);
  } else if (line.action == "save-replay") {
    if (!unescape(rest, &text) || text.empty()) return "save-replay needs a name";
    save_replay(text);
  } else if (line.action == "end-game") {
    if (rest != "win" && rest != "loss") return "end-game needs win or loss";
    end_game(rest == "win");
  } else if (line.action == "leave-replay") {
    if (!rest.empty()) return "leave-replay takes no argument";
    leave_replay();
  } else if (line.action == "key") {
    Line parts = split(rest);
    u32 key = 0;
    if (!parse_key(parts.action, &key)) return "key needs a virtual-key code (a number or a name such as enter, up, f12)";
    // With no second word the key is sent as a key-down.
    u32 message = plat::WM_KEYDOWN_;
    if (parts.rest == "up") message = plat::WM_KEYUP_;
    else if (parts.rest == "char") message = plat::WM_CHAR_;
    else if (!parts.rest.empty() && parts.rest != "down") return "key takes down, up or char";
    send_key(message, key);
  } else if (line.action == "show-chat-box") {
    show_chat_box();
  } else if (line.action == "show-keys") {
    show_keys();
  } else if (line.action == "command") {
    Line parts = split(rest);
    u32 slot = 0;
    std::vector<u8> bytes;
    // The slot must be 0-7 and the command at most 250 bytes.
    if (!parse_number(parts.action, &slot) || slot > 7 || !parse_hex(parts.rest, &bytes) || bytes.size() > 250)
      return "command needs SLOT HEX";
    issue_command(slot, bytes);
  } else if (line.action == "unit") {
    std::stringstream words(rest);
    // Visibility defaults to 0xFF when the fifth word is absent.
    u32 id = 0, owner = 0, x = 0, y = 0, visible = 0xFF;
    std::string word[5];
    int count = 0;
    while (count < 5 && words >> word[count]) ++count;
    // The id must be 1 to 0xFFFF and the owner at most 255; a fifth word must be in 0x form and at
    // most 0xFF.
    if (count < 4 || !parse_number(word[0], &id) || id == 0 || id > 0xFFFF || !parse_number(word[1], &owner) ||
        owner > 255 || !parse_number(word[2], &x) || !parse_number(word[3], &y) ||
        (count == 5 && (!parse_address(word[4], &visible) || visible > 0xFF)))
      return "unit needs ID OWNER X Y [0xVISIBLE]";
    add_unit(id, owner, x, y, static_cast<u8>(visible));
  } else if (line.action == "focus-unit") {
    u32 id = 0;
    // "none" leaves the id at 0, which is what focus_unit receives; an id of 0 given as a number
    // is refused.
    if (rest != "none" && (!parse_number(rest, &id) || id == 0)) return "focus-unit needs a unit id or none";
    if (!focus_unit(id)) return "focus-unit: no unit " + rest;
  } else if (line.action == "counters") {
    std::stringstream words(rest);
    std::string word[4];
    u32 value[4];
    // All four numbers are needed and only the first, the slot, is bounded to 0-7.
    for (int i = 0; i < 4; ++i)
      if (!(words >> word[i]) || !parse_number(word[i], &value[i]) || (i == 0 && value[0] > 7))
        return "counters needs SLOT A B C";
    set_counters(value[0], value[1], value[2], value[3]);
  } else if (line.action == "show-overlay") {
    show_overlay();
  } else if (line.action == "wait") {
    u32 ms = 0;
    // The wait is capped at 600000 ms, ten minutes.
    if (!parse_number(rest, &ms) || ms > 600000) return "wait needs a number of milliseconds (at most 600000)";
    host::wait_taking_messages(ms);
  } else if (line.action == "wait-for" || line.action == "frames-until") {
    // A last word of one to three digits after the text is the number of seconds.
    u32 seconds = 10;
    std::string wanted = rest;
    std::size_t space = rest.rfind(' ');
    u32 value = 0;
    // "wait-for ready 30" waits for "ready" for 30 seconds, while "wait-for count 1234" keeps the
    // whole text and the default 10 seconds, since the last word has four digits.
    if (space != std::string::npos && rest.size() - space - 1 <= 3 && parse_number(rest.substr(space + 1), &value)) {
      wanted = rest.substr(0, space);
      seconds = value;
    }
    if (!unescape(wanted, &text) || text.empty()) return line.action + " needs TEXT [SECONDS]";
    wait_for_output(text, seconds, line.action == "frames-until");
  } else if (line.action == "plugin") {
    if (rest.empty()) return "plugin needs a file name";
    set_plugin_file(rest);
  } else if (line.action == "lobby") {
    if (rest != "on" && rest != "off") return "lobby needs on or off";
    lobby_show(rest == "on");
  } else if (line.action == "lobby-player" || line.action == "lobby-label") {
    Line parts = split(rest);
    u32 index = 0;
    // Player lines index the eight slots; label lines are bounded by lobby_label_count.
    u32 count = line.action == "lobby-player" ? 8 : lobby_label_count;
    if (!parse_number(parts.action, &index) || index >= count || !unescape(parts.rest, &text))
      return line.action + " needs " + (count == 8 ? "a slot 0-7" : "an index 0-11") + " and a name";
    if (line.action == "lobby-player") lobby_player(index, text);
    else lobby_label(index, text);
  } else if (line.action == "lobby-leave") {
    u32 slot = 0;
    if (!parse_number(rest, &slot) || slot > 7) return "lobby-leave needs a slot 0-7";
    lobby_leave(slot);
  } else if (line.action == "lobby-reset") {
    if (rest != "a" && rest != "b") return "lobby-reset needs a or b";
    // rest is "a" or "b" here, so its first character names the reset.
    lobby_reset_routine(rest[0]);
  } else if (line.action == "show-lobby") {
    if (!rest.empty()) return "show-lobby takes no argument";
    show_lobby();
  } else if (line.action == stand_in_only_action) {
    // The reason is for readers and for Wine runs, which skip the scenario.
    if (rest.empty()) return std::string(stand_in_only_action) + " needs a reason";
  } else {
    // Any action word not matched above goes to run_host_action, whose result is returned
    // unchanged.
    return run_host_action(line);
  }
  return "";
}

}  // namespace

// "\xNN" becomes that byte and every other character, a lone backslash included, is copied:
// "a\x41b" gives "aAb", while "\x4" at the end of the text fails.
bool unescape(const std::string& text, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'x') {
      u32 byte = 0;
      if (i + 3 >= text.size() + 0 || !std::isxdigit(static_cast<unsigned char>(text[i + 2])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 3])) || !parse_number(text.substr(i + 2, 2), &byte, 16))
        return false;
      *out += static_cast<char>(byte);
      // Skips the 'x' and both digits; the loop's increment moves past the backslash.
      i += 3;
    } else {
      *out += text[i];
    }
  }
  return true;
}

bool run_scenario(std::istream& scenario, ScenarioError* error) {
  std::string text;
  for (int number = 1; std::getline(scenario, text); ++number) {
    // Drops the carriage return of CRLF files so that it does not end up in the last argument.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::size_t start = text.find_first_not_of(" \t");
    // Skipped lines still advance number, so an error names the line as it stands in the file.
    if (start == std::string::npos || text[start] == '#') continue;
    host::peek_messages();  // the game's loop runs between a player's actions
    Line line = split(text.substr(start));
    // The player leaves the game: what follows is never played (the caller ends the process).
    if (line.action == "quit" && line.rest.empty()) return true;
    std::string problem = run_line(line);
    // Drained after every line that ran, including one that reported a problem.
    host::faults_drain();  // writes into code that the game's threads made meanwhile
    if (!problem.empty()) {
      *error = {number, problem + ": " + text};
      return false;
    }
  }
  return true;
}

}  // namespace sim
