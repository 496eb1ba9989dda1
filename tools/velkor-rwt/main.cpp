// velkor-rwt: the text section of StarCraft replays for anyone who holds the files.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "tools/replay_file/code_page.h"
#include "tools/velkor-rwt/list_command.h"
#include "tools/velkor-rwt/replay_text.h"

namespace {

// Printed to standard output for "help", "--help" or "-h" in the command's place, and to standard
// error after a missing or unknown command.
const char* const overview =
    "usage: velkor-rwt COMMAND [ARGUMENTS]\n"
    "\n"
    "The chat of a game recorded with Velkor travels in a section at the end of its replay,\n"
    "with a check block that tells whether the text or the replay's header was edited. The\n"
    "replay's own sections (both formats: 1.20 and older, 1.21 and later) tell the game, its\n"
    "map and its players.\n"
    "\n"
    "commands:\n"
    "  show FILE [--all] [--json]   the replay's facts, the verdict and the text lines\n"
    "  verify FILE... [--json]      one verdict line a file\n"
    "  list FOLDER|FILE... [--json|--csv]\n"
    "                               a row a replay: format, date, map, players, length, verdict\n"
    "  export FILE [-o OUT]         the text lines as a text file (FILE.txt by default)\n"
    "  picture FILE [-o OUT]        the game, the chat and the recording player's view as an SVG page\n"
    "  embed FILE --lines LINES     append a section built from LINES to a replay\n"
    "  strip FILE                   remove the section at the end of a replay\n"
    "\n"
    "show, verify, list and picture take --codepage 1252|1251|949|932|936|auto for text that is not\n"
    "UTF-8 (auto, the default, chooses from the replay's own text).\n"
    "\n"
    "velkor-rwt COMMAND --help tells more. Exit status 3: a file cannot be read or its\n"
    "section is damaged; 4: the file is not a whole replay (not a replay, cut short, or its own\n"
    "sections damaged); 64: the command line is wrong.\n";

// Each command's help goes to standard output on --help or -h after the command, and to standard
// error after that command's usage error.
const char* const show_help =
    "usage: velkor-rwt show FILE [--all] [--json] [--codepage PAGE]\n"
    "\n"
    "Prints what the replay itself tells: its format, the game's title, map, type and speed,\n"
    "the start time (UTC), the length (42 ms a frame, the fastest speed) and each player with\n"
    "race, team and colour and, for humans, APM and EAPM (README defines both) and when the\n"
    "player left; the winner where the leaving lets one infer it. A file that is not a whole\n"
    "replay is named so. Then the verdict of the check block (\"Integrity OK\", \"INTEGRITY\n"
    "ERROR ! dont trust this replay\" or \"(No integrity data)\"), then each text line as its game\n"
    "time (hh:mm:ss, 23 frames a second) and its text; control bytes are written as \\xNN.\n"
    "First-person records are summarised (the recording slot and their count). Text is UTF-8\n"
    "where the replay stored UTF-8, else read with the code page (--codepage\n"
    "1252|1251|949|932|936|auto; auto by default).\n"
    "\n"
    "  --all    list the first-person records too, in their place\n"
    "  --json   one JSON object for every file that can be read: file, replay {format,\n"
    "           format_text, problem, whole, code_page, code_page_guessed, header, players,\n"
    "           winner},\n"
    "           verdict (good, bad, absent, none), verdict_text, bytes, lines [{frame, time,\n"
    "           text, decoded}], first_person {slot, position_records} and, with --all, records;\n"
    "           text as stored has its bytes above 0x7F as \\u0080 to \\u00ff\n"
    "\n"
    "exit status: 0 shown (whatever the verdict), 2 no section, 3 unreadable or damaged section,\n"
    "4 not a whole replay.\n";

const char* const verify_help =
    "usage: velkor-rwt verify FILE... [--json] [--codepage PAGE]\n"
    "\n"
    "Checks each replay and prints one line a file: \"FILE: good\", \"FILE: bad\", \"FILE: absent\"\n"
    "(a section without check data), \"FILE: no section\", \"FILE: newer format (1.21 or\n"
    "later), no Velkor section possible\", \"FILE: not a replay\", \"FILE: cut short (the file\n"
    "ends in ...)\", \"FILE: damaged replay (...)\" or \"FILE: error: ...\". Only a whole replay\n"
    "is ever good.\n"
    "\n"
    "  --json   one JSON object a line and file: file, result (the word above), verdict (good,\n"
    "           bad, absent or null) and replay (as show --json has it, null when unreadable)\n"
    "\n"
    "exit status: 0 all good; 1 any bad; else 3 any unreadable or damaged; else 4 any not a\n"
    "whole replay; else 2 any absent or without a section.\n";

const char* const list_help =
    "usage: velkor-rwt list FOLDER|FILE... [--json|--csv] [--codepage PAGE]\n"
    "\n"
    "One row a replay, for a tournament's folder: the file, its format, the date the game started\n"
    "(UTC), the map, the players with their races, the length (42 ms a frame) and the verdict, in\n"
    "verify's words. A FOLDER is read with its subfolders, every file in it whatever its name\n"
    "(links to folders are not followed); the rows are sorted by path. A file that cannot be read\n"
    "is a row that says why. With more than 50 files and standard error on a terminal, a\n"
    "progress line is shown there. Text is decoded as show decodes it.\n"
    "\n"
    "  --json   one JSON array of rows: file, format, format_text, start_time, map, players\n"
    "           [{name, race {id, name}}], frames, duration, result (verify's word), verdict\n"
    "           (good, bad, absent or null) and status (verify's status for that file)\n"
    "  --csv    CSV (RFC 4180, UTF-8, CR LF) with a header row: file, format, date (UTC), map,\n"
    "           players, length, verdict\n"
    "\n"
    "exit status: as verify: 0 all good; 1 any bad; else 3 any unreadable or damaged; else 4 any\n"
    "not a whole replay; else 2 any absent or without a section.\n";

const char* const export_help =
    "usage: velkor-rwt export FILE [-o OUT]\n"
    "\n"
    "Writes the text lines, without first-person records, one a line: the game time as\n"
    "\"hh:mm:ss \", the text (cut after 1011 characters, bytes as stored) and CR LF. The file is\n"
    "FILE.txt beside the replay unless -o names another; an existing file is never\n"
    "overwritten. -o - writes to standard output.\n"
    "\n"
    "exit status: 0 written, 1 the output exists, 2 no section, 3 unreadable, damaged or a\n"
    "write error.\n";

const char* const picture_help =
    "usage: velkor-rwt picture FILE [-o OUT] [--codepage PAGE]\n"
    "\n"
    "Draws one self-contained SVG page: the file name, what the replay itself tells (format,\n"
    "title, map, game, length, the players in their colours) and the verdict of the check block; the\n"
    "game time (hh:mm:ss, 23 frames a second, up to the last entry) with a mark for each chat\n"
    "line (its text shows when the pointer rests on the mark, and beside it where there is\n"
    "room); with first-person records, how far the recording player's view moved each second and\n"
    "a heat map of the map positions the view spent its time at. What the replay does not carry\n"
    "is said on the page. Text is decoded as show decodes it; the game's colour bytes colour the\n"
    "text after them, other control bytes show as \\xNN.\n"
    "The file is FILE.svg beside the replay unless -o names another; an existing file is never\n"
    "overwritten. -o - writes to standard output.\n"
    "\n"
    "exit status: 0 written (also for a replay without a section), 1 the output exists,\n"
    "3 unreadable, damaged or a write error, 4 written for a file that is not a whole replay.\n";

const char* const embed_help =
    "usage: velkor-rwt embed FILE --lines LINES\n"
    "\n"
    "Appends a section built from LINES to a whole replay of the format 1.14 writes (1.20 or\n"
    "older) that has none, with the check block over\n"
    "the replay's own first 512 bytes. LINES holds one entry a line: the game frame (1 to\n"
    "4294967294, not decreasing), a tab, the text (lines that begin with ~ or ^ are\n"
    "first-person records); CR LF or LF; empty lines are skipped. --lines - reads standard\n"
    "input.\n"
    "\n"
    "exit status: 0 embedded, 1 the replay already carries a section, 3 LINES is wrong or a\n"
    "file cannot be read or written, 4 not a whole replay of that format (nothing changed).\n";

const char* const strip_help =
    "usage: velkor-rwt strip FILE\n"
    "\n"
    "Removes the Replay With Text section at the end of FILE, so that the replay is again the\n"
    "bytes the game wrote.\n"
    "\n"
    "exit status: 0 removed, 1 a foreign section follows it (nothing changed), 2 no section,\n"
    "3 unreadable or damaged.\n";

// Files keep the order given; options keep their order and duplicates; error holds the first
// problem found, after which nothing more is parsed.
struct Arguments {
  std::vector<std::string> files;
  // A flag's value is ""; a valued option may repeat, and value_of takes its last value.
  std::vector<std::pair<std::string, std::string>> options;  // name and value
  std::string error;
  // Set only if --help or -h comes before any bad argument: "--help --bogus" prints the help, but
  // "--bogus --help" gives a usage error.
  bool help = false;
};

// Splits the arguments after the command into files and options; flags take no value.
Arguments parse(int argc, char** argv, const std::vector<std::string>& flags,
                const std::vector<std::string>& valued) {
  Arguments out;
  bool only_files = false;
  // Parsing starts at index 2 because argv[0] is the program and argv[1] the command.
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-", an empty argument and anything after "--" are files, not options.
    if (only_files || arg == "-" || arg.empty() || arg[0] != '-') {
      out.files.push_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (std::find(flags.begin(), flags.end(), arg) != flags.end()) {
      // Flags are stored with an empty value, so only has() tells whether they were given.
      out.options.emplace_back(arg, "");
    } else if (std::find(valued.begin(), valued.end(), arg) != valued.end()) {
      // A valued option at the very end has no value; for example "show a.rep --codepage" is an
      // error.
      if (i + 1 >= argc) {
        out.error = arg + " needs a value";
        return out;
      }
      // The next argument is taken as the value whatever it looks like: "--lines -" gives "-", and
      // "-o --json" names the output "--json".
      out.options.emplace_back(arg, argv[++i]);
    } else {
      // Any other word that starts with '-' is rejected, including options that another command
      // accepts.
      out.error = "unknown option " + arg;
      return out;
    }
  }
  return out;
}

// True whenever the name appears, whatever its value.
bool has(const Arguments& args, const std::string& name) {
  for (const auto& [option, value] : args.options)
    if (option == name) return true;
  return false;
}

// The last occurrence wins: "--codepage 949 --codepage auto" yields "auto". An absent option also
// yields "", so callers test has() before trusting an empty value.
std::string value_of(const Arguments& args, const std::string& name) {
  std::string found;
  for (const auto& [option, value] : args.options)
    if (option == name) found = value;
  return found;
}

// Writes the message and then the command's help to standard error and returns exit_usage, 64 as
// the overview text states.
int usage_error(const std::string& message, const char* help) {
  std::cerr << "velkor-rwt: " << message << "\n" << help;
  return exit_usage;
}

}  // namespace

