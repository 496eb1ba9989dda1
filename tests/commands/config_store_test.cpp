// The configuration file: start-up loading in its order, every message, and saving.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_parse.h"
#include "commands/config_store.h"
#include "core/plugin_state.h"
#include "online/ladder_switch.h"
#include "state/settings.h"
#include "tests/commands/command_fixture.h"

namespace {

using ConfigStore = CommandTest;
using Lines = std::vector<std::string>;

// Every setting with its default, in table order.
struct Setting {
  const char* key;
  volatile u32* variable;
  u32 default_value;
};
// Mirrors the table's setting rows and their defaults; the load order checked below differs from
// this order.
const Setting settings[] = {
    {"rwtrecord", &rwtrecord, 1}, {"rwtplay", &rwtplay, 1},         {"unshift", &unshift, 0},
    {"hiderally", &hiderally, 0}, {"bwac", &bwac, 1},               {"autoreplay", &autoreplay, 1},
    {"starthidden", &starthidden, 1}, {"fprecord", &fprecord, 1},   {"fpplay", &fpplay, 1},
    {"obsmode", &obsmode, 1},     {"alwayswgt", &alwayswgt, 0},     {"fpemul", &fpemul, 0},
    {"apmlive", &apmlive, 0},
};

TEST_F(ConfigStore, PathIsTheGameFolderAndTheFileName) {
  EXPECT_EQ(std::string(config_path), dir.path() + "/Velkor.ini");
  std::string folder(255, 'f');
  snprintf(game_directory, sizeof game_directory, "%s\\", folder.c_str());
  config_path_build();
  // A 255-character folder plus its backslash fills 256 characters, so 3 of the file name's
  // characters fit in the limit of 259, giving "Vel".
  EXPECT_EQ(std::string(config_path), folder + "\\Vel") << "cut to 259 characters";
}

TEST_F(ConfigStore, AWindowsFileIsRead) {
  // Keys are found in the velkor section whatever their case, with blanks around key and value
  // ignored. The same key in another section, a commented-out line and an empty value all leave
  // the defaults, so only rwtplay, fpemul and alwayswgt change.
  start_with_file(
      "; written by Windows\r\n"
      "[Other]\r\n"
      "apmlive=1\r\n"
      "[velkor]\r\n"
      "RWTPLAY = 0\r\n"
      "  FpEmul=  1  \r\n"
      "Obsmode=\r\n"
      ";unshift=1\r\n"
      "alwayswgt=1\r\n");
  for (const Setting& s : settings) {
    u32 expected = s.default_value;
    if (std::string(s.key) == "rwtplay") expected = 0;
    if (std::string(s.key) == "fpemul" || std::string(s.key) == "alwayswgt") expected = 1;
    EXPECT_EQ(*s.variable, expected) << s.key;
  }
  EXPECT_EQ(wgtour_login_switch, 1u) << "alwayswgt starts the ladder log-in switch";
  EXPECT_TRUE(shown().empty()) << "an empty value keeps the default quietly";
}

TEST_F(ConfigStore, InvalidValuesAreReportedInLoadOrderAndKeepTheDefaults) {
  // Every key holds "on", which loading refuses, so each keeps its default and is reported; the
  // expected list fixes the order in which loading visits the keys, which is not table order.
  std::string file = "[Velkor]\r\n";
  for (const Setting& s : settings) file += std::string(s.key) + "=on\r\n";
  start_with_file(file);
  for (const Setting& s : settings) EXPECT_EQ(*s.variable, s.default_value) << s.key;
  Lines expected;
  for (const char* key : {"fpplay", "fpemul", "fprecord", "rwtplay", "rwtrecord", "unshift", "hiderally", "apmlive",
                          "obsmode", "bwac", "autoreplay", "starthidden", "alwayswgt"})
    expected.push_back(std::string("\x06") + "config file read error: " + key);
  EXPECT_EQ(shown(), expected);
}

TEST_F(ConfigStore, OnlyExactlyZeroOrOneIsABoolean) {
  // Only 0 or 1 is accepted, with surrounding double quotes stripped. Anything else, even "01" or
  // "1 0", is reported and leaves rwtplay at its default of 1.
  struct Case {
    const char* stored;
    u32 expected;
    bool reported;
  } cases[] = {{"0", 0, false}, {"1", 1, false}, {"\"0\"", 0, false}, {"2", 1, true},
               {"01", 1, true}, {"-1", 1, true}, {"off", 1, true},    {"1 0", 1, true}};
  for (const Case& c : cases) {
    start_with_file(std::string("[Velkor]\r\nrwtplay=") + c.stored + "\r\n");
    EXPECT_EQ(rwtplay, c.expected) << c.stored;
    EXPECT_EQ(shown(), c.reported ? Lines{"\x06" "config file read error: rwtplay"} : Lines{}) << c.stored;
  }
}

TEST_F(ConfigStore, AlwayswgtIsCopiedToTheSwitchOnlyAtStartUp) {
  // wgtour_login_start copies alwayswgt, here its default 0, into the switch; a later /alwayswgt
  // on changes only the setting.
  wgtour_login_switch = 1;
  command_table_init();
  wgtour_login_start();
  EXPECT_EQ(wgtour_login_switch, 0u) << "the default is copied too";
  command_parse("/alwayswgt on");
  EXPECT_EQ(alwayswgt, 1u);
  EXPECT_EQ(wgtour_login_switch, 0u);
}

TEST_F(ConfigStore, SavingWritesOneKeyAndKeepsTheRest) {
  // Saving rewrites an existing key's line in its section as key=value and puts a new key after
  // the section's last key, before the blank line. Comments, blank lines and other sections stay
  // as they were.
  const std::string original = "; mine\r\n[Velkor]\r\nrwtplay = 0\r\n\r\n[Other]\r\napmlive=0\r\n";
  start_with_file(original);
  config_save_value(1, CMD_APMLIVE);
  config_save_value(1, CMD_RWTPLAY);
  EXPECT_EQ(config_file(), "; mine\r\n[Velkor]\r\nrwtplay=1\r\napmlive=1\r\n\r\n[Other]\r\napmlive=0\r\n");
  EXPECT_TRUE(shown().empty());
}

TEST_F(ConfigStore, UnsavableValuesAreReportedAndNothingIsWritten) {
  // A non-boolean value for a boolean row, and any row whose type is not stored (text help,
  // no-argument fpnext), print an error. An index past the table prints nothing, and none of them
  // writes the file.
  config_save_value(2, CMD_APMLIVE);
  config_save_value(1, CMD_HELP);
  config_save_value(1, CMD_FPNEXT);
  config_save_value(1, COMMAND_COUNT);  // no such row: nothing at all
  EXPECT_EQ(shown(), (Lines{"\x06" "unable to save config value of apmlive: not a boolean",
                            "\x06" "unable to save config value of help: unknow type",
                            "\x06" "unable to save config value of fpnext: unknow type"}));
  EXPECT_EQ(config_file(), "");
}

// A file that cannot be written (here a folder stands where it belongs) is reported in the
// store's own words; a value that was saved says so.
TEST_F(ConfigStore, AFileThatCannotBeWrittenIsReported) {
  // The first save creates the file, which is then replaced by a folder so that later writes fail.
  // The invalid apmlive value still reports the value error, not the write failure.
  EXPECT_TRUE(config_save_value(1, CMD_APMLIVE));
  EXPECT_TRUE(shown().empty());
  std::filesystem::remove(dir.file("Velkor.ini"));
  std::filesystem::create_directory(dir.file("Velkor.ini"));
  EXPECT_FALSE(config_save_value(0, CMD_RWTPLAY));
  EXPECT_FALSE(config_save_value(2, CMD_APMLIVE));
  EXPECT_EQ(shown(), (Lines{"\x06" "unable to save config value of rwtplay: Velkor.ini could not be written",
                            "\x06" "unable to save config value of apmlive: not a boolean"}));
}

// Number rows are not in the table today; the store handles them all the same.
TEST_F(ConfigStore, NumberRowsRoundTrip) {
  // Rows built here exercise the unsigned, signed and text paths; their handlers are null because
  // only the store reads them.
  const CommandEntry count{"count", "", ARG_UNSIGNED, 1, nullptr, nullptr, GROUP_NONE};
  const CommandEntry offset{"offset", "", ARG_SIGNED, 1, nullptr, nullptr, GROUP_NONE};
  const CommandEntry words{"words", "", ARG_TEXT, 1, nullptr, nullptr, GROUP_NONE};
  config_save_row(count, 4294967295u);
  config_save_row(offset, static_cast<u32>(-5));
  // Unsigned values are written in full and signed ones with their sign, and the loads below read
  // both back unchanged.
  EXPECT_EQ(config_file(), "[Velkor]\r\ncount=4294967295\r\noffset=-5\r\n");

  volatile u32 value = 0;
  config_load_row(count, &value);
  EXPECT_EQ(value, 4294967295u);
  config_load_row(offset, &value);
  EXPECT_EQ(value, static_cast<u32>(-5));

  struct Case {
    const CommandEntry& row;
    const char* stored;
    u32 expected;  // 99 when refused
  } cases[] = {{count, "12", 12},       {count, "+3", 3},      {count, "12x", 99},      {count, "4294967296", 99},
               {offset, "-2147483648", 0x80000000u},           {offset, "2147483648", 99}, {offset, "1.5", 99},
               {words, "anything", 99}};
  for (const Case& c : cases) {
    dir.write("Velkor.ini", std::string("[Velkor]\r\n") + c.row.name + "=" + c.stored + "\r\n");
    value = 99;
    config_load_row(c.row, &value);
    EXPECT_EQ(value, c.expected) << c.stored;
    bool refused_number = c.expected == 99 && c.row.arg_type != ARG_TEXT;
    EXPECT_EQ(shown(), refused_number ? Lines{std::string("\x06") + "config file read error: " + c.row.name} : Lines{})
        << c.stored;
  }
}

}  // namespace
