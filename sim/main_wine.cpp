// StarCraft.exe: the game stand-in as a Windows program (run under Wine by scripts/sim --wine).
// The plugin takes the game's folder, name and version from the executable itself, so the
// program first places a copy of itself in the game folder, under the scenario's name and
// version, and plays the scenario in that copy's process:
//   StarCraft.exe SCENARIO                              places the game, runs it, passes its status
//   StarCraft.exe --play SCENARIO-FILE PLUGIN-FOLDER    (the copy) plays the scenario
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/desktop.h"
#include "sim/game.h"
#include "sim/host.h"
#include "sim/online.h"
#include "sim/scenario.h"
#include "sim/scenario_actions.h"
#include "sim/shell_tray_wine.h"

namespace {

constexpr int status_malformed = 2;
// The game's process ended with status 0 but never reached the end of its scenario (under
// qemu-user a crashed Wine process can look so).
constexpr int status_lost = 5;

int usage() {
  std::fprintf(stderr,
               "usage: StarCraft.exe SCENARIO\n"
               "Plays SCENARIO (a file, or - for standard input) in the game stand-in with the plugin\n"
               "vlk114.qpl found in the game folder or beside StarCraft.exe. See README.md for the actions.\n");
  return status_malformed;
}

std::string own_path() {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

std::string folder_of(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The game's process writes the tick count of its exit into SCENARIO-FILE.end: once it is gone,
// the line the x86 stand-in prints for a process still there after the limit.
void exit_took_too_long(const std::string& scenario_file) {
  DWORD now = GetTickCount();
  DWORD exited = 0;
  std::ifstream finished(scenario_file + ".end");
  if (finished >> exited && now - exited > sim::host::exit_limit_ms) {
    std::printf("%s\n", sim::host::exit_overrun_line);
    std::fflush(stdout);
  }
}

// The scenario's set-up: where the game is, under which name and version.
struct Placement {
  std::string dir;
  std::string exe = "StarCraft.exe";
  u32 version_ms = 0x0001000E;
  u32 version_ls = 0x00000001;
};

// Takes dir, exe and version out of the scenario (they must come before the game's actions:
// the process cannot move or rename itself later) and notes a stand-in-only directive. Empty
// when all is well, otherwise what is wrong; the lines taken out become comments, so that line
// numbers stay.
std::string take_placement(std::vector<std::string>& lines, Placement* placement, std::string* stand_in_only) {
  bool playing = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string text = lines[i];
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] == '#') continue;
    sim::ScenarioLine line = sim::split(text.substr(start));
    std::string where = "line " + std::to_string(i + 1) + ": ";
    if (line.action == sim::stand_in_only_action) {
      if (stand_in_only->empty()) *stand_in_only = line.rest.empty() ? "(no reason given)" : line.rest;
      continue;
    }
    if (line.action != "dir" && line.action != "exe" && line.action != "version") {
      playing = true;
      continue;
    }
    if (playing) return where + "on Wine, dir, exe and version come before the game's actions: " + text;
    if (line.rest.empty()) return where + line.action + " needs an argument: " + text;
    if (line.action == "dir") placement->dir = line.rest;
    if (line.action == "exe") placement->exe = line.rest;
    if (line.action == "version" && !sim::parse_version(line.rest, &placement->version_ms, &placement->version_ls))
      return where + "version needs MAJOR.MINOR.X.Y: " + text;
    lines[i] = "# " + text + " (placed before the game started)";
  }
  return "";
}

