#pragma once
// A replay file as velkor-rwt and the web checker know it: the game's own sections and their
// facts beside the Replay With Text section, and the code page its text is read with.
#include <string>

#include "tools/replay_file/code_page.h"
#include "tools/replay_file/replay_activity.h"
#include "tools/replay_file/replay_facts.h"
#include "tools/replay_file/replay_sections.h"
#include "tools/velkor-rwt/replay_read.h"

// The largest file taken for a replay: the game's largest parts, compressed or not, and room
// for text sections behind them.
inline constexpr u64 replay_file_limit = 128u << 20;

// --codepage: a page, or auto (guess from the replay's own text).
struct CodeChoice {
  CodePage page = CodePage::cp1252;
  bool automatic = true;
};

struct ReplayReading {
  ReplaySections sections;
  bool has_facts = false;
  ReplayFacts facts;
  ReplayActivity activity;  // no players when the commands did not read whole
  CodePage page = CodePage::cp1252;  // for text that is not UTF-8
  bool page_guessed = false;
  bool any_legacy_text = false;  // some text was not UTF-8, so the page mattered
};

// The game's sections, facts and the players' activity of the file's bytes; the code page is chosen by
// reading_choose_page once the text section is in the store.
ReplayReading read_replay_reading(const std::string& bytes);

// The code page for the facts' text and the store's lines: the chosen one, or the guess.
void reading_choose_page(ReplayReading& reading, const CodeChoice& choice);

// A replay whose own sections all read: only such a file carries a verdict, and only such a
// file of the older format takes a section.
bool reading_whole(const ReplayReading& reading);
// The status of show, verify and the web checker for a file read both ways: a file that is not a
// whole replay first (exit_not_replay), unless its check block does not match (an edited header
// breaks both, and "bad" is what an admin must hear first); then what its text section gives.
int reading_status(const ReplayReading& reading, const ReadOutcome& text);
bool reading_newer_format(const ReplayReading& reading);

// What the file is when it is not a whole replay of the older format: "not a replay",
// "cut short (the file ends in the map)", "damaged replay (...)", "newer format (1.21 or
// later), no Velkor section possible"; "" for a whole replay of the older format.
std::string reading_word(const ReplayReading& reading);

// Text of the replay decoded to UTF-8: as it is when it is well-formed UTF-8, else by the page.
std::string reading_text(const ReplayReading& reading, const std::string& bytes);

// Reads a whole file into bytes, up to replay_file_limit; "" or why not.
std::string read_file_bytes(const std::string& path, std::string* bytes);
