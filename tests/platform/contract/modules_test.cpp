// The module walks of the process (PSAPI and Tool Help), looked up at run time as the hack
// scanner does: a library loaded into the process shows in both.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/dynamic.h"
#include "platform/module_walk.h"
#include "tests/platform/contract/side.h"

namespace {

// Both strings are taken by value and lowered in place, so the callers' strings stay unchanged.
// Each char is cast to unsigned char because std::tolower is undefined for negative values other
// than EOF.
bool same_name(std::string a, std::string b) {
  for (std::string* s : {&a, &b})
    for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return a == b;
}

struct Modules : ::testing::Test {
  // An ASSERT in SetUp ends the test before its body runs if the library cannot be loaded.
  void SetUp() override { ASSERT_NE(side::load_test_library(), nullptr); }
};

TEST_F(Modules, PsapiListsTheLoadedLibrary) {
  plat::LibraryHandle psapi = plat::library_load("PSAPI.DLL");
  ASSERT_NE(psapi, nullptr);
  auto modules_of = reinterpret_cast<plat::EnumProcessModulesFn>(plat::library_symbol(psapi, "EnumProcessModules"));
  auto name_of = reinterpret_cast<plat::GetModuleBaseNameAFn>(plat::library_symbol(psapi, "GetModuleBaseNameA"));
  ASSERT_NE(modules_of, nullptr);
  ASSERT_NE(name_of, nullptr);

  u32 needed = 0;
  plat::ModuleHandle one[1];
  // A one-slot array still succeeds, and needed receives the byte count for every module handle.
  ASSERT_NE(modules_of(plat::current_process(), one, sizeof one, &needed), 0);
  EXPECT_GT(needed, sizeof one) << "the size for all of them";
  // Sixteen spare slots cover modules loaded between the two calls.
  std::vector<plat::ModuleHandle> modules(needed / sizeof(plat::ModuleHandle) + 16);
  ASSERT_NE(modules_of(plat::current_process(), modules.data(), static_cast<u32>(modules.size() * sizeof modules[0]), &needed), 0);
  // The vector is cut down to the number of handles the second call reports.
  modules.resize(needed / sizeof(plat::ModuleHandle));
  std::string names;
  for (plat::ModuleHandle module : modules) {
    char name[260] = {};
    // Each name is followed by ';', so the search below only matches a name that ends exactly at
    // "MapHack.DLL". The match is case-sensitive here, unlike the Tool Help test.
    if (name_of(plat::current_process(), module, name, sizeof name) > 0) names += std::string(name) + ";";
  }
  EXPECT_NE(names.find("MapHack.DLL;"), std::string::npos) << names;
}

TEST_F(Modules, ToolHelpWalksTheProcesssModules) {
  plat::LibraryHandle kernel32 = plat::library_load("Kernel32.DLL");
  ASSERT_NE(kernel32, nullptr);
  auto snapshot_of = reinterpret_cast<plat::CreateToolhelp32SnapshotFn>(plat::library_symbol(kernel32, "CreateToolhelp32Snapshot"));
  auto first = reinterpret_cast<plat::Module32FirstFn>(plat::library_symbol(kernel32, "Module32First"));
  auto next = reinterpret_cast<plat::Module32NextFn>(plat::library_symbol(kernel32, "Module32Next"));
  auto close = reinterpret_cast<plat::CloseHandleFn>(plat::library_symbol(kernel32, "CloseHandle"));
  ASSERT_TRUE(snapshot_of != nullptr && first != nullptr && next != nullptr && close != nullptr);

  // A process id of 0 means the snapshot is taken of the calling process's modules.
  plat::SystemHandle snapshot = snapshot_of(plat::TH32CS_SNAPMODULE_, 0);
  ASSERT_NE(snapshot, plat::invalid_handle_value());
  plat::ModuleEntry32 entry{};
  // Module32First requires the record's size field to be set, so a size of 8 must make it fail.
  entry.size = 8;
  EXPECT_EQ(first(snapshot, &entry), 0) << "the record's size must be set";
  entry.size = sizeof entry;
  int count = 0;
  bool found = false;
  // The walk starts with first and continues with next until either returns 0.
  for (i32 more = first(snapshot, &entry); more != 0; more = next(snapshot, &entry)) {
    ++count;
    if (same_name(entry.module_name, "MapHack.DLL")) {
      found = true;
      EXPECT_EQ(entry.process_id, side::process_id());
      EXPECT_GT(entry.base_size, 0u);
    }
  }
  // More than one module shows the walk went beyond the executable itself.
  EXPECT_GT(count, 1);
  EXPECT_TRUE(found);
  EXPECT_NE(close(snapshot), 0);
}

}  // namespace

namespace {

// How ApplyPatch finds the game's folder: the executable's path from the process handle.
TEST(ProcessImage, BothFunctionsGiveTheExecutablesPath) {
  char own[260];
  // A null module gives the executable's own path. A length below the buffer size means the path
  // was not cut off.
  u32 length = plat::module_file_name(nullptr, own, sizeof own);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, sizeof own);

  plat::LibraryHandle kernel = plat::library_load("Kernel32.DLL");
  ASSERT_NE(kernel, nullptr);
  auto query = reinterpret_cast<plat::QueryFullProcessImageNameAFn>(plat::library_symbol(kernel, "QueryFullProcessImageNameA"));
  ASSERT_NE(query, nullptr);
  char path[260];
  u32 size = sizeof path;
  // Flag 0 asks for the Win32 path form. On success, size is overwritten with the length without
  // the terminator, which must equal module_file_name's length.
  ASSERT_NE(query(plat::current_process(), 0, path, &size), 0);
  EXPECT_EQ(size, length);
  EXPECT_STREQ(path, own);
  // A 4-byte buffer cannot hold the path, so the query must fail.
  size = 4;
  EXPECT_EQ(query(plat::current_process(), 0, path, &size), 0) << "a buffer too small";

  plat::LibraryHandle psapi = plat::library_load("PSAPI.DLL");
  ASSERT_NE(psapi, nullptr);
  auto file_name = reinterpret_cast<plat::GetModuleFileNameExAFn>(plat::library_symbol(psapi, "GetModuleFileNameExA"));
  ASSERT_NE(file_name, nullptr);
  char other[260] = {};
  // With a null module, GetModuleFileNameExA also names the executable and must return the same
  // length.
  EXPECT_EQ(file_name(plat::current_process(), nullptr, other, sizeof other), length);
  EXPECT_STREQ(other, own);
  plat::library_free(psapi);
  plat::library_free(kernel);
}

TEST(ProcessImage, TheProcessIdIsTheOneTheSystemsTablesGive) { EXPECT_EQ(plat::current_process_id(), side::process_id()); }

}  // namespace
