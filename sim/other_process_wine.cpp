#include "sim/other_process_wine.h"

#include <windows.h>

#include <vector>

namespace sim {

namespace {

// The job of the other processes: closed with the game's process, which ends them.
HANDLE others_job() {
  static HANDLE job = nullptr;
  if (job != nullptr) return job;
  job = CreateJobObjectA(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job != nullptr) SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

}  // namespace

bool start_other_process(const char* option, const std::string& arguments) {
  char program[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
  if (length == 0 || length >= sizeof program) return false;
  std::string command = "\"" + std::string(program) + "\" " + option + " " + arguments;
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION other{};
  // Suspended until it is in the job, so that it cannot outlive the game.
  if (!CreateProcessA(program, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup, &other))
    return false;
  HANDLE job = others_job();
  bool held = job != nullptr && AssignProcessToJobObject(job, other.hProcess);
  if (held) ResumeThread(other.hThread);
  else TerminateProcess(other.hProcess, 1);
  CloseHandle(other.hThread);
  CloseHandle(other.hProcess);
  return held;
}

}  // namespace sim
