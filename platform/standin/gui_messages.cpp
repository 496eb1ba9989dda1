// The stand-in's message queues: one per thread that owns windows. Posted messages and a
// player's input wait there, in order, until the thread's message loop takes and dispatches
// them; whoever delivered input waits until it has been dispatched. Messages sent from other
// threads wait beside them and run whenever the thread next takes messages, as on Windows.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/gui.h"
#include "platform/standin/stand_in_gui.h"
#include "platform/standin/strict.h"
#include "platform/standin/window_system.h"

namespace {

namespace sw = stand_in::window_system;

struct Input {
  std::function<void()> action;
  std::mutex mutex;
  std::condition_variable handled;
  bool done = false;

  void finish() {
    std::lock_guard lock(mutex);
    done = true;
    handled.notify_all();
  }
  void run() {
    action();
    finish();
  }
};

struct Queued {
  plat::WindowHandle window;
  u32 message;
  std::uintptr_t wparam;
  std::intptr_t lparam;
  std::shared_ptr<Input> input;  // a player's input instead of a message
};

struct ThreadQueue {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<Queued> items;
  std::shared_ptr<Input> current;  // input taken by message_get, run by message_dispatch
  std::deque<std::shared_ptr<Input>> sent;  // sent from other threads, run when messages are taken
  bool takes_messages = false;              // the thread has a message loop (it took messages once)
};

constexpr u32 default_send_timeout_ms = 10000;
std::atomic<u32> send_timeout_ms{default_send_timeout_ms};

std::mutex queues_mutex;
std::map<std::thread::id, std::shared_ptr<ThreadQueue>> queues;

std::shared_ptr<ThreadQueue> queue_of(std::thread::id thread) {
  std::lock_guard lock(queues_mutex);
  std::shared_ptr<ThreadQueue>& queue = queues[thread];
  if (!queue) queue = std::make_shared<ThreadQueue>();
  return queue;
}

// What a plat::Message holds in the stand-in.
struct MessageRecord {
  plat::WindowHandle window;
  u32 message;
  std::uintptr_t wparam;
  std::intptr_t lparam;
  bool input;
};
static_assert(sizeof(MessageRecord) <= sizeof(plat::Message::storage));

MessageRecord record_of(const plat::Message* message) {
  MessageRecord record;
  std::memcpy(&record, message->storage, sizeof record);
  return record;
}

// The thread that owns a window, or false when there is no such window.
bool owner_of(plat::WindowHandle window, std::thread::id* owner) {
  std::lock_guard lock(sw::state().mutex);
  const sw::Window* found = sw::find_locked(window);
  if (found == nullptr) return false;
  *owner = found->owner;
  return true;
}

// Runs what other threads sent to this thread's windows.
void run_sent(ThreadQueue& queue) {
  for (;;) {
    std::shared_ptr<Input> next;
    {
      std::lock_guard lock(queue.mutex);
      if (queue.sent.empty()) return;
      next = std::move(queue.sent.front());
      queue.sent.pop_front();
    }
    next->run();
  }
}

// Takes a sent message back that its window's thread has not started on; false when it has.
bool withdraw(ThreadQueue& queue, const std::shared_ptr<Input>& input) {
  std::lock_guard lock(queue.mutex);
  auto at = std::find(queue.sent.begin(), queue.sent.end(), input);
  if (at == queue.sent.end()) return false;
  queue.sent.erase(at);
  return true;
}

// Waits until input has been handled or the deadline has passed, taking meanwhile what other
// threads send to the caller's own windows (as a thread waiting in SendMessage does).
bool wait_handled(Input& input, std::chrono::steady_clock::time_point deadline) {
  std::shared_ptr<ThreadQueue> own = queue_of(std::this_thread::get_id());
  for (;;) {
    run_sent(*own);
    std::unique_lock lock(input.mutex);
    if (input.handled.wait_for(lock, std::chrono::milliseconds(5), [&] { return input.done; })) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

// What hand_over did with an action: queued it (input and queue set) or ran it at once (both
// null).
struct Handover {
  std::shared_ptr<ThreadQueue> queue;
  std::shared_ptr<Input> input;
};

// Hands action to the thread that owns window, as a player's input (into its message loop) or
// as a sent message. It runs at once when the caller owns the window, or when it is sent to a
// thread without a message loop (a test's own thread: nothing to wait for). False when the
// window does not exist.
// A player's input may come as a message the loop can look at (a key: WM_KEYDOWN for the
// window with the focus) rather than as a bare action.
struct InputMessage {
  u32 message = plat::WM_NULL_;
  std::uintptr_t wparam = 0;
};

bool hand_over(plat::WindowHandle window, std::function<void()> action, bool sent, Handover* handed,
               InputMessage as = {}) {
  std::thread::id owner;
  if (!owner_of(window, &owner)) return false;
  *handed = {};
  if (owner != std::this_thread::get_id()) {
    std::shared_ptr<ThreadQueue> queue = queue_of(owner);
    std::lock_guard lock(queue->mutex);
    if (!sent || queue->takes_messages) {
      handed->input = std::make_shared<Input>();
      handed->input->action = std::move(action);
      if (sent)
        queue->sent.push_back(handed->input);
      else
        queue->items.push_back({window, as.message, as.wparam, 0, handed->input});
      handed->queue = queue;
    }
  }
  if (!handed->input) {
    action();
    return true;
  }
  handed->queue->arrived.notify_all();
  return true;
}

// A player's input into the loop of the window's thread; waits until it has been handled there
// (false when the window does not exist or it was not handled within timeout_ms). Meanwhile the
// caller takes what is sent to its own windows: the game's thread delivering a click whose
// command prints into the game's list takes that line.
bool deliver_input(plat::WindowHandle window, std::function<void()> action, InputMessage as, u32 timeout_ms) {
  Handover handed;
  if (!hand_over(window, std::move(action), false, &handed, as)) return false;
  return !handed.input ||
         wait_handled(*handed.input, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms));
}

void finish_current(ThreadQueue& queue) {
  std::shared_ptr<Input> input;
  {
    std::lock_guard lock(queue.mutex);
    input.swap(queue.current);
  }
  if (input) input->finish();
}

}  // namespace

namespace stand_in::window_system {

void reset_queues() {
  // Threads still waiting keep their queue; new windows get new ones.
  std::lock_guard lock(queues_mutex);
  queues.clear();
  send_timeout_ms.store(default_send_timeout_ms);
}

}  // namespace stand_in::window_system

namespace stand_in {

bool deliver(plat::WindowHandle window, std::function<void()> action, u32 timeout_ms) {
  return deliver_input(window, std::move(action), {}, timeout_ms);
}

bool press_key(plat::WindowHandle window, u32 key) {
  plat::WindowHandle target = window;
  {
    std::lock_guard lock(sw::state().mutex);
    // The focus counts when it is the window or one of its descendants.
    for (std::uintptr_t at = sw::state().focus; at != 0;) {
      if (at == sw::id_of(window)) {
        target = sw::handle_of(sw::state().focus);
        break;
      }
      auto found = sw::state().windows.find(at);
      at = found != sw::state().windows.end() ? found->second.parent : 0;
    }
  }
  auto keystroke = [target, key] { sw::send_locally(target, plat::WM_KEYDOWN_, key, 0); };
  return deliver_input(target, keystroke, {plat::WM_KEYDOWN_, key}, 20000);
}

plat::WindowHandle focus() {
  std::lock_guard lock(sw::state().mutex);
  return sw::handle_of(sw::state().focus);
}

bool send_to_owner(plat::WindowHandle window, const std::function<void()>& action) {
  Handover handed;
  if (!hand_over(window, action, true, &handed)) return false;
  if (!handed.input ||
      wait_handled(*handed.input, std::chrono::steady_clock::now() + std::chrono::milliseconds(send_timeout_ms.load())))
    return true;
  if (!withdraw(*handed.queue, handed.input)) {
    wait_handled(*handed.input, std::chrono::steady_clock::time_point::max());  // its thread has started on it
    return true;
  }
  char text[160];
  std::snprintf(text, sizeof text,
                "a message sent to a window of another thread was not taken within %u ms (that thread is "
                "blocked: on Windows both threads hang)",
                send_timeout_ms.load());
  report_fault(text);
  action();  // the run goes on, and the message is not lost
  return true;
}

void peek_messages() {
  std::shared_ptr<ThreadQueue> queue = queue_of(std::this_thread::get_id());
  {
    std::lock_guard lock(queue->mutex);
    queue->takes_messages = true;
  }
  for (;;) {
    run_sent(*queue);
    Queued next;
    {
      std::lock_guard lock(queue->mutex);
      if (queue->items.empty()) return;
      next = std::move(queue->items.front());
      queue->items.pop_front();
    }
    if (next.input)
      next.input->run();
    else
      sw::send_locally(next.window, next.message, next.wparam, next.lparam);
  }
}

void wait_taking_messages(u32 ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    peek_messages();
    auto now = std::chrono::steady_clock::now();
    if (now >= until) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(5)));
  }
}

