// velkor-rwt picture over an hour of a first-person game (82 800 frames at 23 a second): one
// position record a frame, the view wandering over a whole map, and 500 chat lines. Timed: the
// replay read from its file and drawn, and the drawing alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "replay/rwt_integrity.h"
#include "replay/rwt_read.h"
#include "replay/rwt_section.h"
#include "replay/text_store.h"
#include "tools/velkor-rwt/picture.h"

namespace {

constexpr u32 hour_frames = 82800;
constexpr u32 chat_lines = 500;
constexpr u32 replay_size = 125339;  // as large as the real replay of the test fixtures

// A replay of the game's size with the hour's section, in a temporary folder.
struct HourReplay {
  std::string folder, path;
  HourReplay() {
    folder = (std::filesystem::temp_directory_path() / "velkor-picture-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) std::abort();
    path = folder + "/hour.rep";

    text_store_reset();
    text_store_add(1, "Replay saved by Boxer with Velkor 1.0.0.0");
    text_store_add(1, "^0|");
    char text[96];
    for (u32 f = 1; f <= hour_frames; ++f) {
      // The view scrolls a few pixels a frame and jumps every 10 seconds, over the whole map.
      u32 jump = f / 230;
      std::snprintf(text, sizeof text, "~%u|%u|%u|%u|", f * 7 % 640, f * 13 % 480, (jump * 1237 + f % 230 * 4) % 7552,
                    (jump * 3571 + f % 230 * 2) % 7792);
      text_store_add(f, text);
      if (f % 165 == 0 && f / 165 <= chat_lines) {
        std::snprintf(text, sizeof text,
                      "Player%u: line %u of the hour, <gl> & \"hf\" \x03"
                      "caf\xE9",
                      f / 165 % 8, f / 165);
        text_store_add(f, text);
      }
    }
    std::string payload(text_store_payload_size(), '\0');
    u32 length = text_store_serialize(reinterpret_cast<u8*>(payload.data()), static_cast<u32>(payload.size()));
    std::string game(replay_size, '\0');
    for (u32 i = 0; i < replay_size; ++i) game[i] = static_cast<char>(i * 2654435761u >> 24);
    u8 header[rwt_header_size] = {};
    for (u32 i = 0; i < rwt_header_size; ++i) header[i] = static_cast<u8>(game[i]);
    IntegrityBlock block = rwt_integrity_compute(header, reinterpret_cast<const u8*>(payload.data()), length);
    std::FILE* f = std::fopen(path.c_str(), "w+b");
    if (f == nullptr || std::fwrite(game.data(), 1, game.size(), f) != game.size() ||
        !rwt_section_append(f, reinterpret_cast<const u8*>(payload.data()), length, block))
      std::abort();
    std::fclose(f);
  }
  ~HourReplay() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

const HourReplay& hour_replay() {
  static const HourReplay replay;
  return replay;
}

RwtVerdict read_hour() {
  std::FILE* f = std::fopen(hour_replay().path.c_str(), "rb");
  RwtReadReport report;
  rwt_read(f, &report);
  std::fclose(f);
  return report.verdict;
}

// What "velkor-rwt picture" does but for writing the page: read the section, draw it.
void BM_ReadAndDrawHour(benchmark::State& state) {
  hour_replay();
  std::size_t bytes = 0;
  for (auto _ : state) {
    RwtVerdict verdict = read_hour();
    std::string svg = picture_svg(picture_data("hour.rep", verdict, ReplayReading{}));
    bytes = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.counters["entries"] = text_store.count;
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReadAndDrawHour)->Unit(benchmark::kMillisecond);

void BM_DrawHour(benchmark::State& state) {
  hour_replay();
  RwtVerdict verdict = read_hour();
  for (auto _ : state) {
    std::string svg = picture_svg(picture_data("hour.rep", verdict, ReplayReading{}));
    benchmark::DoNotOptimize(svg.data());
  }
}
BENCHMARK(BM_DrawHour)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