int main(int argc, char** argv) {
  // With no command at all, the overview goes to standard error as a usage error.
  if (argc < 2) return usage_error("no command", overview);
  std::string command = argv[1];
  // "help" counts only in the command's place; after a command, parse treats the word "help" as a
  // file.
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << overview;
    return exit_ok;
  }

  struct Command {
    const char* name;
    const char* help;
    std::vector<std::string> flags, valued;
  };
  // Each command accepts only the options listed here: "export FILE --json" fails with "unknown
  // option --json", and export, embed and strip reject --codepage.
  const Command commands[] = {
      {"show", show_help, {"--all", "--json"}, {"--codepage"}},
      {"verify", verify_help, {"--json"}, {"--codepage"}},
      {"list", list_help, {"--json", "--csv"}, {"--codepage"}},
      {"export", export_help, {}, {"-o", "--output"}},
      {"picture", picture_help, {}, {"-o", "--output", "--codepage"}},
      {"embed", embed_help, {}, {"--lines"}},
      {"strip", strip_help, {}, {}},
  };
  const Command* chosen = nullptr;
  // Names must match exactly, so a prefix such as "ver" is an unknown command.
  for (const Command& c : commands)
    if (command == c.name) chosen = &c;
  if (chosen == nullptr) return usage_error("unknown command " + command, overview);

  Arguments args = parse(argc, argv, chosen->flags, chosen->valued);
  // Help is answered before the parse error and every file-count check, so "show --help" needs no
  // FILE.
  if (args.help) {
    std::cout << chosen->help;
    return exit_ok;
  }
  if (!args.error.empty()) return usage_error(args.error, chosen->help);
  // Computed once for the commands that take exactly one FILE.
  bool one_file = args.files.size() == 1;
  CodeChoice choice;
  // Without --codepage the CodeChoice keeps its defaults; a value that parse_code_page refuses is
  // a usage error for any command that takes the option.
  if (has(args, "--codepage") && !parse_code_page(value_of(args, "--codepage"), &choice.page, &choice.automatic))
    return usage_error("--codepage takes 1252, 1251, 949, 932, 936 or auto", chosen->help);

  if (command == "show") {
    if (!one_file) return usage_error("show takes one FILE", chosen->help);
    // --all and --json are flags, so has() alone decides them.
    return show_command(args.files[0], has(args, "--all"), has(args, "--json"), choice);
  }
  if (command == "verify") {
    if (args.files.empty()) return usage_error("verify takes at least one FILE", chosen->help);
    return verify_command(args.files, has(args, "--json"), choice);
  }
  if (command == "list") {
    if (args.files.empty()) return usage_error("list takes at least one FOLDER or FILE", chosen->help);
    // Giving both formats is refused rather than letting one silently win.
    if (has(args, "--json") && has(args, "--csv")) return usage_error("list takes --json or --csv, not both", chosen->help);
    // With neither --json nor --csv the list prints the column table.
    ListOutput output = has(args, "--json") ? ListOutput::json : has(args, "--csv") ? ListOutput::csv : ListOutput::table;
    return list_command(args.files, output, choice);
  }
  if (command == "export") {
    if (!one_file) return usage_error("export takes one FILE", chosen->help);
    // When both -o and --output are given, -o wins.
    std::string out = has(args, "-o") ? value_of(args, "-o") : value_of(args, "--output");
    // An explicitly empty name, as in -o "", is refused; "-o -" passes as "-".
    if ((has(args, "-o") || has(args, "--output")) && out.empty()) return usage_error("-o needs a file name", chosen->help);
    return export_command(args.files[0], out);
  }
  if (command == "picture") {
    if (!one_file) return usage_error("picture takes one FILE", chosen->help);
    std::string out = has(args, "-o") ? value_of(args, "-o") : value_of(args, "--output");
    if ((has(args, "-o") || has(args, "--output")) && out.empty()) return usage_error("-o needs a file name", chosen->help);
    return picture_command(args.files[0], out, choice);
  }
  if (command == "embed") {
    if (!one_file) return usage_error("embed takes one FILE", chosen->help);
    // --lines must be present and non-empty; "--lines -" passes as "-".
    if (!has(args, "--lines") || value_of(args, "--lines").empty()) return usage_error("embed needs --lines LINES", chosen->help);
    return embed_command(args.files[0], value_of(args, "--lines"));
  }
  // Every other command has returned by now, and chosen was found in the table, so only strip is
  // left.
  if (!one_file) return usage_error("strip takes one FILE", chosen->help);
  return strip_command(args.files[0]);
}
