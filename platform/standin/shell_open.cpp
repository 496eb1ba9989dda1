// The stand-in's shell open: every request is noted and answered as the test or scenario said
// (a program opened it, no program is associated, or another failure); a file that does not
// exist is not found, whatever was said. The program it starts runs without the game's UAC
// virtualization: handed a path of the protected folder whose file lies in the VirtualStore, it
// finds nothing there (or an older original), which is a fault.
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/standin/paths.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/strict.h"
#include "platform/standin/virtualization.h"
#include "platform/shell.h"

namespace {

// ShellExecuteA's results: above 32 success, SE_ERR_NOASSOC, SE_ERR_FNF.
constexpr std::uintptr_t opened = 42, not_associated = 31, not_found = 2;

std::mutex open_mutex;
std::deque<stand_in::ShellAnswer> answers;
std::vector<std::string> requests;
stand_in::ShellObserver observer = nullptr;

bool is_address(const char* target) { return std::strstr(target, "://") != nullptr; }

// The program started for target sees the original folder only.
void check_place(const char* target) {
  if (is_address(target) || !stand_in::virtualizing()) return;
  std::string copy = stand_in::store_copy_of(stand_in::host_path(target));
  if (copy.empty() || stand_in::read_view(stand_in::host_path(target)) != copy) return;
  std::string fault = std::string("shell open of ") + target +
                      ": the file lies in the VirtualStore, a program without virtualization does not find it there";
  stand_in::report_fault(fault.c_str());
}

}  // namespace

namespace stand_in {

void set_shell_answer(ShellAnswer answer) {
  std::lock_guard lock(open_mutex);
  answers.push_back(answer);
}

std::vector<std::string> shell_opens() {
  std::lock_guard lock(open_mutex);
  return requests;
}

void set_shell_observer(ShellObserver new_observer) {
  std::lock_guard lock(open_mutex);
  observer = new_observer;
}

void reset_shell_open() {
  std::lock_guard lock(open_mutex);
  answers.clear();
  requests.clear();
  observer = nullptr;
}

}  // namespace stand_in

namespace plat {

std::uintptr_t shell_open(const char* target) {
  stand_in::ShellAnswer answer = stand_in::ShellAnswer::ok;
  stand_in::ShellObserver notify;
  {
    std::lock_guard lock(open_mutex);
    requests.emplace_back(target);
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    notify = observer;
  }
  if (notify != nullptr) notify(target);
  check_place(target);
  if (!is_address(target) && !file_exists(target)) return not_found;
  switch (answer) {
    case stand_in::ShellAnswer::ok: return opened;
    case stand_in::ShellAnswer::unassociated: return not_associated;
    default: return not_found;
  }
}

}  // namespace plat
