/*
 * Runs the replay-text tool as a separate program and checks its exit status, standard output,
 * standard error and the files it writes. Each test gets a Tool fixture with its own TempDir. It
 * builds replays there, either from generated game bytes (game_replay) with text sections from the
 * rwt_test helpers, or from real fixture files. run_program is the only way the tool is started:
 * it goes through the shell with sanitizer options, captures the streams through files in that
 * folder, and turns any sanitizer report into a test failure. check hands the tool's CSV, JSON and
 * SVG to python3, xmllint or rsvg-convert. Some tests compare in-process functions such as
 * check_report_json with what the tool prints for the same bytes.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/replay/replay_support.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/command_stream.h"
#include "tools/replay_file/crc32.h"
#include "tools/replay_file/replay_write.h"
#include "tools/velkor-rwt/check_report.h"
#include "tools/velkor-rwt/list_row.h"
#include "tools/velkor-rwt/output.h"

namespace {

using rwt_test::entry;
using rwt_test::section;

// A whole replay of the format 1.14 writes, its commands carrying size varied bytes: the game's bytes of
// these tests, whose first 512 bytes differ from seed to seed.
std::string game_replay(std::size_t size, u32 seed) {
  // The frame count and start time follow the seed, so replays of different seeds differ in their
  // header as well as in their commands. Seed 11 gives 2011 frames, which the list test's JSON
  // check expects.
  ReplayPlan plan;
  plan.frames = 2000 + seed;
  // The list test's expected start time for good.rep is the value seed 11 gives here.
  plan.start_time = 1700000000 + seed;
  plan.title = "Test game";
  plan.players = {{"Alice", 0, 1, PlayerKind::human, 0}, {"Bob", 2, 2, PlayerKind::human, 1}};
  // The varied bytes travel as chat commands, so the commands' section grows with `size` and its
  // content changes with `seed`.
  plan.commands = chat_command_stream(rwt_test::replay_bytes(size, seed));
  return replay_file_bytes(plan);
}

// A fixture that cannot be opened gives an empty string, not an error. A test that uses its bytes
// then fails on its own expectations instead.
std::string fixture(const char* name) {
  std::ifstream in(std::string(VELKOR_FIXTURES_DIR "/") + name, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// A real replay of the format the plugin plays (1.20 and older).
std::string real_replay() { return fixture("public-replay-korean-names.rep"); }

// The result of one run, read back from the files the shell redirected the tool's streams into.
struct Outcome {
  int status;  // exit status; -1 when the tool did not exit normally (a crash)
  std::string out, err;
};

// Wraps the argument in single quotes and writes each single quote inside it as '\'' (close,
// escaped quote, reopen). For example, it's becomes 'it'\''s'. Spaces, $, <, & and the non-UTF-8
// bytes in the tests' file names then reach the program unchanged.
std::string quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The sanitizers of the native build end a run that they report on with this status, not with
// 1, which the tool's verdicts use; the runner fails the test on it (and on a report that left
// another status).
constexpr int sanitizer_status = 86;
// These are shell assignments placed before the command, so they apply only to that one run.
// ${VAR:+$VAR:} keeps options already in the environment and appends exitcode=86. halt_on_error
// makes the first undefined-behaviour report end the run as well.
const char* const sanitizer_settings =
    "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86\" "
    "UBSAN_OPTIONS=\"${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=86:halt_on_error=1:print_stacktrace=1\" "
    "LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}exitcode=86\" ";

// Each test gets its own TempDir. The files stdin, stdout, stderr and check.out in it are
// rewritten by every run, so an Outcome only ever reflects the latest run.
class Tool : public ::testing::Test {
 protected:
  // Starts the tool under test, whose path the build passes in as VELKOR_RWT.
  Outcome run(const std::vector<std::string>& args, const std::string& input = "") {
    return run_program(VELKOR_RWT, args, input);
  }
  Outcome run_program(const std::string& program, const std::vector<std::string>& args, const std::string& input = "") {
    // The input file is written before every run, even when it is empty, so the program never
    // reads the test runner's own standard input.
    dir.write("stdin", input);
    std::string command = sanitizer_settings + quoted(program);
    for (const std::string& arg : args) command += " " + quoted(arg);
    // Standard output and error go to files rather than pipes. After std::system returns, both are
    // read back whole.
    command += " <" + quoted(dir.file("stdin")) + " >" + quoted(dir.file("stdout")) + " 2>" + quoted(dir.file("stderr"));
    int raw = std::system(command.c_str());
    // std::system returns a wait status. A run ended by a signal has no exit status and becomes
    // -1, which is never a verdict status.
    int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    Outcome out{status, dir.read("stdout"), dir.read("stderr")};
    // Either sign counts: the 86 exit status, or report text on standard error ("...Sanitizer"
    // headers, or UBSan's "runtime error:"). So a report whose run still ended with another status
    // fails the test too.
    bool reported = out.err.find("Sanitizer") != std::string::npos || out.err.find("runtime error:") != std::string::npos;
    // ADD_FAILURE does not stop the test, so the Outcome is still returned and the caller's checks
    // still run. The sanitizer test relies on this to catch the failure with
    // EXPECT_NONFATAL_FAILURE.
    if (status == sanitizer_status || reported) ADD_FAILURE() << "sanitizer report from " << program << ":\n" << out.err;
    return out;
  }
  // A host program that checks what the tool wrote (xmllint, rsvg-convert): its status.
  int check(const std::string& program, const std::vector<std::string>& args) {
    // Host checkers run without the sanitizer settings. Their standard output and error are merged
    // into one file.
    std::string command = quoted(program);
    for (const std::string& arg : args) command += " " + quoted(arg);
    command += " >" + quoted(dir.file("check.out")) + " 2>&1";
    int raw = std::system(command.c_str());
    int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // The checker's output is printed only when it fails, so that a failing test shows why.
    if (status != 0) std::cerr << program << ":\n" << dir.read("check.out");
    return status;
  }
  std::string file(const std::string& name) const { return dir.file(name); }
  void put(const std::string& name, const std::string& bytes) const { dir.write(name, bytes); }
  std::string get(const std::string& name) const { return dir.read(name); }

  TempDir dir;
};

const std::string lines_file =
    "1\tReplay saved by Boxer with Velkor 1.0.0.0\n"
    "1\t^2|\n"
    "2\t~320|240|0|0|\r\n"
    "3\t~321|240|0|0|\n"
    "\n"
    "460\tBoxer: gl \x03hf\n"
    "82800\tYellow: gg\n";

TEST_F(Tool, EmbedThenShowListsTheLinesOfARealReplay) {
  const std::string replay = real_replay();
  put("game.rep", replay);
  put("lines.txt", lines_file);
  Outcome embedded = run({"embed", file("game.rep"), "--lines", file("lines.txt")});
  EXPECT_EQ(embedded.status, 0) << embedded.err;
  // Embedding only appends: the replay's own bytes stay as the file's first bytes.
  EXPECT_EQ(get("game.rep").substr(0, replay.size()), replay);

  Outcome shown = run({"show", file("game.rep")});
  EXPECT_EQ(shown.status, 0) << shown.err;
  // The listing begins after the blank line that ends the replay's facts. Those facts differ by
  // format, so the exact comparison below starts there.
  std::size_t listing = shown.out.find("\n\nIntegrity OK\n");
  ASSERT_NE(listing, std::string::npos) << shown.out;
  // rfind(prefix, 0) == 0 is a starts-with test; the tests use it throughout.
  EXPECT_EQ(shown.out.rfind("replay: 1.20 or older (imploded), Brood War\n", 0), 0u) << shown.out;
  // Without --all, the ^ and ~ lines are left out of the listing. They are summed up in the last
  // line instead: the two ~ lines give 2 position records.
  EXPECT_EQ(shown.out.substr(listing + 2),
            "Integrity OK\n"
            "00:00:00 Replay saved by Boxer with Velkor 1.0.0.0\n"
            "00:00:20 Boxer: gl \\x03hf\n"
            "01:00:00 Yellow: gg\n"
            "first person: recording slot 2, position records: 2\n");

  Outcome all = run({"show", "--all", file("game.rep")});
  // With --all they appear in file order. Frames 1 to 3 are under a second, so all three show as
  // 00:00:00.
  EXPECT_NE(all.out.find("00:00:00 ^2|\n00:00:00 ~320|240|0|0|\n00:00:00 ~321|240|0|0|\n"), std::string::npos) << all.out;

  Outcome json = run({"show", file("game.rep"), "--json"});
  EXPECT_EQ(json.status, 0);
  // The JSON object's first key is the file's path.
  EXPECT_EQ(json.out.rfind("{\"file\":", 0), 0u);
  for (const char* part : {"\"verdict\":\"good\"", "{\"frame\":460,\"time\":\"00:00:20\",\"text\":\"Boxer: gl \\u0003hf\",\"decoded\":\"Boxer: gl \\u0003hf\"}",
                           "\"first_person\":{\"slot\":2,\"position_records\":2}"})
    EXPECT_NE(json.out.find(part), std::string::npos) << part << " in " << json.out;
}

TEST_F(Tool, EmbedThenStripRestoresTheFileByteForByte) {
  const std::string replay = real_replay();
  put("game.rep", replay);
  put("lines.txt", lines_file);
  ASSERT_EQ(run({"embed", file("game.rep"), "--lines", file("lines.txt")}).status, 0);
  const std::string with_text = get("game.rep");

  // A second embed is refused with status 1 and leaves the file byte for byte as it was.
  Outcome again = run({"embed", file("game.rep"), "--lines", file("lines.txt")});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("already carries a Replay With Text section"), std::string::npos);
  EXPECT_EQ(get("game.rep"), with_text);

  Outcome stripped = run({"strip", file("game.rep")});
  EXPECT_EQ(stripped.status, 0) << stripped.err;
  EXPECT_EQ(get("game.rep"), replay);
  // With nothing left to strip, strip reports status 2 and changes nothing.
  EXPECT_EQ(run({"strip", file("game.rep")}).status, 2);
  EXPECT_EQ(get("game.rep"), replay);

  // A section with another tag after the tool's own section makes strip refuse with status 1,
  // rather than cut both away.
  put("foreign.rep", with_text + section("foreign", 0x41424344));
  EXPECT_EQ(run({"strip", file("foreign.rep")}).status, 1) << "a foreign section behind it is not cut away";
  EXPECT_EQ(get("foreign.rep"), with_text + section("foreign", 0x41424344));
}

TEST_F(Tool, VerifyGivesOneLineAFileAndTheWorstStatus) {
  const std::string replay = game_replay(1500, 1);
  // Each entry is a frame and a text. The check block from block_for ties the text to these replay
  // bytes. A section without it gives the verdict "absent" (absent.rep below).
  const std::string payload = entry(1, "banner") + entry(50, "gl hf");
  const std::string good = replay + section(payload + rwt_test::block_for(replay, payload));
  std::string bad = good;
  // The section starts with a 16-byte lead, and each entry's text starts 4 bytes into the entry.
  // Offset +5 is therefore the second letter of "banner", which becomes "bBnner".
  bad[replay.size() + 16 + 5] = 'B';  // the text changed after saving
  put("good.rep", good);
  put("bad.rep", bad);
  put("absent.rep", replay + section(payload));
  put("plain.rep", replay);
  // footer(0x7FFFFFF0) declares a section far larger than the file holds.
  put("damaged.rep", replay + rwt_test::footer(0x7FFFFFF0));
  put("notes.txt", "These are my notes for the final round");
  put("newer.rep", fixture("public-replay-1-21.rep"));
  const std::string cut = fixture("public-replay-cut-short.rep");
  // A correct section appended to a replay that is itself cut short still gets the verdict "cut
  // short".
  put("cut.rep", cut + section(payload + rwt_test::block_for(cut, payload)));
  // A name in the header edited after saving: the replay's own checksum and the check block
  // both break; the check block speaks.
  std::string korean = real_replay() + section(payload + rwt_test::block_for(real_replay(), payload));
  std::string renamed = korean;
  // XOR with 0x20 flips one bit, so the header byte always changes.
  renamed[300] = static_cast<char>(renamed[300] ^ 0x20);
  put("renamed.rep", renamed);
  struct Case {
    std::vector<std::string> files;
    int status;
    std::string last_line;
  };
  // The status of several files is the worst one, ranked 1 (bad) above 3 (error) above 4 (not a
  // replay, cut short) above 2 (absent, no section, newer) above 0. Example: missing (3), bad (1)
  // and plain (2) give 1; cut (4) and damaged (3) give 3. Lines come in argument order, so the
  // expected line is the last file's.
  const std::vector<Case> cases = {
      {{"good.rep"}, 0, "good.rep: good"},
      {{"good.rep", "bad.rep"}, 1, "bad.rep: bad"},
      {{"good.rep", "absent.rep"}, 2, "absent.rep: absent"},
      {{"good.rep", "plain.rep"}, 2, "plain.rep: no section"},
      {{"absent.rep", "missing.rep"}, 3, "missing.rep: error: cannot open: No such file or directory"},
      {{"damaged.rep"}, 3, "damaged.rep: error: damaged section: its size is larger than the file"},
      {{"missing.rep", "bad.rep", "plain.rep"}, 1, "plain.rep: no section"},
      {{"good.rep", "newer.rep"}, 2, "newer.rep: newer format (1.21 or later), no Velkor section possible"},
      {{"good.rep", "notes.txt"}, 4, "notes.txt: not a replay"},
      {{"plain.rep", "cut.rep"}, 4, "cut.rep: cut short (the file ends in the map's length)"},
      {{"cut.rep", "damaged.rep"}, 3, "damaged.rep: error: damaged section: its size is larger than the file"},
      {{"good.rep", "renamed.rep"}, 1, "renamed.rep: bad"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"verify"};
    for (const std::string& name : c.files) args.push_back(file(name));
    Outcome verified = run(args);
    EXPECT_EQ(verified.status, c.status) << c.last_line;
    std::size_t lines = 0;
    // Exactly one output line per file, errors included.
    for (char ch : verified.out) lines += ch == '\n' ? 1 : 0;
    EXPECT_EQ(lines, c.files.size());
    // Each line starts with the path exactly as it was given on the command line.
    EXPECT_NE(verified.out.find(dir.path() + "/" + c.last_line + "\n"), std::string::npos) << verified.out;
  }
}

TEST_F(Tool, ExportWritesTheTextLinesBesideTheReplayOnce) {
  const std::string replay = game_replay(800, 2);
  const std::string payload = entry(1, "banner") + entry(2, "^0|") + entry(3, "~1|2|3|4|") + entry(2300, "gg");
  put("game.rep", replay + section(payload + rwt_test::block_for(replay, payload)));
  // Export writes CR LF line endings and leaves out the ^ and ~ entries. Frame 2300 at 23 a second
  // is 100 seconds, which shows as 00:01:40.
  const std::string expected = "00:00:00 banner\r\n00:01:40 gg\r\n";

  Outcome exported = run({"export", file("game.rep")});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(get("game.rep.txt"), expected);

  // An existing export is never overwritten: status 1, and the earlier file keeps its content.
  put("game.rep.txt", "mine");
  Outcome refused = run({"export", file("game.rep")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("already exists, not overwritten"), std::string::npos);
  EXPECT_EQ(get("game.rep.txt"), "mine");

  // "-o -" sends the text to standard output. -o may come before or after the replay.
  EXPECT_EQ(run({"export", file("game.rep"), "-o", "-"}).out, expected);
  EXPECT_EQ(run({"export", "-o", file("chat.txt"), file("game.rep")}).status, 0);
  EXPECT_EQ(get("chat.txt"), expected);

  put("plain.rep", replay);
  // A replay without a section exports nothing (status 2) and leaves no empty .txt behind.
  EXPECT_EQ(run({"export", file("plain.rep")}).status, 2);
  EXPECT_FALSE(std::filesystem::exists(file("plain.rep.txt")));
}

TEST_F(Tool, DamagedReplaysGiveAClearMessageAndStatusThree) {
  const std::string replay = game_replay(700, 3);
  // The section's text data ends in sixteen 0x01 bytes, so it lacks the final NUL that the text
  // data must end in.
  std::string no_nul = replay + section(entry(1, "banner") + std::string(16, '\x01'));
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"too-large.rep", replay + rwt_test::footer(0xFFFFFFFF), "damaged section: its size is larger than the file"},
      {"no-nul.rep", no_nul, "damaged section: the text data does not end in a NUL byte"},
  };
  for (const Case& c : cases) {
    put(c.name, c.bytes);
    for (const char* command : {"show", "export", "strip"}) {
      // strip does not read the text, so it would succeed on this file instead of reporting the
      // damage.
      if (std::string(command) == "strip" && std::string(c.name) == "no-nul.rep") continue;  // strip reads no text
      Outcome r = run({command, file(c.name)});
      EXPECT_EQ(r.status, 3) << command << " " << c.name;
      // Every damage message is the program name, the path and the message on one line, and
      // nothing else.
      EXPECT_EQ(r.err, "velkor-rwt: " + file(c.name) + ": " + c.message + "\n") << command;
    }
  }
  // A folder named like a replay and a missing file are both errors (status 3).
  std::filesystem::create_directories(file("folder.rep"));
  EXPECT_EQ(run({"show", file("folder.rep")}).status, 3);
  EXPECT_EQ(run({"show", file("missing.rep")}).status, 3);
  const std::string whole = replay + section(entry(1, "banner"));
  // Losing the last 3 bytes breaks the footer. The tool then reports that there is no section
  // (status 2), not a damaged one.
  put("truncated.rep", whole.substr(0, whole.size() - 3));
  Outcome truncated = run({"show", file("truncated.rep")});
  EXPECT_EQ(truncated.status, 2);
  EXPECT_NE(truncated.err.find("no Replay With Text section"), std::string::npos);
}

TEST_F(Tool, RandomFilesNeverCrashIt) {
  for (u32 seed = 0; seed < 40; ++seed) {
    // Sizes run from 0 to 899 bytes. Even seeds also get a footer whose declared size is seed ×
    // 2654435761 (wrapping in u32) mod 2000. Its tag switches between two values every other even
    // seed.
    std::string bytes = rwt_test::replay_bytes(seed * 37 % 900, seed);
    if (seed % 2 == 0) bytes += rwt_test::footer(seed * 2654435761u % 2000, seed % 4 == 0 ? 0x41424344 : 0x52575420);
    put("random.rep", bytes);
    for (const char* command : {"show", "verify"}) {
      Outcome r = run({command, file("random.rep")});
      // Only verdict statuses 0 to 4 pass. A crash (-1), a usage status (64) or the sanitizer
      // status (86) fail the test, and run_program also fails it on any report.
      EXPECT_TRUE(r.status >= 0 && r.status <= 4) << command << " " << seed << r.err;
    }
  }
}

TEST_F(Tool, ASanitizerReportFailsTheRunWhateverTheStatus) {
  for (const char* fault : {"heap", "overflow"}) {
    Outcome faulty;
    // The fault program must make run_program report a failure whose message contains "sanitizer
    // report". EXPECT_NONFATAL_FAILURE checks that and keeps the failure from counting against
    // this test.
    EXPECT_NONFATAL_FAILURE(faulty = run_program(VELKOR_SANITIZER_FAULT, {fault}), "sanitizer report");
    // The status must be 86, not the 1 the fault program would return had the sanitizers let it go
    // on.
    EXPECT_EQ(faulty.status, sanitizer_status) << fault << ": not the 1 of a bad verdict";
  }
  // A run with no report keeps its own status and adds no failure.
  EXPECT_EQ(run_program(VELKOR_SANITIZER_FAULT, {"none"}).status, 1) << "a clean run keeps its own status";
}

TEST_F(Tool, StripCutsTheLeadOnlyWhenItIsZero) {
  const std::string data = entry(1, "banner") + entry(50, "gl hf");
  struct Case {
    const char* what;
    std::string replay;   // the game's bytes
    std::string section;  // what follows them
  };
  // The game bytes must end in bytes that are not zero (checked below). Otherwise strip could take
  // the replay's own tail for a zero lead.
  const std::string game = rwt_test::replay_bytes(700, 6);  // ends in bytes that are not zero
  // strip cuts a 16-byte lead only when it is all zero bytes. The third case has 8 zero bytes
  // ending the replay and no lead, and those bytes must stay. The last two have fewer than 16
  // bytes before the text, so there is no room for a lead.
  const std::vector<Case> cases = {
      {"written with its lead", game, section(data)},
      {"written without a lead", game, data + rwt_test::footer(static_cast<u32>(data.size()))},
      {"without a lead after zero bytes of the replay", game + std::string(8, '\0'),
       data + rwt_test::footer(static_cast<u32>(data.size()))},
      {"a replay of fewer than 16 bytes, no lead", "tiny", data + rwt_test::footer(static_cast<u32>(data.size()))},
      {"nothing but the section, no lead", "", data + rwt_test::footer(static_cast<u32>(data.size()))},
  };
  ASSERT_NE(game.substr(game.size() - 16), std::string(16, '\0'));
  for (const Case& c : cases) {
    put("game.rep", c.replay + c.section);
    Outcome stripped = run({"strip", file("game.rep")});
    EXPECT_EQ(stripped.status, 0) << c.what << ": " << stripped.err;
    EXPECT_EQ(get("game.rep"), c.replay) << c.what;
    // The removed count is the whole section, its lead included when it has one.
    EXPECT_EQ(stripped.out, file("game.rep") + ": removed " + std::to_string(c.section.size()) + " bytes\n") << c.what;
  }
}

TEST_F(Tool, ShowJsonStaysValidForNamesAndTextsThatAreNotUtf8) {
  const std::string replay = game_replay(600, 7);
  // The text mixes a code-page byte, bytes that are not valid UTF-8, a quote, a backslash and
  // control bytes. JSON must carry all of them and remain parseable.
  const std::string text = "caf\xE9 \x80\xFF \"q\" back\\slash \x01\x7F";
  const std::string payload = entry(1, text) + entry(2, "^0|");
  struct Case {
    std::string name;
    std::string json_name;  // how the name is written inside the quotes
  };
  const std::vector<Case> cases = {
      {"plain.rep", "plain.rep"},
      {"caf\xC3\xA9.rep", "caf\xC3\xA9.rep"},                 // UTF-8 stays
      {"caf\xE9.rep", "caf\\u00e9.rep"},                      // code page 1252 does not
      {"\xFF\xFE\xC3.rep", "\\u00ff\\u00fe\\u00c3.rep"},
      {"\xED\xA0\x80 surrogate.rep", "\\u00ed\\u00a0\\u0080 surrogate.rep"},
      {"quote\".rep", "quote\\\".rep"},
  };
  std::vector<std::string> outputs;
  for (const Case& c : cases) {
    put(c.name, replay + section(payload + rwt_test::block_for(replay, payload)));
    Outcome json = run({"show", "--json", file(c.name)});
    ASSERT_EQ(json.status, 0) << json.err;
    // The object must start with the escaped path of the file as it was given.
    EXPECT_NE(json.out.find("{\"file\":\"" + dir.path() + "/" + c.json_name + "\""), std::string::npos) << json.out;
    outputs.push_back("out" + std::to_string(outputs.size()) + ".json");
    // Each output is kept in its own file, so one python run parses them all.
    put(outputs.back(), json.out);
  }
  // Python's own parser, over UTF-8 as JSON text must be.
  std::vector<std::string> args = {"-c",
                                   "import json, sys\n"
                                   "for name in sys.argv[2:]:\n"
                                   "    data = json.loads(open(name, 'rb').read().decode('utf-8'))\n"
                                   "    assert data['lines'][0]['text'] == sys.argv[1], (name, data)\n",
                                   "caf\u00e9 \u0080\u00ff \"q\" back\\slash \u0001\u007f"};
  for (const std::string& name : outputs) args.push_back(file(name));
  // In the expected text, each byte of `text` is the code point of its value (0x80 as U+0080). So
  // the JSON "text" field keeps the stored bytes one for one.
  EXPECT_EQ(check("python3", args), 0);
}

// A tournament's folder: both formats, nested folders, a replay without a section, a damaged one,
// a text file, an unreadable file and awkward names; a row each, in verify's words.
TEST_F(Tool, ListGivesEveryFileOfAFolderOneHonestRow) {
  const std::string replay = game_replay(900, 11);
  const std::string payload = entry(1, "Replay saved by Alice with Velkor 1.0.0.0") + entry(460, "Alice: gl hf");
  const std::string good = replay + section(payload + rwt_test::block_for(replay, payload));
  std::string edited = good;
  // The same one-letter edit as in the verify test, which makes the verdict "bad".
  edited[replay.size() + 16 + 5] = 'B';
  const std::string folder = file("cup");
  std::filesystem::create_directories(folder + "/round 2/final");
  put("cup/good.rep", good);
  put("cup/round 2/edited.rep", edited);
  put("cup/round 2/newer.rep", fixture("public-replay-1-21.rep"));
  put("cup/round 2/final/plain.rep", real_replay());
  put("cup/damaged.rep", replay + rwt_test::footer(0x7FFFFFF0));
  put("cup/notes.txt", "These are my notes for the final round");
  put("cup/a,\"quoted\" game.rep", good);
  put("cup/locked.rep", good);
  // "back up" points at its parent folder. list must not loop through it, and it adds no row: the
  // row count below proves both.
  std::filesystem::create_directory_symlink("..", folder + "/round 2/back up");  // a loop
  // root can read a mode-0 file, so locked.rep's expected row changes under root.
  bool root = ::geteuid() == 0;  // permissions do not keep root out
  ASSERT_EQ(::chmod(file("cup/locked.rep").c_str(), 0), 0);

  struct Row {
    std::string name;  // under cup/
    std::string format;
    std::string word;
  };
  // Rows are expected in byte order of the path under cup/, subfolders included. For example,
  // "round 2/edited.rep" sorts before "round 2/final/plain.rep", which sorts before "round
  // 2/newer.rep". An unreadable file has no format, hence the empty string.
  std::vector<Row> rows = {
      {"a,\"quoted\" game.rep", "1.20 or older (imploded)", "good"},
      {"damaged.rep", "1.20 or older (imploded)", "error: damaged section: its size is larger than the file"},
      {"good.rep", "1.20 or older (imploded)", "good"},
      {"locked.rep", "", "error: cannot open: Permission denied"},
      {"notes.txt", "not a replay", "not a replay"},
      {"round 2/edited.rep", "1.20 or older (imploded)", "bad"},
      {"round 2/final/plain.rep", "1.20 or older (imploded)", "no section"},
      {"round 2/newer.rep", "1.21 or later (zlib)", "newer format (1.21 or later), no Velkor section possible"},
  };
  if (root) rows[3] = {"locked.rep", "1.20 or older (imploded)", "good"};

  Outcome listed = run({"list", folder});
  // edited.rep is bad, so the status is 1 by verify's ranking. Standard error is empty because no
  // terminal is there for a progress line.
  EXPECT_EQ(listed.status, 1) << listed.err;
  EXPECT_EQ(listed.err, "");
  std::vector<std::string> lines;
  // Splits the output at each newline into lines without their newline.
  for (std::size_t at = 0; at < listed.out.size();) {
    std::size_t end = listed.out.find('\n', at);
    lines.push_back(listed.out.substr(at, end - at));
    at = end + 1;
  }
  // A heading line, then one line per file.
  ASSERT_EQ(lines.size(), rows.size() + 1) << listed.out;
  std::size_t verdict_column = lines[0].find("verdict");
  EXPECT_EQ(lines[0].rfind("file ", 0), 0u) << lines[0];
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& line = lines[i + 1];
    EXPECT_EQ(line.rfind(folder + "/" + rows[i].name + "  ", 0), 0u) << line;
    // Aligned in a terminal's columns: a line of ASCII has its verdict under the heading.
    bool ascii = std::all_of(line.begin(), line.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    // Only all-ASCII lines are checked against the heading's column. A line with other bytes
    // (plain.rep's player names) is only checked to end in two spaces and its word.
    if (ascii) {
      EXPECT_EQ(line.substr(verdict_column), rows[i].word) << line;
    } else {
      EXPECT_EQ(line.substr(line.size() - rows[i].word.size() - 2), "  " + rows[i].word) << line;
    }
    if (!rows[i].format.empty()) {
      EXPECT_NE(line.find("  " + rows[i].format + "  "), std::string::npos) << line;
    }
  }
  EXPECT_NE(listed.out.find("  2023-11-14 22:13:31  "), std::string::npos) << "good.rep's start time\n" << listed.out;
  // Game length uses 42 ms a frame: 2011 frames × 42 ms is 84 seconds, shown as 00:01:24. Chat
  // lines use 23 frames a second instead.
  for (const char* part : {"  Stand-in  ", "  Alice (Zerg, APM 0), Bob (Protoss, APM 0)  ", "  00:01:24  good\n"})
    EXPECT_NE(listed.out.find(part), std::string::npos) << part << " in\n" << listed.out;

  // The same words as verify, file by file.
  std::vector<std::string> verify = {"verify"};
  // verify over the same paths must give each file the same word as its list row.
  for (const Row& row : rows) verify.push_back(folder + "/" + row.name);
  Outcome verified = run(verify);
  for (const Row& row : rows)
    EXPECT_NE(verified.out.find(folder + "/" + row.name + ": " + row.word + "\n"), std::string::npos) << row.name;

  // CSV and JSON as programs read them: Python's csv and json modules.
  Outcome csv = run({"list", "--csv", folder});
  Outcome json = run({"list", folder, "--json"});
  EXPECT_EQ(csv.status, 1);
  EXPECT_EQ(json.status, 1);
  put("list.csv", csv.out);
  put("list.json", json.out);
  std::string expected;
  // Tab-separated name, format and verdict per expected row, for the python check to read.
  for (const Row& row : rows) expected += row.name + "\t" + row.format + "\t" + row.word + "\n";
  put("expected", expected);
  // The script checks that every CSV record ends in CR LF, that the heading names the seven
  // columns, and that each record and JSON row gives the expected path, format and verdict.
  // Duration and start time must agree between CSV and JSON. It also checks good.rep's players and
  // its 2011 frames, and plain.rep's status, verdict and player column.
  EXPECT_EQ(check("python3", {"-c",
                              "import csv, io, json, sys\n"
                              "folder, csv_file, json_file, expected = sys.argv[1:]\n"
                              "raw = open(csv_file, 'rb').read()\n"
                              "assert raw.count(b'\\r\\n') == raw.count(b'\\n'), 'records end in CR LF'\n"
                              "records = list(csv.reader(io.StringIO(raw.decode('utf-8'), newline='')))\n"
                              "assert records[0] == ['file', 'format', 'date (UTC)', 'map', 'players', 'length', 'verdict'], records[0]\n"
                              "rows = json.loads(open(json_file, 'rb').read().decode('utf-8'))\n"
                              "want = [line.split('\\t') for line in open(expected).read().splitlines()]\n"
                              "assert len(records) == len(want) + 1 and len(rows) == len(want), (records, rows)\n"
                              "for (name, form, word), record, row in zip(want, records[1:], rows):\n"
                              "    path = folder + '/' + name\n"
                              "    assert record[0] == path and record[1] == form and record[6] == word, (record, name)\n"
                              "    assert row['file'] == path and row['result'] == word, (row, name)\n"
                              "    assert row['format_text'] == (form or None), row\n"
                              "    if row['frames'] is not None:\n"
                              "        assert record[5] == row['duration'] and record[2] == row['start_time'][:19].replace('T', ' '), (record, row)\n"
                              "good = [r for r in rows if r['file'].endswith('/good.rep')][0]\n"
                              "assert good['players'] == [{'name': 'Alice', 'race': {'id': 0, 'name': 'Zerg'}, 'apm': 0},\n"
                              "                           {'name': 'Bob', 'race': {'id': 2, 'name': 'Protoss'}, 'apm': 0}], good\n"
                              "assert good['verdict'] == 'good' and good['status'] == 0 and good['frames'] == 2011, good\n"
                              "plain = [r for r in rows if r['file'].endswith('/plain.rep')][0]\n"
                              "assert plain['verdict'] is None and plain['status'] == 2 and plain['start_time'] == '2001-06-26T07:02:57Z', plain\n"
                              "assert [r for r in records if r[0].endswith('plain.rep')][0][4] == '\\ub625\\ub300\\uac00\\ub9ac\\uace8\\ub9ac\\uc557 (Terran, APM 177), \\u5929TerraN\\u4e0a (Terran, APM 149)'\n",
                              folder, file("list.csv"), file("list.json"), file("expected")}),
            0);

  // The web checker's row and CSV record of a file are the tool's.
  for (const Row& row : rows) {
    const std::string path = folder + "/" + row.name;
    // The report is built from the file's bytes, which the unreadable file never gives.
    if (row.format.empty()) continue;  // unreadable: the page never gets its bytes
    // The in-process report's "csv" member is its last one and must be the tool's CSV record as a
    // JSON string.
    std::string report = check_report_json(get("cup/" + row.name), path);
    std::string record = report.substr(report.find(",\"csv\":") + 7);
    // CSV quotes a field holding a comma and doubles the quotes inside it. Searching for the
    // opening quote plus the path up to its first quote finds the record without rebuilding that
    // escaping.
    std::size_t at = csv.out.find("\n" + (row.name.find(',') != std::string::npos ? "\"" + path.substr(0, path.find('"')) : path));
    ASSERT_NE(at, std::string::npos) << row.name;
    // The record runs from after the preceding newline up to and including its own CR LF, which
    // the report's string carries too.
    std::string tool_record = csv.out.substr(at + 1, csv.out.find('\n', at + 1) - at);
    EXPECT_EQ(record, json_string(tool_record.c_str(), true) + "}") << row.name;
    std::string json_row = json.out.substr(json.out.find("{\"file\":" + json_string(path.c_str(), true)));
    json_row = json_row.substr(0, json_row.find('\n'));
    // Rows of the JSON array sit one per line, separated by commas, so the row's trailing comma is
    // dropped before it is looked for in the report.
    if (json_row.back() == ',') json_row.pop_back();
    EXPECT_NE(report.find(",\"row\":" + json_row + ",\"csv\":"), std::string::npos) << row.name << ": " << report;
  }

  // Exit statuses as verify's, over folders and files.
  struct Case {
    std::vector<std::string> arguments;  // under cup/
    int status;
  };
  // Folders and files mix freely, and their statuses combine in the same order as verify's.
  const std::vector<Case> cases = {
      {{"good.rep"}, 0},
      {{"good.rep", "round 2"}, 1},
      {{"good.rep", "round 2/final"}, 2},
      {{"good.rep", "round 2/newer.rep"}, 2},
      {{"round 2/final", "notes.txt"}, 4},
      {{"notes.txt", "damaged.rep", "round 2/final"}, 3},
      {{"good.rep", "missing.rep"}, 3},
      {{"round 2/final/plain.rep", "missing folder/"}, 3},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"list"};
    for (const std::string& name : c.arguments) args.push_back(folder + "/" + name);
    EXPECT_EQ(run(args).status, c.status) << c.arguments.back();
  }
  // A file that cannot be opened still gets a full CSV record: six commas for seven columns, empty
  // except the path and the error.
  Outcome one = run({"list", "--csv", folder + "/missing.rep"});
  EXPECT_EQ(one.out, list_csv_header() + folder + "/missing.rep,,,,,,error: cannot open: No such file or directory\r\n");
  ::chmod(file("cup/locked.rep").c_str(), 0644);
}

// The progress line goes to a terminal only, rewritten in place, for more than 50 files.
TEST_F(Tool, ListShowsProgressOnATerminalOnly) {
  std::filesystem::create_directory(file("many"));
  // 51 files is one more than the threshold for a progress line.
  for (int i = 0; i < 51; ++i) put("many/" + std::to_string(i) + ".txt", "not a replay");
  Outcome piped = run({"list", file("many")});
  // All 51 are not replays, hence status 4. With standard error piped, no progress is written.
  EXPECT_EQ(piped.status, 4);
  EXPECT_EQ(piped.err, "");
  // Python's pty gives the tool a terminal for standard error; the table goes elsewhere.
  const std::string terminal =
      "import os, pty, sys\n"
      "out = []\n"
      "def read(fd):\n"
      "    data = os.read(fd, 4096)\n"
      "    out.append(data)\n"
      "    return data\n"
      "status = pty.spawn(['sh', '-c', 'exec \"$0\" list \"$1\" >/dev/null', sys.argv[1], sys.argv[2]], read)\n"
      "text = b''.join(out).decode()\n"
      "open(sys.argv[3], 'w').write(text)\n";
  // pty.spawn gives the child a terminal, and sh sends standard output to /dev/null. So what the
  // reader collects is standard error alone.
  EXPECT_EQ(check("python3", {"-c", terminal, VELKOR_RWT, file("many"), file("progress")}), 0);
  std::string progress = get("progress");
  // Each progress line starts with a carriage return so it overwrites the last. The final one also
  // ends in a carriage return.
  for (const char* part : {"\rchecked 1 of 51 replays", "\rchecked 51 of 51 replays\r"})
    EXPECT_NE(progress.find(part), std::string::npos) << part << " in " << progress;
  // Adding 51.txt and removing 49.txt and 50.txt leaves 50 files, at the threshold, so no progress
  // line is written.
  put("many/51.txt", "");
  std::filesystem::remove(file("many/50.txt"));
  std::filesystem::remove(file("many/49.txt"));
  EXPECT_EQ(check("python3", {"-c", terminal, VELKOR_RWT, file("many"), file("progress")}), 0);
  EXPECT_EQ(get("progress"), "") << "50 files: no progress line";
}

// A replay of the picture tests: the banner, a header, view positions and chat lines.
std::string picture_lines(const std::vector<std::string>& chat) {
  // The first line at frame 1 is the banner, then a ^ header line.
  std::string lines = "1\tReplay saved by Alice with Velkor 1.0.0.0\n1\t^1|\n";
  // 920 view positions, one a frame. Frames 1 to 699 rest at 1024 × 768 and the other 221 at 2048
  // × 96, which the last check of the picture test relies on.
  for (u32 f = 1; f <= 920; ++f)
    lines += std::to_string(f) + "\t~320|240|" + std::to_string(f < 700 ? 1024 : 2048) + "|" +
             std::to_string(f < 700 ? 768 : 96) + "|\n";
  u32 frame = 921;
  // The first chat line falls at frame 944, and each next one 23 frames (a second) later.
  for (const std::string& text : chat) lines += std::to_string(frame += 23) + "\t" + text + "\n";
  return lines;
}

TEST_F(Tool, PictureOfAnyGameTextIsValidSvg) {
  struct Case {
    std::string text;
    std::string svg;  // the line's title in the picture, after its time
  };
  // XML's five special characters are escaped. Colour bytes change only the labels, and other
  // control bytes and CR show as \xNN. Bytes above 0x7F are decoded by code page 1252, with 0x81
  // (unassigned there) kept as \x81. Text that looks like an entity is escaped again, so "&amp;"
  // becomes "&amp;amp;".
  const std::vector<Case> cases = {
      {"Alice: \"quotes\" & 'apostrophes'", "Alice: &quot;quotes&quot; &amp; &apos;apostrophes&apos;"},
      {"Bob: <b>not markup</b> ]]> <!-- -->", "Bob: &lt;b&gt;not markup&lt;/b&gt; ]]&gt; &lt;!-- --&gt;"},
      // Colour bytes colour the labels and leave the plain title; the others show as \xNN.
      {"\x01\x02\x03\x04\x05\x06\x07\x08\t\x0B\x0C\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x7F",
       "\\x09\\x0B\\x0C\\x12\\x13\\x14\\x1A\\x7F"},
      {"a\rb", "a\\x0Db"},
      {"caf\xE9 \x80 \x81 \x9F \xA0 \xFF", "caf\xC3\xA9 \xE2\x82\xAC \\x81 \xC5\xB8 \xC2\xA0 \xC3\xBF"},
      {"&amp; &#x1; &#0;", "&amp;amp; &amp;#x1; &amp;#0;"},
  };
  std::vector<std::string> chat;
  for (const Case& c : cases) chat.push_back(c.text);
  const std::string replay = game_replay(900, 8);
  // The title must show this name decoded to UTF-8 and escaped for XML.
  const std::string name = "caf\xE9 <&> game.rep";  // a name that is neither UTF-8 nor XML
  put(name, replay);
  put("lines.txt", picture_lines(chat));
  ASSERT_EQ(run({"embed", file(name), "--lines", file("lines.txt")}).status, 0);

  Outcome drawn = run({"picture", file(name)});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  // Without -o, the picture is written beside the replay with ".svg" added.
  EXPECT_EQ(drawn.out, "wrote the picture to " + file(name) + ".svg\n");
  // xmllint checks that the SVG is well-formed without fetching anything. rsvg-convert must render
  // it to a PNG larger than 1000 bytes.
  EXPECT_EQ(check(XMLLINT, {"--noout", "--nonet", file(name + ".svg")}), 0);
  EXPECT_EQ(check(RSVG_CONVERT, {"--format=png", "-o", file("picture.png"), file(name + ".svg")}), 0);
  EXPECT_GT(get("picture.png").size(), 1000u);

  const std::string svg = get(name + ".svg");
  EXPECT_NE(svg.find("<title>caf\xC3\xA9 &lt;&amp;&gt; game.rep: Integrity OK</title>"), std::string::npos);
  u32 frame = 921;
  for (const Case& c : cases) {
    frame += 23;
    char time[16];
    // The time is frame / 23 seconds. The first line's 944 gives 41, so "00:00:41".
    std::snprintf(time, sizeof time, "00:00:%02u", frame / 23);
    // Each chat line is a mark group carrying its frame, with the time and escaped text as its
    // title.
    std::string mark = "<g class=\"mark\" data-frame=\"" + std::to_string(frame) + "\"><title>" + time + " " + c.svg + "</title>";
    EXPECT_NE(svg.find(mark), std::string::npos) << mark;
  }
  EXPECT_NE(svg.find("data-map-x=\"1024\" data-map-y=\"768\""), std::string::npos) << "the view rested there longest";
}

TEST_F(Tool, PictureIsWrittenOnceBesideTheReplayLikeTheExport) {
  const std::string replay = game_replay(800, 9);
  const std::string payload = entry(1, "banner") + entry(2300, "gg");
  put("game.rep", replay + section(payload + rwt_test::block_for(replay, payload)));

  Outcome drawn = run({"picture", file("game.rep")});
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  const std::string svg = get("game.rep.svg");
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_NE(svg.find("<title>00:01:40 gg</title>"), std::string::npos);

  put("game.rep.svg", "mine");
  Outcome refused = run({"picture", file("game.rep")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "velkor-rwt: " + file("game.rep.svg") + ": already exists, not overwritten\n");
  EXPECT_EQ(get("game.rep.svg"), "mine");
  EXPECT_EQ(run({"picture", file("game.rep"), "-o", "-"}).out, svg);
  EXPECT_EQ(run({"picture", "-o", file("other.svg"), file("game.rep")}).status, 0);
  EXPECT_EQ(get("other.svg"), svg);
  // -o naming an existing file is refused just like the default name.
  EXPECT_EQ(run({"picture", file("game.rep"), "-o", file("other.svg")}).status, 1);

  put("plain.rep", replay);
  Outcome plain = run({"picture", file("plain.rep")});
  // Unlike export's status 2, a replay without a section still gets a page, with status 0.
  EXPECT_EQ(plain.status, 0) << "a replay without a section still gets its page";
  EXPECT_NE(get("plain.rep.svg").find("No Replay With Text section"), std::string::npos);
  EXPECT_EQ(check(XMLLINT, {"--noout", file("plain.rep.svg")}), 0);

  put("damaged.rep", replay + rwt_test::footer(0x7FFFFFF0));
  Outcome damaged = run({"picture", file("damaged.rep")});
  EXPECT_EQ(damaged.status, 3);
  EXPECT_EQ(damaged.err, "velkor-rwt: " + file("damaged.rep") + ": damaged section: its size is larger than the file\n");
  // A damaged section or a missing file ends with status 3 and leaves no picture file behind.
  EXPECT_FALSE(std::filesystem::exists(file("damaged.rep.svg")));
  EXPECT_EQ(run({"picture", file("missing.rep")}).status, 3);
  EXPECT_FALSE(std::filesystem::exists(file("missing.rep.svg")));
}

TEST_F(Tool, EmbedRefusesLinesItCannotStore) {
  const std::string replay = game_replay(600, 4);
  struct Case {
    std::string lines;
    std::string message;
  };
  // Frames must lie between 1 and 4294967294, and must not decrease (equal frames pass, as
  // lines_file shows). 99999999999 does not fit in 32 bits and is reported as not a decimal
  // number.
  const std::vector<Case> cases = {
      {"1\tok\nno tab here\n", "lines.txt:2: expected a frame, a tab and the text"},
      {"0\tframe zero\n", "lines.txt:1: the frame must lie between 1 and 4294967294"},
      {"4294967295\tthe end marker\n", "lines.txt:1: the frame must lie between 1 and 4294967294"},
      {"12x\ttext\n", "lines.txt:1: the frame is not a decimal number"},
      {"99999999999\ttext\n", "lines.txt:1: the frame is not a decimal number"},
      {"50\tlater\n40\tsooner\n", "lines.txt:2: the frame is smaller than the one before"},
      {"5\t\n", "lines.txt:1: the text is empty"},
      {std::string("5\ta\0b\n", 6), "lines.txt:1: the text holds a NUL byte"},
  };
  for (const Case& c : cases) {
    put("game.rep", replay);
    put("lines.txt", c.lines);
    Outcome r = run({"embed", file("game.rep"), "--lines", file("lines.txt")});
    EXPECT_EQ(r.status, 3) << c.message;
    // The message begins with "lines.txt:", so file() turns it into the lines file's full path
    // followed by the line number.
    EXPECT_EQ(r.err, "velkor-rwt: " + file(c.message) + "\n");
    // A refused embed leaves the replay untouched.
    EXPECT_EQ(get("game.rep"), replay);
  }
}

TEST_F(Tool, EmbedReadsStandardInput) {
  const std::string replay = game_replay(100, 12);
  put("game.rep", replay);
  // "--lines -" reads the lines from standard input. Frame 7 shows as 00:00:00.
  Outcome r = run({"embed", file("game.rep"), "--lines", "-"}, "7\thello\n");
  EXPECT_EQ(r.status, 0) << r.err;
  Outcome shown = run({"show", file("game.rep")});
  EXPECT_NE(shown.out.find("\n\nIntegrity OK\n00:00:00 hello\n"), std::string::npos) << shown.out;
}

// Only a whole replay of the format the plugin plays takes a section: anything else is left as
// it was, with the reason.
TEST_F(Tool, EmbedRefusesWhatIsNotAWholeReplayOfTheOlderFormat) {
  std::string korean = real_replay();
  std::string flipped = korean;
  flipped[120] = static_cast<char>(flipped[120] ^ 0x55);
  // The commands' length (at 225, in its section at 213) past any game, its checksum matching.
  std::string huge = korean;
  // 0x7FFFFFFF in little-endian order, a length past anything a game writes.
  const u8 length[] = {0xFF, 0xFF, 0xFF, 0x7F};
  for (int i = 0; i < 4; ++i) huge[225 + i] = static_cast<char>(length[i]);
  // The section's stored checksum is the complement of the data's CRC-32. With it rewritten, this
  // section passes its checksum and only the declared size is wrong.
  u32 checksum = crc32_of(length, 4) ^ 0xFFFFFFFF;
  // The 4-byte section starts at 213: checksum, chunk count and chunk length, then the stored
  // length at 225. The checksum goes in little-endian, byte by byte.
  for (int i = 0; i < 4; ++i) huge[213 + i] = static_cast<char>(checksum >> (8 * i));
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;
  };
  // Each case ends with status 4, the reason followed by ": nothing embedded", and the file
  // unchanged. An empty file counts as not a replay.
  const std::vector<Case> cases = {
      {"newer.rep", fixture("public-replay-1-21.rep"), "newer format (1.21 or later), no Velkor section possible"},
      {"notes.txt", "These are my notes for the final round", "not a replay"},
      {"empty.rep", "", "not a replay"},
      {"cut.rep", fixture("public-replay-cut-short.rep"), "cut short (the file ends in the map's length)"},
      {"half.rep", korean.substr(0, korean.size() / 2), "cut short (the file ends in the commands)"},
      {"flipped.rep", flipped, "damaged replay (the header does not unpack or fails its checksum)"},
      {"huge.rep", huge, "damaged replay (the commands declare more bytes than a game writes)"},
  };
  for (const Case& c : cases) {
    put(c.name, c.bytes);
    Outcome r = run({"embed", file(c.name), "--lines", "-"}, "7\thello\n");
    EXPECT_EQ(r.status, 4) << c.name;
    EXPECT_EQ(r.err, "velkor-rwt: " + file(c.name) + ": " + c.reason + ": nothing embedded\n");
    EXPECT_EQ(get(c.name), c.bytes) << c.name;
  }
}

TEST_F(Tool, HelpForEachCommandAndUsageErrors) {
  for (const char* command : {"show", "verify", "list", "export", "picture", "embed", "strip"}) {
    // Every command's --help succeeds, and its output starts with that command's usage line.
    Outcome help = run({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_EQ(help.out.rfind(std::string("usage: velkor-rwt ") + command, 0), 0u) << help.out;
  }
  EXPECT_EQ(run({"--help"}).out.rfind("usage: velkor-rwt COMMAND", 0), 0u);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each usage error exits with 64, and standard error starts with the program name and the
  // message. More text may follow.
  for (const Case& c : std::vector<Case>{{{}, "no command"},
                                         {{"frobnicate"}, "unknown command frobnicate"},
                                         {{"show"}, "show takes one FILE"},
                                         {{"show", "a", "b"}, "show takes one FILE"},
                                         {{"show", "--colour", "a"}, "unknown option --colour"},
                                         {{"verify"}, "verify takes at least one FILE"},
                                         {{"list"}, "list takes at least one FOLDER or FILE"},
                                         {{"list", "--csv", "a", "--json"}, "list takes --json or --csv, not both"},
                                         {{"export", "a", "-o"}, "-o needs a value"},
                                         {{"picture"}, "picture takes one FILE"},
                                         {{"picture", "a", "-o", ""}, "-o needs a file name"},
                                         {{"embed", "a"}, "embed needs --lines LINES"}}) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, 64) << c.message;
    EXPECT_EQ(r.err.rfind("velkor-rwt: " + c.message + "\n", 0), 0u) << r.err;
  }
}

// The web checker's report holds what show --json prints and what picture draws for the same
// bytes, and what show says instead where it lists nothing.
TEST_F(Tool, CheckReportIsWhatShowJsonAndPictureGive) {
  const std::string replay = game_replay(900, 5);
  const std::string payload = entry(1, "Replay saved by Boxer with Velkor 1.0.0.0") + entry(2, "^1|") +
                              entry(3, "~320|240|64|96|") + entry(460, "Boxer: <img src=x onerror=alert(1)> \"&\xE9\x03");
  const std::string good = replay + section(payload + rwt_test::block_for(replay, payload));
  std::string edited = good;
  // Offset +4 is the first letter of the first entry's text, so "Replay saved by" becomes "replay
  // saved by".
  edited[replay.size() + 16 + 4] = 'r';  // "replay saved by": the text changed after saving
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    const char* verdict;        // in the listing; "" without one
    bool actions_only = false;  // no section, but the players' actions to draw
  };
  // show exits 0 for good, bad and absent verdicts alike; only verify ranks them. The newer-format
  // replay has no section, but its players' actions are still drawn.
  const std::vector<Case> cases = {
      {"good.rep", good, 0, "good"},
      {"edited.rep", edited, 0, "bad"},
      {"absent.rep", replay + section(payload), 0, "absent"},
      {"plain.rep", replay, 2, ""},
      {"empty.rep", "", 4, ""},
      {"newer.rep", fixture("public-replay-1-21.rep"), 2, "", true},
      {"too-large.rep", replay + rwt_test::footer(0xFFFFFFFF), 3, ""},
      {"no-nul.rep", replay + section(entry(1, "banner") + std::string(16, '\x01')), 3, ""},
  };
  for (const Case& c : cases) {
    put(c.name, c.bytes);
    // The report is built in-process from the bytes and the bare name. The tool sees the full
    // path, hence the replacement further down.
    std::string report = check_report_json(c.bytes, c.name);
    // The row alone, for a table of many replays: the same status, row, CSV record and colours.
    std::size_t colours_at = report.find(",\"colours\":"), row_at = report.find(",\"row\":");
    std::string colours = report.substr(colours_at, row_at - colours_at);
    std::string row_and_csv = report.substr(row_at, report.size() - 1 - row_at);
    EXPECT_EQ(list_report_json(c.bytes, c.name),
              "{\"status\":" + std::to_string(c.status) + row_and_csv + colours + "}")
        << c.name;
    EXPECT_EQ(report.rfind("{\"status\":" + std::to_string(c.status) + ",", 0), 0u) << c.name << ": " << report;

    // show --json prints its object whatever the file is; the report holds the same one, and
    // the last thing show says on standard error as its error.
    Outcome shown = run({"show", "--json", file(c.name)});
    EXPECT_EQ(shown.status, c.status) << c.name;
    if (c.status == 0) {
      EXPECT_NE(shown.out.find(std::string("\"verdict\":\"") + c.verdict + "\""), std::string::npos) << shown.out;
    }
    // Drops the final newline of show's output.
    std::string listing = shown.out.substr(0, shown.out.size() - 1);  // its newline
    std::string path = json_string(file(c.name).c_str(), true);
    ASSERT_NE(listing.find(path), std::string::npos) << c.name << ": " << shown.out;
    // Puts the bare name where the escaped path stood, so the listing matches the one in the
    // report.
    listing.replace(listing.find(path), path.size(), json_string(c.name));
    std::string error = "null";
    // The error is the last message show wrote for this file, without its newline. It is null when
    // the status is 0 or show wrote nothing.
    if (c.status != 0 && !shown.err.empty()) {
      std::size_t last = shown.err.rfind("velkor-rwt: " + file(c.name) + ": ");
      std::size_t from = last + ("velkor-rwt: " + file(c.name) + ": ").size();
      error = json_string(shown.err.substr(from, shown.err.size() - from - 1).c_str());
    }
    EXPECT_NE(report.find(",\"error\":" + error + ",\"show\":" + listing + ",\"svg\":"), std::string::npos)
        << c.name << ": " << report;

    // The card's picture: the drawings of velkor-rwt picture, byte for byte, without the heading
    // that the card shows itself; none where neither the section nor the players' actions give
    // something to draw.
    Outcome picture = run({"picture", file(c.name), "-o", "-"});
    std::string after_svg = report.substr(report.find(",\"svg\":") + 7);
    std::string svg = after_svg.substr(0, after_svg.find(",\"colours\":"));
    // With neither a verdict nor actions to draw, the report's svg is null and there is no picture
    // to compare.
    if (c.verdict[0] == '\0' && !c.actions_only) {
      EXPECT_EQ(svg, "null") << c.name;
      continue;
    }
    const std::string& page = picture.out;
    std::size_t drawings = page.find("<g class=\"drawings\" transform=\"translate(0 ");
    ASSERT_NE(drawings, std::string::npos) << c.name;
    EXPECT_NE(page.find("<text class=\"title\""), std::string::npos) << "the tool's own page keeps its heading";
    // The drawings after the group's opening tag are escaped as a JSON string and stripped of
    // their quotes. The card's svg string, which still has its quotes, must end with them right
    // before its closing quote.
    std::string drawn = json_string(page.substr(page.find('>', drawings) + 1).c_str(), true);
    drawn = drawn.substr(1, drawn.size() - 2);  // its quotes
    EXPECT_TRUE(svg.size() > drawn.size() && svg.compare(svg.size() - 1 - drawn.size(), drawn.size(), drawn) == 0)
        << c.name << ": the card's drawings differ from velkor-rwt picture's";
    // The card leaves out the title, facts and verdict that the tool's own page draws.
    for (const char* heading : {"class=\\\"title\\\"", "class=\\\"facts\\\"", "class=\\\"verdict "})
      EXPECT_EQ(svg.find(heading), std::string::npos) << c.name << ": " << heading << " in the card's picture";
    // With no heading above them, the card's drawings sit at offset 0.
    EXPECT_NE(svg.find("translate(0 0.0)"), std::string::npos) << c.name;
  }
}

}  // namespace

namespace {

// show, its JSON and the picture of a real replay of each format: the replay's facts first.
TEST_F(Tool, ShowTellsWhatTheReplayItselfHolds) {
  struct Case {
    const char* file;
    int status;
    std::vector<std::string> lines;  // in show's output, in this order
    std::vector<std::string> json;   // in show --json
  };
  // Status 2 means no section or a newer format; 4 means cut short. At 42 ms a frame, 715 frames
  // are 00:00:30 and 30979 are 00:21:41.
  const std::vector<Case> cases = {
      {"public-replay-1-21.rep",
       2,
       {"replay: 1.21 or later (zlib), Brood War\n", "title: u\n",
        "map: \\x07\xEC\xA0\x9C" "3\xEC\x84\xB8\xEA\xB3\x84(Third World) \\x05 (128 x 112)\n", "game: Melee, Fastest\n",
        "started: 2020-01-13 02:08:08 UTC\n", "length: 00:00:30 (715 frames)\n", "text: UTF-8\n", "players:\n",
        "  u: Terran, team 1, Blue, APM 6, EAPM 6\n", "  Sargas Tribe: Protoss, team 1, Teal, computer\n",
        "\nnewer format (1.21 or later), no Velkor section possible\n"},
       {"\"format\":\"zlib\"", "\"problem\":\"newer format (1.21 or later), no Velkor section possible\"", "\"whole\":true", "\"frames\":715", "\"duration\":\"00:00:30\"",
        "\"start_time\":\"2020-01-13T02:08:08Z\"", "\"type\":{\"id\":2,\"name\":\"Melee\"}",
        "{\"slot_id\":1,\"id\":255,\"type\":\"computer\",\"race\":{\"id\":2,\"name\":\"Protoss\"},\"team\":1,"
        "\"color\":{\"id\":2,\"name\":\"Teal\"},\"observer\":false,\"name\":\"Sargas Tribe\",\"name_bytes\":\"Sargas Tribe\","
        "\"apm\":null,\"eapm\":null,\"actions\":null,\"effective_actions\":null,\"ineffective\":null,"
        "\"apm_per_minute\":null,\"left_frame\":null,\"left_time\":null}",
        "\"apm\":6,\"eapm\":6,\"actions\":3,\"effective_actions\":3,", "\"apm_per_minute\":[3],\"left_frame\":null",
        "\"winner\":null", "\"verdict\":\"none\"", "\"lines\":[]"}},
      {"public-replay-1.rep",
       2,
       {"game: Top vs Bottom, Fastest\n", "started: 2025-04-27 08:32:49 UTC\n", "length: 00:21:41 (30979 frames)\n",
        "  [z]home: Zerg, team 1, Red, APM 322, EAPM 260, left at 00:21:38\n",
        "  IlIIlIlIlIIllII: Terran, team 2, Orange, APM 322, EAPM 227\n", "winner (inferred): team 2 (IlIIlIlIlIIllII)\n"},
       {"\"map_width\":128,\"map_height\":96", "\"left_frame\":30924,\"left_time\":\"00:21:38\"}",
        "\"winner\":{\"team\":2,\"players\":[1],\"inferred\":true}"}},
      {"public-replay-korean-map.rep",
       2,
       {"map: \\x07\xED\x88\xAC\xED\x98\xBC \\x051.3 (128 x 128)\n", "game: Use Map Settings, Fastest\n",
        "text: code page 949 (chosen from the replay's own text)\n", "  Light[aLive]: Terran, team 1, Red, APM 257, EAPM 212, left at 00:31:09\n",
        "winner (inferred): Minus)Candy\n"},
       {"\"code_page\":\"949\"", "\"winner\":{\"team\":null,\"players\":[1],\"inferred\":true}"}},
      {"public-replay-korean-names.rep",
       2,
       {"  \xEB\x98\xA5\xEB\x8C\x80\xEA\xB0\x80\xEB\xA6\xAC\xEA\xB3\xA8\xEB\xA6\xAC\xEC\x95\x97: Terran, team 0, Orange, APM 177, EAPM 157\n",
        "\nno Velkor section\n"},
       {"\"name\":\"\xEB\x98\xA5\xEB\x8C\x80\xEA\xB0\x80\xEB\xA6\xAC\xEA\xB3\xA8\xEB\xA6\xAC\xEC\x95\x97\",\"name_bytes\":\"\\u00b6\\u00cb"}},
      {"public-replay-cut-short.rep",
       4,
       {"replay: 1.20 or older (imploded), Brood War\n", "problem: cut short (the file ends in the map's length)\n"},
       {"\"format\":\"imploded\"", "\"problem\":\"cut short (the file ends in the map's length)\"", "\"whole\":false"}},
  };
  // Lines are looked for in order: each search starts after the previous match.
  for (const Case& c : cases) {
    put(c.file, fixture(c.file));
    Outcome shown = run({"show", file(c.file)});
    EXPECT_EQ(shown.status, c.status) << c.file << shown.err;
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      std::size_t found = shown.out.find(line, at);
      EXPECT_NE(found, std::string::npos) << c.file << ": " << line << " after " << at << " in\n" << shown.out;
      if (found != std::string::npos) at = found + line.size();
    }
    Outcome json = run({"show", "--json", file(c.file)});
    EXPECT_EQ(json.status, c.status);
    for (const std::string& part : c.json) EXPECT_NE(json.out.find(part), std::string::npos) << part << " in " << json.out;
  }
  put("notes.txt", "These are my notes for the final round");
  // Even for a file that is not a replay, show --json prints an object, with a null format and the
  // problem given twice.
  Outcome notes = run({"show", "--json", file("notes.txt")});
  EXPECT_EQ(notes.status, 4);
  EXPECT_NE(notes.out.find("\"replay\":{\"format\":null,\"format_text\":\"not a replay\",\"problem\":\"not a replay\""),
            std::string::npos)
      << notes.out;
}

// The picture draws each human's actions per minute after the facts, and where one left.
TEST_F(Tool, PictureDrawsThePlayersActivity) {
  put("game.rep", fixture("public-replay-1.rep"));
  Outcome drawn = run({"picture", file("game.rep"), "-o", file("game.svg")});
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_EQ(check(XMLLINT, {"--noout", "--nonet", file("game.svg")}), 0);
  const std::string svg = get("game.svg");
  // One APM line per human in the player's colour, a title where a player left, and the inferred
  // winner.
  for (const char* part : {"<polyline class=\"apm\" stroke=\"#f40404\"", "<polyline class=\"apm\" stroke=\"#f88c14\"",
                           "<title>[z]home left at 00:21:38</title>", "APM 322, EAPM 227",
                           "Winner (inferred from who left): team 2, IlIIlIlIlIIllII"})
    EXPECT_NE(svg.find(part), std::string::npos) << part;
}

// Names and chat in the players' alphabets: UTF-8 as it is, else the code page, chosen from the
// replay's own text or named; show, JSON and picture agree on each character.
TEST_F(Tool, TextInThePlayersAlphabets) {
  struct Case {
    const char* what;
    std::string name, chat;                // as stored
    std::string name_utf8, chat_utf8;      // as shown
    const char* page;                      // show's "text:" line
    std::vector<std::string> arguments;    // --codepage
  };
  // The code page is chosen from the stored bytes unless --codepage names one. Valid UTF-8 is kept
  // as it is. In the Korean-names case, a chat line that does not fit that page is decoded by 1252
  // instead.
  const std::vector<Case> cases = {
      {"Western", "Ren\xE9", "gl \xE0 tous", "Ren\xC3\xA9", "gl \xC3\xA0 tous", "code page 1252 (chosen from the replay's own text)", {}},
      {"Cyrillic", "\xC8\xE2\xE0\xED", "\xEF\xF0\xE8\xE2\xE5\xF2 \xE2\xF1\xE5\xEC",
       "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xB2\xD1\x81\xD0\xB5\xD0\xBC",
       "code page 1251 (chosen from the replay's own text)", {}},
      {"Korean", "\xC8\xAB\xC1\xF8\xC8\xA3", "\xBE\xC8\xB3\xE7", "\xED\x99\x8D\xEC\xA7\x84\xED\x98\xB8",
       "\xEC\x95\x88\xEB\x85\x95", "code page 949 (chosen from the replay's own text)", {}},
      // The chat line that does not fit the Korean names' page keeps its Western letters.
      {"Korean names, Western chat", "\xC8\xAB\xC1\xF8\xC8\xA3", "caf\xE9 break?", "\xED\x99\x8D\xEC\xA7\x84\xED\x98\xB8",
       "caf\xC3\xA9 break?", "code page 949 (chosen from the replay's own text)", {}},
      {"UTF-8", "\xED\x99\x8D\xEC\xA7\x84\xED\x98\xB8", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
       "\xED\x99\x8D\xEC\xA7\x84\xED\x98\xB8", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "UTF-8", {}},
      {"Cyrillic named", "\xC8\xE2\xE0\xED", "\xEF\xF0\xE8", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD",
       "\xD0\xBF\xD1\x80\xD0\xB8", "code page 1251 (as asked)", {"--codepage", "1251"}},
  };
  for (const Case& c : cases) {
    ReplayPlan plan;
    plan.frames = 500;
    plan.players = {{c.name, 1, 1, PlayerKind::human, 0}, {"Bob", 2, 2, PlayerKind::human, 1}};
    std::string replay = replay_file_bytes(plan);
    const std::string payload = entry(1, "Replay saved by Bob with Velkor 1.0.0.0") + entry(50, c.chat);
    put("game.rep", replay + section(payload + rwt_test::block_for(replay, payload)));

    std::vector<std::string> show = {"show", file("game.rep")};
    show.insert(show.end(), c.arguments.begin(), c.arguments.end());
    Outcome shown = run(show);
    EXPECT_EQ(shown.status, 0) << c.what << shown.err;
    // The chat entry's frame 50 at 23 a second shows as 00:00:02.
    for (const std::string& part : {"text: " + std::string(c.page) + "\n", "  " + c.name_utf8 + ": Terran, team 1, Red, APM 0, EAPM 0\n",
                                    "00:00:02 " + c.chat_utf8 + "\n"})
      EXPECT_NE(shown.out.find(part), std::string::npos) << c.what << ": " << part << " in\n" << shown.out;

    show.push_back("--json");
    Outcome json = run(show);
    // JSON gives the decoded name and, beside it, the stored bytes through json_string.
    EXPECT_NE(json.out.find("\"name\":\"" + c.name_utf8 + "\",\"name_bytes\":" + json_string(c.name.c_str())),
              std::string::npos)
        << c.what << ": " << json.out;
    EXPECT_NE(json.out.find("\"text\":" + json_string(c.chat.c_str()) + ",\"decoded\":\"" + c.chat_utf8 + "\""),
              std::string::npos)
        << c.what << ": " << json.out;

    std::vector<std::string> picture = {"picture", file("game.rep"), "-o", "-"};
    picture.insert(picture.end(), c.arguments.begin(), c.arguments.end());
    Outcome drawn = run(picture);
    // The picture uses the same decoded name and chat text as show.
    EXPECT_NE(drawn.out.find("<tspan class=\"name\">" + c.name_utf8 + "</tspan>"), std::string::npos) << c.what;
    EXPECT_NE(drawn.out.find("<title>00:00:02 " + c.chat_utf8 + "</title>"), std::string::npos) << c.what;
  }
  // A code page the tool does not support is a usage error (64).
  EXPECT_EQ(run({"show", file("game.rep"), "--codepage", "437"}).status, 64);
}

}  // namespace
