#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/replay/replay_support.h"
#include "tests/support/temp_dir.h"

namespace {

using rwt_test::entry;
using rwt_test::section;

struct Outcome {
  int status;  // exit status; -1 when the tool did not exit normally (a crash)
  std::string out, err;
};

std::string quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class Tool : public ::testing::Test {
 protected:
  Outcome run(const std::vector<std::string>& args, const std::string& input = "") {
    dir.write("stdin", input);
    std::string command = quoted(VELKOR_RWT);
    for (const std::string& arg : args) command += " " + quoted(arg);
    command += " <" + quoted(dir.file("stdin")) + " >" + quoted(dir.file("stdout")) + " 2>" + quoted(dir.file("stderr"));
    int raw = std::system(command.c_str());
    int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return {status, dir.read("stdout"), dir.read("stderr")};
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
  const std::string replay = rwt_test::fixture_replay();
  put("game.rep", replay);
  put("lines.txt", lines_file);
  Outcome embedded = run({"embed", file("game.rep"), "--lines", file("lines.txt")});
  EXPECT_EQ(embedded.status, 0) << embedded.err;
  EXPECT_EQ(get("game.rep").substr(0, replay.size()), replay);

  Outcome shown = run({"show", file("game.rep")});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "Integrity OK\n"
            "00:00:00 Replay saved by Boxer with Velkor 1.0.0.0\n"
            "00:00:20 Boxer: gl \\x03hf\n"
            "01:00:00 Yellow: gg\n"
            "first person: recording slot 2, position records: 2\n");

  Outcome all = run({"show", "--all", file("game.rep")});
  EXPECT_NE(all.out.find("00:00:00 ^2|\n00:00:00 ~320|240|0|0|\n00:00:00 ~321|240|0|0|\n"), std::string::npos) << all.out;

  Outcome json = run({"show", file("game.rep"), "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out.rfind("{\"file\":", 0), 0u);
  for (const char* part : {"\"verdict\":\"good\"", "{\"frame\":460,\"time\":\"00:00:20\",\"text\":\"Boxer: gl \\u0003hf\"}",
                           "\"first_person\":{\"slot\":2,\"position_records\":2}"})
    EXPECT_NE(json.out.find(part), std::string::npos) << part << " in " << json.out;
}

TEST_F(Tool, EmbedThenStripRestoresTheFileByteForByte) {
  const std::string replay = rwt_test::fixture_replay();
  put("game.rep", replay);
  put("lines.txt", lines_file);
  ASSERT_EQ(run({"embed", file("game.rep"), "--lines", file("lines.txt")}).status, 0);
  const std::string with_text = get("game.rep");

  Outcome again = run({"embed", file("game.rep"), "--lines", file("lines.txt")});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("already carries a Replay With Text section"), std::string::npos);
  EXPECT_EQ(get("game.rep"), with_text);

  Outcome stripped = run({"strip", file("game.rep")});
  EXPECT_EQ(stripped.status, 0) << stripped.err;
  EXPECT_EQ(get("game.rep"), replay);
  EXPECT_EQ(run({"strip", file("game.rep")}).status, 2);
  EXPECT_EQ(get("game.rep"), replay);

  put("foreign.rep", with_text + section("foreign", 0x41424344));
  EXPECT_EQ(run({"strip", file("foreign.rep")}).status, 1) << "a foreign section behind it is not cut away";
  EXPECT_EQ(get("foreign.rep"), with_text + section("foreign", 0x41424344));
}

TEST_F(Tool, VerifyGivesOneLineAFileAndTheWorstStatus) {
  const std::string replay = rwt_test::replay_bytes(1500, 1);
  const std::string payload = entry(1, "banner") + entry(50, "gl hf");
  const std::string good = replay + section(payload + rwt_test::block_for(replay, payload));
  std::string bad = good;
  bad[100] = static_cast<char>(bad[100] + 1);
  put("good.rep", good);
  put("bad.rep", bad);
  put("absent.rep", replay + section(payload));
  put("plain.rep", replay);
  put("damaged.rep", replay + rwt_test::footer(0x7FFFFFF0));
  struct Case {
    std::vector<std::string> files;
    int status;
    std::string last_line;
  };
  const std::vector<Case> cases = {
      {{"good.rep"}, 0, "good.rep: good"},
      {{"good.rep", "bad.rep"}, 1, "bad.rep: bad"},
      {{"good.rep", "absent.rep"}, 2, "absent.rep: absent"},
      {{"good.rep", "plain.rep"}, 2, "plain.rep: no section"},
      {{"absent.rep", "missing.rep"}, 3, "missing.rep: error: cannot open: No such file or directory"},
      {{"damaged.rep"}, 3, "damaged.rep: error: damaged section: its size is larger than the file"},
      {{"missing.rep", "bad.rep", "plain.rep"}, 1, "plain.rep: no section"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"verify"};
    for (const std::string& name : c.files) args.push_back(file(name));
    Outcome verified = run(args);
    EXPECT_EQ(verified.status, c.status) << c.last_line;
    std::size_t lines = 0;
    for (char ch : verified.out) lines += ch == '\n' ? 1 : 0;
    EXPECT_EQ(lines, c.files.size());
    EXPECT_NE(verified.out.find(dir.path() + "/" + c.last_line + "\n"), std::string::npos) << verified.out;
  }
}

TEST_F(Tool, ExportWritesTheTextLinesBesideTheReplayOnce) {
  const std::string replay = rwt_test::replay_bytes(800, 2);
  const std::string payload = entry(1, "banner") + entry(2, "^0|") + entry(3, "~1|2|3|4|") + entry(2300, "gg");
  put("game.rep", replay + section(payload + rwt_test::block_for(replay, payload)));
  const std::string expected = "00:00:00 banner\r\n00:01:40 gg\r\n";

  Outcome exported = run({"export", file("game.rep")});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(get("game.rep.txt"), expected);

  put("game.rep.txt", "mine");
  Outcome refused = run({"export", file("game.rep")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("already exists, not overwritten"), std::string::npos);
  EXPECT_EQ(get("game.rep.txt"), "mine");

  EXPECT_EQ(run({"export", file("game.rep"), "-o", "-"}).out, expected);
  EXPECT_EQ(run({"export", "-o", file("chat.txt"), file("game.rep")}).status, 0);
  EXPECT_EQ(get("chat.txt"), expected);

  put("plain.rep", replay);
  EXPECT_EQ(run({"export", file("plain.rep")}).status, 2);
  EXPECT_FALSE(std::filesystem::exists(file("plain.rep.txt")));
}

TEST_F(Tool, DamagedReplaysGiveAClearMessageAndStatusThree) {
  const std::string replay = rwt_test::replay_bytes(700, 3);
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
      if (std::string(command) == "strip" && std::string(c.name) == "no-nul.rep") continue;  // strip reads no text
      Outcome r = run({command, file(c.name)});
      EXPECT_EQ(r.status, 3) << command << " " << c.name;
      EXPECT_EQ(r.err, "velkor-rwt: " + file(c.name) + ": " + c.message + "\n") << command;
    }
  }
  std::filesystem::create_directories(file("folder.rep"));
  EXPECT_EQ(run({"show", file("folder.rep")}).status, 3);
  EXPECT_EQ(run({"show", file("missing.rep")}).status, 3);
  const std::string whole = replay + section(entry(1, "banner"));
  put("truncated.rep", whole.substr(0, whole.size() - 3));
  Outcome truncated = run({"show", file("truncated.rep")});
  EXPECT_EQ(truncated.status, 2);
  EXPECT_NE(truncated.err.find("no Replay With Text section"), std::string::npos);
}