// A copy of this program with the file version of its version resource changed.
bool place_program(const std::string& target, u32 version_ms, u32 version_ls) {
  std::ifstream in(own_path(), std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return false;
  // The version resource: the key VS_VERSION_INFO (UTF-16), then VS_FIXEDFILEINFO: signature
  // 0xFEEF04BD, structure version, file version MS and LS, product version MS and LS.
  const std::u16string key = u"VS_VERSION_INFO";
  const char* key_bytes = reinterpret_cast<const char*>(key.data());
  auto found = std::search(bytes.begin(), bytes.end(), key_bytes, key_bytes + key.size() * 2);
  constexpr unsigned char signature[] = {0xBD, 0x04, 0xEF, 0xFE};
  auto fixed = std::search(found, bytes.end(), signature, signature + sizeof signature,
                           [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
  if (found == bytes.end() || bytes.end() - fixed < 24) return false;
  for (std::size_t field : {8u, 16u}) {
    std::memcpy(&*fixed + field, &version_ms, 4);
    std::memcpy(&*fixed + field + 4, &version_ls, 4);
  }
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string fresh_folder() {
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  for (DWORD attempt = 0; attempt < 1000; ++attempt) {
    std::string folder = std::string(temp) + "starcraft-sim-" + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(GetTickCount() + attempt);
    if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
  }
  return "";
}

// The launching side: places the game and runs it with the same standard handles.
int launch(const std::string& scenario_name) {
  std::vector<std::string> lines;
  {
    std::ifstream file;
    std::istream* scenario = &std::cin;
    if (scenario_name != "-") {
      file.open(scenario_name);
      if (!file) {
        std::fprintf(stderr, "starcraft-sim: cannot read %s\n", scenario_name.c_str());
        return status_malformed;
      }
      scenario = &file;
    }
    for (std::string line; std::getline(*scenario, line);) lines.push_back(line);
  }
  Placement placement;
  std::string stand_in_only;
  std::string problem = take_placement(lines, &placement, &stand_in_only);
  if (!stand_in_only.empty()) {
    // Visible in the output: the scenario is not played here at all.
    std::printf("skip stand-in only: %s\n", stand_in_only.c_str());
    return 0;
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "starcraft-sim: %s\n", problem.c_str());
    return status_malformed;
  }
  bool fresh = placement.dir.empty();
  std::string folder = fresh ? fresh_folder() : placement.dir;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::string program = folder + "\\" + placement.exe;
  char temp[MAX_PATH] = {};
  char scenario_file[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  if (folder.empty() || !place_program(program, placement.version_ms, placement.version_ls) ||
      GetTempFileNameA(temp, "scn", 0, scenario_file) == 0) {
    std::fprintf(stderr, "starcraft-sim: cannot place the game in %s\n", folder.c_str());
    return status_malformed;
  }
  {
    std::ofstream out(scenario_file, std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
  }
  std::string command = "\"" + program + "\" --play \"" + scenario_file + "\" \"" + folder_of(own_path()) + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  std::vector<char> command_line(command.begin(), command.end());
  command_line.push_back('\0');
  std::fflush(stdout);
  DWORD status = status_malformed;
  if (CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    exit_took_too_long(scenario_file);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    std::fprintf(stderr, "starcraft-sim: cannot start %s (error %lu)\n", program.c_str(), GetLastError());
  }
  std::string finished = std::string(scenario_file) + ".end";
  if (status == 0 && GetFileAttributesA(finished.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::fprintf(stderr, "starcraft-sim: the game's process ended without playing its scenario to the end\n");
    status = status_lost;
  }
  DeleteFileA(finished.c_str());
  DeleteFileA(scenario_file);
  if (fresh) std::filesystem::remove_all(folder, ignored);
  return static_cast<int>(status);
}

// Whether the scenario clicks the tray or restarts the shell: then the desktop has a shell's
// tray (sim/shell_tray_wine.h), which Wine's null display driver does not run.
bool uses_tray(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::string action = sim::split(line.substr(start)).action;
    if (!action.empty() && action.back() == '\r') action.pop_back();
    if (action == "tray-double-click" || action == "explorer-restart") return true;
  }
  return false;
}

// The game's side: this process is the game in its folder.
[[noreturn]] void play(const std::string& scenario_file, const std::string& plugin_folder) {
  std::ifstream file(scenario_file);
  if (!file) {
    std::fprintf(stderr, "starcraft-sim: cannot read %s\n", scenario_file.c_str());
    ExitProcess(status_malformed);
  }
  std::ostringstream read;
  read << file.rdbuf();
  std::string text = read.str();
  std::istringstream scenario(text);
  // The shell runs before the game, as on Windows: the plugin adds its icon once it starts.
  if (uses_tray(text)) sim::shell_tray_start();
  std::string program = own_path();
  sim::Setup setup;
  setup.dir = folder_of(program);
  setup.exe = program.substr(setup.dir.size() + 1);
  setup.plugin_folder = plugin_folder;
  sim::game_reset(setup, [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
  sim::ScenarioError error;
  bool ran = sim::run_scenario(scenario, &error);
  std::fflush(stdout);
  if (!ran) std::fprintf(stderr, "starcraft-sim: line %d: %s\n", error.line, error.message.c_str());
  // For the launching process: this one got to the end (ExitProcess then ends it, whatever the
  // plugin's threads do meanwhile).
  std::ofstream(scenario_file + ".end") << GetTickCount() << '\n';
  // The game leaves as it does on Windows, its plugin's threads running until then.
  sim::exit_game(ran ? 0 : status_malformed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--play") play(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == sim::hold_connection_option) sim::hold_connection(argv[2], argv[3]);
  if (argc == 3 && std::string(argv[1]) == sim::other_window_option) sim::show_other_process_window(argv[2]);
  if (argc != 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") return usage();
  return launch(argv[1]);
}
