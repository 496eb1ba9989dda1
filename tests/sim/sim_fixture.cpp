#include "tests/sim/sim_fixture.h"

#include <algorithm>

#include "core/plugin_state.h"
#include "core/print.h"
#include "platform/standin/stand_in_gui.h"
#include "platform/standin/strict.h"
#include "plugin/lifecycle.h"
#include "tests/core/exports.h"
#include "ui/resource_table.h"

void SimTest::SetUp() {
  sim::Setup setup;
  setup.dir = dir.path();
  sim::game_reset(setup, [this](const std::string& line) { output.push_back(line); });
  // The player's copy beside the game, where ApplyPatch looks (the test's plugin is this program).
  dir.write("vlk114.qpl", "MZ");
  sim::set_launcher_step([] { return ApplyPatch(plat::current_process()); });
  sim::set_plugin_loader([this](const std::string&) -> u32 {
    stand_in::add_module_resources(reinterpret_cast<plat::ModuleHandle>(0x10000000), &velkor_module_resources);
    // Under the loader lock, as Windows runs a library's entry point.
    stand_in::loader_lock_enter();
    plugin_attached = DllMain(reinterpret_cast<plat::ModuleHandle>(0x10000000), DLL_ATTACH, nullptr) != 0;
    stand_in::loader_lock_leave();
    return plugin_attached ? 0x10000000u : 0u;
  });
  // Plugin state lives on across tests in this one process, so each test resets it here.
  log_banner_written = false;
}

void SimTest::TearDown() {
  // Pending faults become output lines before the check below.
  stand_in::faults_drain();
  for (const std::string& line : output) EXPECT_NE(line.rfind("fault", 0), 0u) << line;
}

void SimInGameTest::SetUp() {
  SimTest::SetUp();
  ASSERT_TRUE(load_plugin());
  sim::start_game("Alice", 0);
  take_output();
}

bool SimTest::load_plugin() {
  sim::load();
  return plugin_attached;
}

std::vector<std::string> SimTest::take_output() {
  std::vector<std::string> taken;
  // Swapping leaves output empty, so later calls see only new lines.
  taken.swap(output);
  return taken;
}

bool SimTest::output_has(const std::string& line) const {
  return std::find(output.begin(), output.end(), line) != output.end();
}