void set_send_timeout_ms(u32 ms) { send_timeout_ms.store(ms); }

}  // namespace stand_in

namespace plat {

bool message_get(Message* message) {
  std::shared_ptr<ThreadQueue> queue = queue_of(std::this_thread::get_id());
  finish_current(*queue);  // input taken but never dispatched counts as handled
  std::unique_lock lock(queue->mutex);
  queue->takes_messages = true;
  for (;;) {
    queue->arrived.wait(lock, [&] { return !queue->items.empty() || !queue->sent.empty(); });
    if (queue->sent.empty()) break;
    lock.unlock();
    run_sent(*queue);
    lock.lock();
  }
  Queued next = std::move(queue->items.front());
  queue->items.pop_front();
  queue->current = next.input;
  MessageRecord record{next.window, next.message, next.wparam, next.lparam, next.input != nullptr};
  std::memset(message->storage, 0, sizeof message->storage);
  std::memcpy(message->storage, &record, sizeof record);
  return true;
}

AcceleratorHandle accelerators_load(ModuleHandle, u32) {
  sw::set_last_error(sw::ERROR_RESOURCE_NAME_NOT_FOUND_);  // modules carry no accelerator tables here
  return nullptr;
}

bool accelerator_translate(WindowHandle, AcceleratorHandle accelerators, Message*) {
  if (accelerators == nullptr) sw::set_last_error(sw::ERROR_INVALID_PARAMETER_);
  return false;
}

void message_translate(const Message*) {}

void message_dispatch(const Message* message) {
  MessageRecord record = record_of(message);
  if (!record.input) {
    sw::send_locally(record.window, record.message, record.wparam, record.lparam);
    return;
  }
  std::shared_ptr<ThreadQueue> queue = queue_of(std::this_thread::get_id());
  std::shared_ptr<Input> input;
  {
    std::lock_guard lock(queue->mutex);
    input = queue->current;
  }
  if (!input) return;
  input->action();
  finish_current(*queue);
}

// Tab moves the focus among the dialog's controls; arrows stay with the control (the stand-in's
// controls form no groups). A key for another window is not the dialog's.
bool dialog_message(WindowHandle dialog, Message* message) {
  MessageRecord record = record_of(message);
  if (record.message != WM_KEYDOWN_ || record.wparam != VK_TAB_) return false;
  {
    std::lock_guard lock(sw::state().mutex);
    std::uintptr_t from = sw::id_of(record.window);
    auto found = sw::state().windows.find(from);
    if (from != sw::id_of(dialog) && (found == sw::state().windows.end() || found->second.parent != sw::id_of(dialog)))
      return false;
    if (std::uintptr_t next = sw::next_tab_stop_locked(sw::id_of(dialog), from)) sw::state().focus = next;
  }
  finish_current(*queue_of(std::this_thread::get_id()));
  return true;
}

u32 register_window_message(const char* name) {
  // The system's table of case-insensitive names; never destroyed, as threads may still ask at
  // the process's exit.
  static std::mutex& names_mutex = *new std::mutex;
  static std::map<std::string, u32>& names = *new std::map<std::string, u32>;
  if (name == nullptr || *name == '\0') return 0;
  std::string key = name;
  for (char& c : key) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  std::lock_guard lock(names_mutex);
  auto found = names.find(key);
  if (found != names.end()) return found->second;
  u32 number = 0xC000 + static_cast<u32>(names.size());
  names.emplace(key, number);
  return number;
}

bool message_post(WindowHandle window, u32 message, std::uintptr_t wparam, std::intptr_t lparam) {
  std::thread::id owner;
  if (!owner_of(window, &owner)) {
    sw::set_last_error(sw::ERROR_INVALID_WINDOW_HANDLE_);
    return false;
  }
  std::shared_ptr<ThreadQueue> queue = queue_of(owner);
  {
    std::lock_guard lock(queue->mutex);
    queue->items.push_back({window, message, wparam, lparam, nullptr});
  }
  queue->arrived.notify_all();
  return true;
}

}  // namespace plat
