// Shell opens under Wine: the plugin's ShellExecuteA goes to Wine's shell, which finds the
// program by the associations of the prefix. StarCraft.exe associates text files, replays and
// web addresses with shell_recorder.exe (beside the StarCraft.exe that placed the game), or, for the answer a scenario chose, with
// nothing or with a program that is not there, and prints each open as the x86 stand-in does.
#include <windows.h>

#include <deque>
#include <fstream>
#include <mutex>
#include <string>

#include "sim/desktop.h"
#include "sim/imports_wine.h"
#include "sim/lock.h"
#include "sim/world.h"

namespace sim {

namespace {

enum class Answer { ok, unassociated, fail };

constexpr char record_variable[] = "VELKOR_SHELL_RECORD";
constexpr char file_class[] = "VelkorScenario.file";
constexpr char no_class[] = "VelkorScenario.none";  // a class the prefix does not have
constexpr DWORD recorder_wait_ms = 20000;  // a Wine process under qemu takes seconds to start

Mutex answers_mutex;
std::deque<Answer> answers;
std::string record_file;

using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
ShellExecuteFunction system_shell_execute = nullptr;

bool set_value(const char* key, const std::string& value) {
  HKEY opened = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) != ERROR_SUCCESS)
    return false;
  LONG result = RegSetValueExA(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>(value.size() + 1));
  RegCloseKey(opened);
  return result == ERROR_SUCCESS;
}

// Where shell_recorder.exe is: beside the StarCraft.exe that placed the game.
std::string programs_folder() { return current_setup().plugin_folder + "\\"; }

// The prefix's associations for the answer.
void associate(Answer answer) {
  std::string command = answer == Answer::fail ? "\"" + programs_folder() + "no_such_program.exe\" \"%1\""
                                               : "\"" + programs_folder() + "shell_recorder.exe\" \"%1\"";
  const char* extension_class = answer == Answer::unassociated ? no_class : file_class;
  bool done = set_value(".txt", extension_class) && set_value(".rep", extension_class) &&
              set_value("VelkorScenario.file\\shell\\open\\command", command);
  if (answer == Answer::unassociated)
    done = done && RegDeleteTreeA(HKEY_CLASSES_ROOT, "http\\shell") != ERROR_ACCESS_DENIED;
  else
    done = done && set_value("http\\shell\\open\\command", command);
  if (!done) say("sim: the prefix's associations cannot be written");
}

std::size_t recorded_count() {
  std::ifstream record(record_file);
  std::size_t count = 0;
  for (std::string line; std::getline(record, line);) ++count;
  return count;
}

std::string recorded_line(std::size_t index) {
  std::ifstream record(record_file);
  std::string line;
  for (std::size_t i = 0; i <= index && std::getline(record, line); ++i) {
  }
  return line;
}

std::string with_slashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// At the game's first shell open: the recorder's file, and the prefix's associations with it.
void prepare_shell() {
  char temp[MAX_PATH] = {};
  char file[MAX_PATH] = {};
  if (GetTempPathA(sizeof temp, temp) != 0 && GetTempFileNameA(temp, "shl", 0, file) != 0) {
    record_file = file;
    SetEnvironmentVariableA(record_variable, file);
  }
  associate(Answer::ok);
}

HINSTANCE WINAPI shell_execute_seen(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show) {
  Answer answer = Answer::ok;
  {
    std::lock_guard lock(answers_mutex);
    if (record_file.empty()) prepare_shell();
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
  }
  std::string target = file != nullptr ? file : "";
  if (answer != Answer::ok) associate(answer);
  std::size_t before = recorded_count();
  HINSTANCE result = system_shell_execute(owner, verb, file, parameters, folder, show);
  if (answer != Answer::ok) associate(Answer::ok);
  // Printed as the stand-in prints a path; an open the shell answered must reach the recorder.
  say("shell-open " + visible(with_slashes(target)));
  if (reinterpret_cast<std::uintptr_t>(result) > 32) {
    DWORD waited = 0;
    for (; recorded_count() <= before && waited < recorder_wait_ms; waited += 50) Sleep(50);
    if (recorded_count() <= before) say("sim: the shell answered the open of " + visible(target) + " but started no program");
    // The game folder's paths are the stand-in's, with slashes; the shell hands on backslashes.
    else if (with_slashes(recorded_line(before)) != with_slashes(target))
      say("sim: the shell opened " + visible(recorded_line(before)));
  }
  return result;
}

}  // namespace

bool answer_next_shell_open(const std::string& word) {
  Answer answer = Answer::ok;
  if (word == "unassociated") answer = Answer::unassociated;
  else if (word == "fail") answer = Answer::fail;
  else if (word != "ok") return false;
  std::lock_guard lock(answers_mutex);
  answers.push_back(answer);
  return true;
}

void watch_plugin_shell(HMODULE plugin) {
  system_shell_execute = system_function<ShellExecuteFunction>("shell32.dll", "ShellExecuteA");
  redirect_import(plugin, reinterpret_cast<void*>(system_shell_execute), reinterpret_cast<void*>(shell_execute_seen));
}

}  // namespace sim
