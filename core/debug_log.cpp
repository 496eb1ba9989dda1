#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/plugin_state.h"
#include "core/print.h"
#include "core/spin_flag.h"
#include "core/text.h"
#include "platform/platform.h"

std::atomic<bool> log_banner_written{false};

namespace {
constexpr std::size_t message_max = 255;
// A writer holds the lock for one line. One that keeps it longer was ended while it held it
// (or its disk hangs): the line is left out of the file rather than the thread held for ever.
constexpr u32 lock_wait_ms = 1000;
constexpr char banner[] = "***********************\n Velkor Log \n***********************\n";

// The file stays open from one line to the next: opening and closing it for every line cost the
// game's frame several system calls whenever the plugin logged from it; a line now costs one
// write. It is opened again when log_path names another file. Any thread may log; the lock is
// held only around the file's use and needs no set-up.
std::atomic_flag file_busy = ATOMIC_FLAG_INIT;
std::FILE* open_file = nullptr;
char open_path[sizeof log_path] = "";
// The date last written to the open file, as YYYYMMDD (0: none since it opened). The lines keep
// their time of day only; a date line at the opening and at each new day tells which day they are.
int written_date = 0;

std::atomic<void (*)(const char*)> log_mirror{nullptr};

std::FILE* log_file() {
  if (open_file != nullptr && std::strcmp(open_path, log_path) == 0) return open_file;
  if (open_file != nullptr) std::fclose(open_file);
  open_file = plat::file_open(log_path, "a+");
  copy_text(open_path, sizeof open_path, open_file != nullptr ? log_path : "");
  written_date = 0;
  return open_file;
}

// "-- 2026-12-14 --" before the first line of a day in this file.
void write_date(std::FILE* out, const plat::ClockTime& now) {
  int date = (now.year * 100 + now.month) * 100 + now.day;
  if (date == written_date) return;
  std::fprintf(out, "-- %04d-%02d-%02d --\n", now.year, now.month, now.day);
  written_date = date;
}
}  // namespace

void debug_log_mirror_set(void (*mirror)(const char* line)) { log_mirror.store(mirror); }

void debug_log_write(const char* text) {
  char message[message_max + 1];
  copy_text(message, sizeof message, text);  // the text is data, never a format

  if (spin_flag_take(file_busy, lock_wait_ms, 0)) {
    // Taken under the lock, so that the lines of two threads around midnight stay in order.
    plat::ClockTime now = plat::local_time();
    if (std::FILE* out = log_file()) {
      if (!log_banner_written.exchange(true)) std::fputs(banner, out);
      write_date(out, now);
      std::fprintf(out, "%02d:%02d:%02d-> %s\n", now.hour, now.minute, now.second, message);
      std::fflush(out);
    }
    file_busy.clear(std::memory_order_release);
  }
  if (auto mirror = log_mirror.load()) mirror(message);
}
