// starcraft-sim: the game stand-in. Plays a scenario (one action a line) against the plugin as
// the game would and writes what a player would see.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "sim/game.h"
#include "sim/scenario.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: starcraft-sim SCENARIO\n"
               "Plays SCENARIO (a file, or - for standard input) in the game stand-in with the plugin\n"
               "vlk114.qpl found in the game folder or beside starcraft-sim. See README.md for the actions.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") return usage();
  std::ifstream file;
  std::istream* scenario = &std::cin;
  if (std::string(argv[1]) != "-") {
    file.open(argv[1]);
    if (!file) {
      std::fprintf(stderr, "starcraft-sim: cannot read %s\n", argv[1]);
      return 2;
    }
    scenario = &file;
  }

  char folder[] = "/tmp/starcraft-sim-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    std::perror("starcraft-sim: temporary game folder");
    return 2;
  }
  sim::Setup setup;
  setup.dir = folder;
  setup.plugin_folder = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  sim::game_reset(setup, [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });

  sim::ScenarioError error;
  bool ran = sim::run_scenario(*scenario, &error);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::fflush(stdout);
  if (!ran) std::fprintf(stderr, "starcraft-sim: line %d: %s\n", error.line, error.message.c_str());
  // The game leaves as it does on Windows, its plugin's threads running until then.
  sim::exit_game(ran ? 0 : 2);
}
