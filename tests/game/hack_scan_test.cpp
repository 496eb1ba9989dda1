// The hack scanner: the name transformation, the stored list, and both module walks over the
// libraries really loaded in the test's process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/plugin_state.h"
#include "game/hack_list.h"
#include "game/hack_modules.h"
#include "game/hack_scan.h"
#include "platform/standin/stand_in.h"
#include "tests/support/temp_dir.h"

namespace {

// hack_name_transform works in place on a NUL-terminated buffer, so the name is copied into one
// and read back up to the terminator.
std::string transformed(std::string name) {
  std::vector<char> text(name.begin(), name.end());
  text.push_back('\0');
  hack_name_transform(text.data());
  return text.data();
}

// The first name of the build setting, and the same with each letter in the other case.
std::string first_listed() {
  std::string names = VELKOR_HACK_MODULES;
  return names.substr(0, names.find(';'));
}
// Only ASCII letters are flipped; dots, digits and other bytes stay as they are.
std::string other_case(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// HackName is zeroed first and strncpy copies at most size - 1 bytes, so the last byte stays 0 and
// an over-long text is cut and still terminated.
HackName stored(const std::string& text) {
  HackName name{};
  std::strncpy(name.text, text.c_str(), sizeof name.text - 1);
  return name;
}

class HackScan : public ::testing::Test {
 protected:
  void SetUp() override {
    stand_in::reset();
    hack_scan_forget();
    // The walks scan game_process, here the test's own process, so the libraries load_as opens are
    // what they find.
    game_process = plat::current_process();
  }
  void TearDown() override {
    for (void* library : loaded) ::dlclose(library);
    game_process = nullptr;
    stand_in::reset();
  }

  // The test library copied into the test's folder under name, and loaded.
  void load_as(const std::string& name) {
    std::string path = dir.file(name);
    // The scanner goes by the library's file name, so the same test library copied under a new
    // name is enough to make a hit.
    std::filesystem::copy_file(VELKOR_TEST_MODULE, path, std::filesystem::copy_options::overwrite_existing);
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    loaded.push_back(library);
  }

  // The answer of the PSAPI walk, then of the Tool Help walk (PSAPI missing); both must agree.
  static bool both_walks(const HackName* list, u32 count) {
    // hack_scan_forget runs before each walk so neither reuses what the other scan kept.
    hack_scan_forget();
    bool psapi = hack_scan_for(list, count);
    stand_in::set_library_missing("PSAPI.DLL", true);
    hack_scan_forget();
    bool toolhelp = hack_scan_for(list, count);
    stand_in::set_library_missing("PSAPI.DLL", false);
    hack_scan_forget();
    EXPECT_EQ(psapi, toolhelp) << "the two walks disagree";
    EXPECT_EQ(stand_in::open_module_snapshots(), 0u) << "the snapshot is closed";
    return psapi && toolhelp;
  }

  TempDir dir;
  std::vector<void*> loaded;
};

TEST_F(HackScan, TheTransformation) {
  struct Case {
    std::string name;
    std::string stored;
  };
  // Names under 128 bytes are lower-cased, then byte i loses i % 10 + 1: 'a' minus 1, 'b' minus 2
  // and 'c' minus 3 all give the backquote, so "AbC" becomes three of them, and in "X.DLL" the dot
  // loses 2 and becomes a comma.
  const Case cases[] = {
      {"", ""},
      {"a", "`"},
      {"AbC", "```"},
      {"kkkkkkkkkkk", "jihgfedcbaj"},  // the shift repeats every ten bytes
      {"X.DLL", "w,ahg"},
      {std::string(127, 'z'), [] {
         std::string s(127, 'z');
         for (u32 i = 0; i < 127; ++i) s[i] = static_cast<char>('z' - 1 - i % 10);
         return s;
       }()},
      {std::string(128, 'Z'), std::string(128, 'z')},  // 128 bytes and more: lower case only
      {std::string(200, 'q'), std::string(200, 'q')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    EXPECT_EQ(transformed(c.name), c.stored);
  }
}

TEST_F(HackScan, TheBuiltInListIsStoredTransformedAndMatchesInAnyCase) {
  ASSERT_GE(hack_list.count, 1u);
  std::string name = first_listed();
  bool stored_plain = false;
  for (u32 i = 0; i < hack_list.count; ++i) stored_plain |= std::strcmp(hack_list.names[i].text, name.c_str()) == 0;
  // The list holds only transformed names, so the plain first name of the build setting must not
  // be found among them.
  EXPECT_FALSE(stored_plain) << "only the transformed form is stored";
  for (const std::string& spelling : {name, other_case(name)})
    EXPECT_TRUE(hack_name_listed(spelling.c_str(), hack_list.names, hack_list.count)) << spelling;
  // A name one byte short, one with a trailing space, an unrelated name and the empty string are
  // all not listed.
  for (const std::string& other : {name.substr(0, name.size() - 1), name + " ", std::string("vlk114.qpl"), std::string()})
    EXPECT_FALSE(hack_name_listed(other.c_str(), hack_list.names, hack_list.count)) << other;
}

TEST_F(HackScan, ALoadedLibraryNamedLikeAnEntryIsFoundByBothWalks) {
  EXPECT_FALSE(both_walks(hack_list.names, hack_list.count)) << "nothing of the list is loaded";
  load_as(other_case(first_listed()));
  EXPECT_TRUE(both_walks(hack_list.names, hack_list.count));
  EXPECT_TRUE(hack_scan());
}

TEST_F(HackScan, TheWalksSeeTheProcessesOwnLibraries) {
  // libc.so.6 is loaded in the test process, so its transformed form is found by both walks, while
  // the plain form is not.
  HackName libc = stored(transformed("libc.so.6"));
  EXPECT_TRUE(both_walks(&libc, 1));
  HackName plain = stored("libc.so.6");
  EXPECT_FALSE(both_walks(&plain, 1)) << "a short name is compared transformed";
}

TEST_F(HackScan, NamesOf128BytesAndMoreAreComparedUntransformed) {
  std::string long_name = std::string(124, 'L') + ".dll";  // 128 bytes
  std::string shorter = std::string(123, 'S') + ".dll";    // 127 bytes
  load_as(long_name);
  load_as(shorter);
  HackName list[] = {stored(transformed(long_name))};
  // At 128 bytes the stored form is only lower-cased and still matches; at 127 bytes the
  // lower-cased form misses and the shifted form is needed.
  EXPECT_EQ(std::string(list[0].text), std::string(124, 'l') + ".dll");
  EXPECT_TRUE(both_walks(list, 1));
  HackName short_plain = stored(std::string(123, 's') + ".dll");
  EXPECT_FALSE(both_walks(&short_plain, 1));
  HackName short_stored = stored(transformed(shorter));
  EXPECT_TRUE(both_walks(&short_stored, 1));
}

TEST_F(HackScan, NoHitWithoutTheProcessOrTheSystemsFunctions) {
  load_as(first_listed());
  // With game_process gone, or with both PSAPI and Kernel32 missing, no hit is reported although a
  // listed library is loaded; with Kernel32 back and after hack_scan_forget the Tool Help walk
  // finds it.
  game_process = nullptr;
  EXPECT_FALSE(hack_scan());
  game_process = plat::current_process();
  stand_in::set_library_missing("PSAPI.DLL", true);
  stand_in::set_library_missing("Kernel32.DLL", true);
  EXPECT_FALSE(hack_scan());
  stand_in::set_library_missing("Kernel32.DLL", false);
  hack_scan_forget();
  EXPECT_TRUE(hack_scan());
}

// Each load is a reference more and a pass through the loader lock: once for every scan of a game.
TEST_F(HackScan, TheSystemLibrariesAreLoadedOnceForManyScans) {
  load_as(first_listed());
  // The first pass uses PSAPI, the second, with PSAPI missing, Kernel32; over 50 scans each loads
  // its own library once and never the other.
  for (bool psapi : {true, false}) {
    stand_in::reset();
    hack_scan_forget();
    stand_in::set_library_missing("PSAPI.DLL", !psapi);
    for (int scan = 0; scan < 50; ++scan) ASSERT_TRUE(hack_scan()) << scan;
    EXPECT_EQ(stand_in::library_loads("PSAPI.DLL"), psapi ? 1u : 0u);
    EXPECT_EQ(stand_in::library_loads("Kernel32.DLL"), psapi ? 0u : 1u) << psapi;
  }
}

}  // namespace
