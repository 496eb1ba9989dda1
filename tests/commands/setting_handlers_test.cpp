// The setting rows: store, save, report the state, and the gate notes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_parse.h"
#include "commands/config_store.h"
#include "online/ladder_switch.h"
#include "platform/platform.h"
#include "state/match_state.h"
#include "state/settings.h"
#include "tests/commands/command_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Which game state makes a setting matter. NONE rows never get a note, PLAYING rows need a live
// game, and REPLAY rows need a replay.
enum Gate { NONE, PLAYING, REPLAY };

// One settable command: the name typed, the global it sets, the word used in its report, and the
// note shown when its gate is not met.
struct SettingRow {
  const char* name;
  volatile u32* variable;
  // Differs from name only for autoreplay, which reports itself as autosave.
  const char* word;
  Gate gate;
  const char* note;
};

const char not_playing[] = "note: you are not currently playing a game";
const char not_in_replay[] = "note: you are not in a replay";

const SettingRow rows[] = {
    {"rwtrecord", &rwtrecord, "rwtrecord", PLAYING, not_playing},
    {"rwtplay", &rwtplay, "rwtplay", REPLAY, not_in_replay},
    {"fprecord", &fprecord, "fprecord", PLAYING, not_playing},
    {"fpplay", &fpplay, "fpplay", REPLAY, not_in_replay},
    {"fpemul", &fpemul, "fpemul", REPLAY, not_in_replay},
    {"obsmode", &obsmode, "obsmode", PLAYING, "note: you are not currently observing a game"},
    {"apmlive", &apmlive, "apmlive", NONE, nullptr},
    {"unshift", &unshift, "unshift", NONE, nullptr},
    {"starthidden", &starthidden, "starthidden", NONE, nullptr},
    {"bwac", &bwac, "bwac", NONE, nullptr},
    {"autoreplay", &autoreplay, "autosave", NONE, nullptr},
    {"alwayswgt", &alwayswgt, "alwayswgt", NONE, nullptr},
};

class SettingHandlers : public CommandTest {
 protected:
  // Reads the saved value back from the config file, with "(none)" for a key never written. The
  // 16-byte buffer holds "0", "1" and "(none)".
  std::string stored(const char* key) {
    char value[16];
    plat::profile_read("Velkor", key, "(none)", value, sizeof value, config_path);
    return value;
  }
  void parse(const std::string& line) { EXPECT_EQ(command_parse(line.c_str()), 1u) << line; }
};

TEST_F(SettingHandlers, StoreSaveReportAndNote) {
  for (const SettingRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string name = row.name;
    // Where the setting cannot matter: the note follows, the change happens all the same.
    if (row.gate == PLAYING) in_replay(); else in_live_game();
    parse("/" + name + " off");
    EXPECT_EQ(*row.variable, 0u);
    EXPECT_EQ(stored(row.name), "0");
    Lines off = {std::string(row.word) + " is off"};
    if (row.gate != NONE) off.push_back(row.note);
    EXPECT_EQ(shown(), off);

    // Where it matters: no note.
    if (row.gate == REPLAY) in_replay(); else in_live_game();
    parse("/" + name + " 1");
    EXPECT_EQ(*row.variable, 1u);
    EXPECT_EQ(stored(row.name), "1");
    EXPECT_EQ(shown(), Lines{std::string(row.word) + " is on"});

    // No argument: the state is reported, nothing changes or is written.
    std::string file = config_file();
    parse("/" + name);
    EXPECT_EQ(*row.variable, 1u);
    EXPECT_EQ(config_file(), file);
    EXPECT_EQ(shown(), Lines{std::string(row.word) + " is on"});
  }
}

// Both notes print even though the live and replay flags are still set, so the gate depends on
// more than these two flags. Only rwtrecord is saved, because /fpplay with no argument just
// reports.
TEST_F(SettingHandlers, OutsideAGameTheGatesDoNotHold) {
  out_of_game();
  match.is_live_game = 1;  // left over from the last game
  match.is_replay = 1;
  parse("/rwtrecord off");
  parse("/fpplay");
  EXPECT_EQ(shown(), (Lines{"rwtrecord is off", not_playing, "fpplay is on", not_in_replay}));
  EXPECT_EQ(config_file(), "[Velkor]\r\nrwtrecord=0\r\n");
}

// Velkor.ini cannot be written (a folder stands in its place): the setting changes for the
// session, and the player reads that it was not saved before its state.
TEST_F(SettingHandlers, AFailedSaveIsReportedBeforeTheState) {
  // A directory at the file's path makes the save fail, but the global is still set to 0.
  std::filesystem::create_directory(dir.file("Velkor.ini"));
  in_replay();
  parse("/rwtplay off");
  EXPECT_EQ(rwtplay, 0u);
  EXPECT_EQ(shown(), (Lines{"\x06" "unable to save config value of rwtplay: Velkor.ini could not be written",
                            "rwtplay is off"}));
}

TEST_F(SettingHandlers, AutoreplayReportsItselfAsAutosave) {
  parse("/autoreplay");
  EXPECT_EQ(shown(), Lines{"autosave is on"});
}

TEST_F(SettingHandlers, TheWindowsSwitchCallsTheSameHandler) {
  in_replay();
  // Called directly, (1, 0) turns fpemul on and saves it. (0, 1) only reports obsmode with its
  // note, so only fpemul reaches the file.
  command_table[CMD_FPEMUL].handler(1, 0, CMD_FPEMUL);
  command_table[CMD_OBSMODE].handler(0, 1, CMD_OBSMODE);  // "Run Command" on a setting only reports
  EXPECT_EQ(fpemul, 1u);
  EXPECT_EQ(shown(), (Lines{"fpemul is on", "obsmode is on", "note: you are not currently observing a game"}));
  EXPECT_EQ(config_file(), "[Velkor]\r\nfpemul=1\r\n");
}

// Turning alwayswgt on leaves wgtour_login_switch at 0.
TEST_F(SettingHandlers, AlwayswgtLeavesTheLogInSwitchAlone) {
  parse("/alwayswgt on");
  EXPECT_EQ(alwayswgt, 1u);
  EXPECT_EQ(wgtour_login_switch, 0u);
  EXPECT_EQ(shown(), Lines{"alwayswgt is on"});
}

// All four forms print the same disabled line, leave hiderally at 0, and leave the config empty.
// Only an argument that is not a binary value gets the error instead.
TEST_F(SettingHandlers, HiderallyIsDisabled) {
  for (const char* line : {"/hiderally on", "/hiderally", "/hiderally 0"}) parse(line);
  command_table[CMD_HIDERALLY].handler(1, 0, CMD_HIDERALLY);
  EXPECT_EQ(hiderally, 0u);
  EXPECT_EQ(shown(), Lines(4, "Temporarily disabled"));
  EXPECT_EQ(config_file(), "") << "nothing is saved";
  parse("/hiderally maybe");
  EXPECT_EQ(shown(), Lines{"\x06You must use a binary value : 0 or 1, on or off"});
}

}  // namespace
