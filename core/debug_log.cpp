#include <cstdio>

#include "core/plugin_state.h"
#include "core/print.h"
#include "core/text.h"
#include "platform/platform.h"
#include "ui/config_window.h"

std::atomic<bool> log_banner_written{false};

namespace {
constexpr std::size_t message_max = 255;
constexpr char banner[] = "***********************\n Velkor Log \n***********************\n";
}  // namespace

void debug_log_write(const char* text) {
  plat::ClockTime now = plat::local_time();
  char message[message_max + 1];
  copy_text(message, sizeof message, text);  // the text is data, never a format

  if (std::FILE* file = plat::file_open(log_path, "a+")) {
    if (!log_banner_written.exchange(true)) std::fputs(banner, file);
    std::fprintf(file, "%02d:%02d:%02d-> %s\n", now.hour, now.minute, now.second, message);
    std::fclose(file);
  }
  config_log_append(message);
}