TEST_F(Tool, RandomFilesNeverCrashIt) {
  for (u32 seed = 0; seed < 40; ++seed) {
    std::string bytes = rwt_test::replay_bytes(seed * 37 % 900, seed);
    if (seed % 2 == 0) bytes += rwt_test::footer(seed * 2654435761u % 2000, seed % 4 == 0 ? 0x41424344 : 0x52575420);
    put("random.rep", bytes);
    for (const char* command : {"show", "verify"}) {
      Outcome r = run({command, file("random.rep")});
      EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2 || r.status == 3) << command << " " << seed << r.err;
    }
  }
}

TEST_F(Tool, EmbedRefusesLinesItCannotStore) {
  const std::string replay = rwt_test::replay_bytes(600, 4);
  struct Case {
    std::string lines;
    std::string message;
  };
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
    EXPECT_EQ(r.err, "velkor-rwt: " + file(c.message) + "\n");
    EXPECT_EQ(get("game.rep"), replay);
  }
}

TEST_F(Tool, EmbedReadsStandardInputAndShortReplays) {
  put("tiny.rep", "tiny");
  Outcome r = run({"embed", file("tiny.rep"), "--lines", "-"}, "7\thello\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("shorter than 512 bytes"), std::string::npos);
  EXPECT_EQ(run({"show", file("tiny.rep")}).out, "Integrity OK\n00:00:00 hello\n");
}

TEST_F(Tool, HelpForEachCommandAndUsageErrors) {
  for (const char* command : {"show", "verify", "export", "embed", "strip"}) {
    Outcome help = run({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_EQ(help.out.rfind(std::string("usage: velkor-rwt ") + command, 0), 0u) << help.out;
  }
  EXPECT_EQ(run({"--help"}).out.rfind("usage: velkor-rwt COMMAND", 0), 0u);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{{{}, "no command"},
                                         {{"frobnicate"}, "unknown command frobnicate"},
                                         {{"show"}, "show takes one FILE"},
                                         {{"show", "a", "b"}, "show takes one FILE"},
                                         {{"show", "--colour", "a"}, "unknown option --colour"},
                                         {{"verify"}, "verify takes at least one FILE"},
                                         {{"export", "a", "-o"}, "-o needs a value"},
                                         {{"embed", "a"}, "embed needs --lines LINES"}}) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, 64) << c.message;
    EXPECT_EQ(r.err.rfind("velkor-rwt: " + c.message + "\n", 0), 0u) << r.err;
  }
}

}  // namespace
