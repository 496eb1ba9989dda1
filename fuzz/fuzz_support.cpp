#include "fuzz/fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/game_map.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "platform/standin/stand_in.h"
#include "tests/support/fake_game.h"

namespace {

std::string scratch;

void remove_scratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

const std::string& fuzz_scratch_folder() {
  if (!scratch.empty()) return scratch;
  struct stat shm{};
  std::string base = ::stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && ::access("/dev/shm", W_OK) == 0
                         ? std::string("/dev/shm")
                         : std::filesystem::temp_directory_path().string();
  std::string pattern = base + "/velkor-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) fuzz_fail(__FILE__, __LINE__, "no scratch folder");
  scratch = pattern + "/";
  std::atexit(remove_scratch);
  return scratch;
}

std::string fuzz_scratch_file(const char* name) { return fuzz_scratch_folder() + name; }

void fuzz_write_file(const std::string& path, const u8* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool written = file != nullptr && (size == 0 || std::fwrite(data, 1, size, file) == size);
  if (file == nullptr || std::fclose(file) != 0 || !written) fuzz_fail(__FILE__, __LINE__, "scratch file not written");
}

void fuzz_game_start() {
  fresh_game();
  stand_in::reset();
  game::game_state.set(3);
}

void fuzz_game_settle() {
  chat_queue_drain();
  fake_game().calls.clear();
}

void fuzz_fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
  std::abort();
}

// A quarantine of 64 MB instead of 256: freed blocks still wait there for thousands of runs
// before reuse (a use after free is caught as before), but each run touches far fewer fresh
// pages, which doubles the speed of the targets that read files.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=64"; }
