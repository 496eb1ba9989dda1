#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/game_map.h"
#include "core/plugin_place.h"
#include "core/plugin_state.h"
#include "platform/standin/stand_in.h"
#include "tests/core/exports.h"
#include "tests/support/temp_dir.h"

namespace {

// Copies n bytes into a vector so that EXPECT_EQ can compare and print byte runs.
std::vector<u8> bytes(const u8* at, std::size_t n) { return std::vector<u8>(at, at + n); }

// A 1.14 game as the launcher holds it.
constexpr u32 image_span = 0x00100000;
// A fake suspended process with image_span bytes of memory. writable = false makes the patch's
// writes fail.
plat::ProcessHandle suspended_game(bool writable = true) {
  return stand_in::create_suspended_game({}, image_span, writable);
}

TEST(Exports, AnswerTheLaunchersQuestions) {
  char name[64];
  QPLGetName(name);
  EXPECT_STREQ(name, "Velkor for 1.14");

  char description[512];
  QPLGetDescription(description);
  std::string text = description;
  // rfind with position 0 returning 0 means the text starts with that prefix.
  EXPECT_EQ(text.rfind("Velkor\r\n\r\nThe universal SCBW antihack, replay with text and first person replays.", 0), 0u);
  EXPECT_TRUE(text.ends_with("\r\n---\r\nVersion: 97")) << text;

  EXPECT_EQ(QPLGetBuildversion(), 97);
  EXPECT_EQ(QPLGetStarcraftBuild(), 7);
  EXPECT_FALSE(QPLCanOpenConfigDialog());
  // Called only to show that it returns; there is nothing to check afterwards.
  QPLOpenConfigDialog();
  EXPECT_TRUE(QPLIsPlugin());
  EXPECT_TRUE(QPLOnPluginCheck());
  EXPECT_TRUE(QPLOnPluginUnCheck());
  EXPECT_TRUE(ApplyPatchSuspended());
  EXPECT_TRUE(OpenConfig());
}

// The record takes 10 of the 12 bytes: little-endian 4, little-endian 7 (the game build), then two
// zero bytes. The 0xAA fill left in bytes 10 and 11 shows nothing is written past it.
TEST(Exports, PluginApiRecordIsTenBytes) {
  u8 record[12];
  std::memset(record, 0xAA, sizeof record);
  GetPluginAPI(record);
  EXPECT_EQ(bytes(record, 12), (std::vector<u8>{4, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0xAA, 0xAA}));
  EXPECT_EQ(record[4], QPLGetStarcraftBuild());
}

TEST(Exports, GetDataFitsTheLaunchersBuffers) {
  char name[64], description[109], update_path[55];
  std::memset(description, 0, sizeof description);
  GetData(name, description, update_path);
  EXPECT_STREQ(name, "Velkor for 1.14");
  // strnlen keeps the scan inside the buffer, so a length below 109 proves a NUL was written
  // within it.
  std::string credits(description, strnlen(description, sizeof description));
  ASSERT_LT(credits.size(), sizeof description);
  std::size_t first_line = credits.find("\r\n");
  ASSERT_NE(first_line, std::string::npos);
  EXPECT_EQ(credits.substr(first_line, 4), "\r\n\r\n");
  EXPECT_TRUE(credits.ends_with("Contains Replay with Text and so on."));
  std::string path = update_path;
  // Only the update path's prefix and its trailing folder are checked.
  EXPECT_EQ(path.rfind("http://", 0), 0u);
  EXPECT_TRUE(path.ends_with("/files/update/qpl4/vlk114/")) << path;
}

TEST(Exports, ApplyPatchWritesTheLoaderPatchExactly) {
  // Clears boxes left by earlier tests, so the empty check below sees only this call.
  stand_in::clear_boxes();
  plat::ProcessHandle game = suspended_game();
  u8* memory = stand_in::fake_process_memory(game);
  // A copy of all memory before patching, used to count the changed bytes afterwards.
  std::vector<u8> before(memory, memory + image_span);
  ASSERT_TRUE(ApplyPatch(game));
  EXPECT_TRUE(stand_in::boxes().empty()) << "1.14.0.1: nothing to ask";

  // Maps a game address to its byte in the fake memory by subtracting game::image_base.
  auto at = [&](u32 address) { return memory + (address - game::image_base); };
  // 11 bytes: the 10-character file name plus its terminating NUL.
  EXPECT_EQ(bytes(at(0x004FCE2F), 11), bytes(reinterpret_cast<const u8*>("vlk114.qpl"), 11));
  const std::vector<u8> stub = {
      0x6A, 0x01,                                // push 1
      0x68, 0xA0, 0xB0, 0x6D, 0x00,              // push 0x006DB0A0
      0xFF, 0x15, 0xB4, 0xD0, 0x4F, 0x00,        // call [0x004FD0B4]
      0x85, 0xC0,                                // test eax, eax
      0x75, 0x0B,                                // jnz +11
      0x68, 0x2F, 0xCE, 0x4F, 0x00,              // push "vlk114.qpl"
      0xFF, 0x15, 0xE4, 0xD1, 0x4F, 0x00,        // call [0x004FD1E4]
      0xFF, 0x25, 0xD8, 0xD2, 0x4F, 0x00};       // jmp [0x004FD2D8]
  EXPECT_EQ(bytes(at(0x004FCE3F), 34), stub);
  EXPECT_EQ(bytes(at(0x004D1316), 6), (std::vector<u8>{0xE8, 0x24, 0xBB, 0x02, 0x00, 0x90}));

  // At most 51 bytes (11 + 34 + 6) may differ. A byte written with its old value does not count,
  // hence a bound rather than equality.
  std::size_t changed = 0;
  for (u32 i = 0; i < image_span; ++i) changed += memory[i] != before[i];
  EXPECT_LE(changed, 11u + 34u + 6u) << "nothing outside the three ranges";
  EXPECT_FALSE(stand_in::fake_process_unflushed(game)) << "FlushInstructionCache after the code writes";
  stand_in::destroy_fake_process(game);
}

TEST(Exports, ApplyPatchStopsAtTheFirstFailedWrite) {
  plat::ProcessHandle locked = suspended_game(false);
  EXPECT_FALSE(ApplyPatch(locked));
  stand_in::destroy_fake_process(locked);

  // The process's memory ends inside the stub: the name is written, the stub fails, and the call
  // site (inside the memory) is not written.
  plat::ProcessHandle partial = stand_in::create_suspended_game({}, 0x000FCE50, true);
  u8* memory = stand_in::fake_process_memory(partial);
  EXPECT_FALSE(ApplyPatch(partial));
  EXPECT_STREQ(reinterpret_cast<char*>(memory + 0xFCE2F), "vlk114.qpl");
  EXPECT_EQ(bytes(memory + 0xD1316, 6), std::vector<u8>(6, 0));
  stand_in::destroy_fake_process(partial);
}

// The game loads vlk114.qpl by its bare name: from its own folder, not the launcher's.
TEST(Exports, ApplyPatchTellsThePlayerWhereThePluginMustStandAndDoesNotPatchWithoutIt) {
  stand_in::reset();
  TempDir dir;
  dir.write("StarCraft.exe", "MZ program");
  stand_in::set_executable_path(dir.file("StarCraft.exe").c_str());
  for (bool newer_function : {true, false}) {
    // Each loop pass covers one way of getting the game's path: with QueryFullProcessImageNameA,
    // and without it.
    stand_in::set_function_missing("QueryFullProcessImageNameA", !newer_function);
    stand_in::clear_boxes();
    EXPECT_FALSE(ApplyPatch(plat::current_process())) << "the game would start without Velkor";
    auto boxes = stand_in::boxes();
    ASSERT_EQ(boxes.size(), 1u) << newer_function;
    EXPECT_EQ(boxes[0].caption, "Velkor");
    EXPECT_EQ(boxes[0].text, "Velkor is not in the game's folder, so StarCraft would start without it.\nCopy vlk114.qpl into " +
                                 dir.path() + "/ and start the game again.");
    EXPECT_EQ(boxes[0].style, 0x10u);
  }

  // Once the plugin file sits in that folder, both ways of getting the path find it.
  dir.write("vlk114.qpl", "MZ plugin");
  stand_in::clear_boxes();
  for (bool newer_function : {true, false}) {
    stand_in::set_function_missing("QueryFullProcessImageNameA", !newer_function);
    EXPECT_TRUE(plugin_in_game_folder(plat::current_process())) << newer_function;
  }
  // A game whose path no function gives: nothing to tell, the patch goes ahead.
  stand_in::set_library_missing("PSAPI.DLL", true);
  std::remove(dir.file("vlk114.qpl").c_str());
  EXPECT_TRUE(plugin_in_game_folder(plat::current_process()));
  EXPECT_TRUE(stand_in::boxes().empty());
  stand_in::reset();
}

// The query exports and ApplyPatch leave the logging flag, the patch flag, the module handle and
// the game directory at their zero values.
TEST(Exports, NeverTouchThePluginsState) {
  plat::ProcessHandle game = suspended_game();
  char a[512], b[512], c[512];
  QPLGetName(a);
  QPLGetDescription(a);
  GetData(a, b, c);
  GetPluginAPI(a);
  ApplyPatch(game);
  EXPECT_EQ(log_enabled.load(), 0u);
  EXPECT_EQ(patches_installed.load(), 0u);
  EXPECT_EQ(module_handle, nullptr);
  EXPECT_EQ(game_directory[0], '\0');
  stand_in::destroy_fake_process(game);
}

}  // namespace
