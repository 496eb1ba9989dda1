// An hour of a first-person game (82 800 frames at 23 a second): one position record a frame
// and 500 chat lines, added, serialised, embedded into a replay and read back; each beside a
// plain copy of the same bytes in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_memory.h"
#include "replay/rwt_integrity.h"
#include "replay/rwt_read.h"
#include "replay/rwt_section.h"
#include "replay/text_store.h"

namespace {

constexpr u32 hour_frames = 82800;
constexpr u32 chat_lines = 500;
constexpr u32 replay_size = 125339;  // as large as the real replay of the test fixtures

// What one frame adds: its position record, and every 165th frame a chat line.
struct Hour {
  std::vector<std::string> records;
  std::vector<std::string> chat;  // chat[f / 165] at frames f = 165, 330, ...
};

const Hour& hour() {
  static const Hour h = [] {
    Hour out;
    char text[64];
    for (u32 f = 1; f <= hour_frames; ++f) {
      std::snprintf(text, sizeof text, "~%u|%u|%u|%u|", f * 7 % 640, f * 13 % 480, f / 23 * 32 % 4096, f / 46 * 32 % 4096);
      out.records.emplace_back(text);
    }
    for (u32 i = 0; i < chat_lines; ++i) {
      std::snprintf(text, sizeof text, "Player%u: line %u of the hour, gl hf", i % 8, i);
      out.chat.emplace_back(text);
    }
    return out;
  }();
  return h;
}

// Adds the hour frame by frame; returns the worst single add in nanoseconds. Each add's time
// goes into each_ns and its page faults into each_faults, when given, in the order of the adds.
double add_hour(double* total_ns, std::vector<double>* each_ns = nullptr, std::vector<u64>* each_faults = nullptr) {
  const Hour& h = hour();
  text_store_reset();
  text_store_add(1, "Replay saved by Boxer with Velkor 1.0.0.0");
  text_store_add(1, "^0|");
  double worst = 0, total = 0;
  if (each_ns != nullptr) {
    each_ns->clear();
    each_ns->reserve(hour_frames + chat_lines);
  }
  if (each_faults != nullptr) {
    each_faults->clear();
    each_faults->reserve(hour_frames + chat_lines);
  }
  auto add = [&](u32 frame, const std::string& text) {
    u64 faults = each_faults != nullptr ? thread_page_faults() : 0;
    auto start = std::chrono::steady_clock::now();
    text_store_add(frame, text.c_str());
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (each_faults != nullptr) each_faults->push_back(thread_page_faults() - faults);
    total += ns;
    if (ns > worst) worst = ns;
    if (each_ns != nullptr) each_ns->push_back(ns);
  };
  for (u32 f = 1; f <= hour_frames; ++f) {
    add(f, h.records[f - 1]);
    if (f % 165 == 0 && f / 165 <= chat_lines) add(f, h.chat[f / 165 - 1]);
  }
  *total_ns = total;
  return worst;
}

std::string payload_of_store() {
  std::string payload(text_store_payload_size(), '\0');
  text_store_serialize(reinterpret_cast<u8*>(payload.data()), static_cast<u32>(payload.size()));
  return payload;
}

const std::string& hour_payload() {
  static const std::string payload = [] {
    double ignored;
    add_hour(&ignored);
    return payload_of_store();
  }();
  return payload;
}

std::string folder() {
  static std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "velkor-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return path;
}

std::string write_file(const std::string& name, const std::string& bytes) {
  std::string path = folder() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
  return path;
}

std::string game_bytes() {
  std::string bytes(replay_size, '\0');
  for (u32 i = 0; i < replay_size; ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 24);
  return bytes;
}

// ---- adding ----------------------------------------------------------------------------------

// Each add timed on its own: the mean; the worst add of the hour (worst_add_ns: every run adds
// the same entries in the same order, so each add's fastest run leaves out what the machine did
// to the benchmark meanwhile, such as preempting it, and the slowest of those is the store's
// own worst, in memory an earlier hour touched); for a process's first hour, whose adds touch
// fresh memory, the page faults and the worst add estimated as its fastest run plus its faults
// (first_hour_worst_add_ns, at page_fault_ns each); the median over the runs of each hour's
// worst as timed, and the worst seen at all (both with the machine's interruptions).
void BM_AddHourFrameByFrame(benchmark::State& state) {
  static std::vector<u64> first_hour_faults;
  if (first_hour_faults.empty()) {
    double ignored;
    std::vector<double> each;
    add_hour(&ignored, &each, &first_hour_faults);  // the process's first hour, before the timing
  }
  double total = 0, adds = hour_frames + chat_lines;
  std::vector<double> worsts, each, fastest;
  for (auto _ : state) {
    double ns;
    worsts.push_back(add_hour(&ns, &each));
    if (fastest.empty()) fastest = each;
    for (std::size_t i = 0; i < each.size(); ++i) fastest[i] = std::min(fastest[i], each[i]);
    state.SetIterationTime(ns / 1e9);
    total += ns;
  }
  std::sort(worsts.begin(), worsts.end());
  double fault_ns = page_fault_ns(), first_hour_worst = 0;
  u64 faults = 0;
  for (std::size_t i = 0; i < fastest.size() && i < first_hour_faults.size(); ++i) {
    first_hour_worst = std::max(first_hour_worst, fastest[i] + static_cast<double>(first_hour_faults[i]) * fault_ns);
    faults += first_hour_faults[i];
  }
  state.counters["mean_add_ns"] = total / (adds * static_cast<double>(state.iterations()));
  state.counters["worst_add_ns"] = *std::max_element(fastest.begin(), fastest.end());
  state.counters["first_hour_faults"] = static_cast<double>(faults);
  state.counters["first_hour_worst_add_ns"] = first_hour_worst;
  state.counters["page_fault_ns"] = fault_ns;
  state.counters["hour_worst_add_ns"] = worsts[worsts.size() / 2];
  state.counters["max_add_ns"] = worsts.back();
  state.counters["bytes"] = text_store.total_size;
}
BENCHMARK(BM_AddHourFrameByFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same bytes copied one record at a time into a buffer that is already large enough.
void BM_CopyHourFrameByFrame(benchmark::State& state) {
  const Hour& h = hour();
  std::vector<char> buffer(hour_payload().size() + 4096);
  for (auto _ : state) {
    char* out = buffer.data();
    for (u32 f = 1; f <= hour_frames; ++f) {
      std::memcpy(out, &f, 4);
      std::memcpy(out + 4, h.records[f - 1].c_str(), h.records[f - 1].size() + 1);
      out += 5 + h.records[f - 1].size();
      if (f % 165 == 0 && f / 165 <= chat_lines) {
        const std::string& line = h.chat[f / 165 - 1];
        std::memcpy(out, &f, 4);
        std::memcpy(out + 4, line.c_str(), line.size() + 1);
        out += 5 + line.size();
      }
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyHourFrameByFrame)->Unit(benchmark::kMillisecond);

// ---- serialising -----------------------------------------------------------------------------

void BM_SerializeHour(benchmark::State& state) {
  hour_payload();  // the store holds the hour
  for (auto _ : state) {
    u32 size = text_store_payload_size();
    auto* out = static_cast<u8*>(std::malloc(size));
    benchmark::DoNotOptimize(text_store_serialize(out, size));
    std::free(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text_store.total_size);
}
BENCHMARK(BM_SerializeHour)->Unit(benchmark::kMicrosecond);

void BM_CopyHourPayload(benchmark::State& state) {
  const std::string& payload = hour_payload();
  for (auto _ : state) {
    auto* out = static_cast<u8*>(std::malloc(payload.size()));
    std::memcpy(out, payload.data(), payload.size());
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(payload.size()));
}
BENCHMARK(BM_CopyHourPayload)->Unit(benchmark::kMicrosecond);

// ---- embedding -------------------------------------------------------------------------------

// Opens a replay of the game's size, appends the section (check block included) and closes it;
// the file is cut back outside the timing.
void BM_EmbedHour(benchmark::State& state) {
  const std::string& payload = hour_payload();
  std::string path = write_file("embed.rep", game_bytes());
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    u8 header[rwt_header_size];
    rwt_header_read(f, header);
    IntegrityBlock block =
        rwt_integrity_compute(header, reinterpret_cast<const u8*>(payload.data()), static_cast<u32>(payload.size()));
    if (!rwt_section_append(f, reinterpret_cast<const u8*>(payload.data()), static_cast<u32>(payload.size()), block))
      state.SkipWithError("append failed");
    std::fclose(f);
    state.PauseTiming();
    std::filesystem::resize_file(path, replay_size);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(payload.size() + 48));
}
BENCHMARK(BM_EmbedHour)->Unit(benchmark::kMicrosecond);

void BM_AppendCopyOfTheSameBytes(benchmark::State& state) {
  const std::string bytes = std::string(16, '\0') + hour_payload() + std::string(32, '\x7F');
  std::string path = write_file("copy.rep", game_bytes());
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    std::fseek(f, 0, SEEK_END);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    state.PauseTiming();
    std::filesystem::resize_file(path, replay_size);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_AppendCopyOfTheSameBytes)->Unit(benchmark::kMicrosecond);

// ---- loading ---------------------------------------------------------------------------------

const std::string& replay_with_hour() {
  static const std::string path = [] {
    const std::string& payload = hour_payload();
    std::string replay = game_bytes();
    u8 header[rwt_header_size];
    std::memcpy(header, replay.data(), rwt_header_size);
    IntegrityBlock block =
        rwt_integrity_compute(header, reinterpret_cast<const u8*>(payload.data()), static_cast<u32>(payload.size()));
    u8 block_bytes[16];
    rwt_integrity_bytes(block, block_bytes);
    u8 footer[16];
    store_le32(footer, static_cast<u32>(payload.size()) + 16);
    store_le32(footer + 4, rwt_footer_tag);
    store_le32(footer + 8, rwt_footer_version);
    store_le32(footer + 12, rwt_footer_magic);
    return write_file("hour.rep", replay + std::string(16, '\0') + payload +
                                      std::string(reinterpret_cast<char*>(block_bytes), 16) +
                                      std::string(reinterpret_cast<char*>(footer), 16));
  }();
  return path;
}

// What the plugin's loader does when a replay starts: open, find, walk, check, close.
void BM_LoadHour(benchmark::State& state) {
  const std::string& path = replay_with_hour();
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    RwtReadReport report;
    rwt_read(f, &report);
    std::fclose(f);
    if (report.verdict != RwtVerdict::good || text_store.count != hour_frames + chat_lines + 2)
      state.SkipWithError("the hour did not load");
  }
  state.counters["entries"] = text_store.count;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(hour_payload().size() + 16));
}
BENCHMARK(BM_LoadHour)->Unit(benchmark::kMicrosecond);

// The same section bytes read plainly: open, seek, read into a new buffer, close.
void BM_ReadCopyOfTheSameBytes(benchmark::State& state) {
  const std::string& path = replay_with_hour();
  std::size_t size = hour_payload().size() + 16;
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, replay_size + 16, SEEK_SET);
    auto* data = static_cast<char*>(std::malloc(size));
    if (std::fread(data, 1, size, f) != size) state.SkipWithError("short read");
    benchmark::DoNotOptimize(data);
    std::free(data);
    std::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_ReadCopyOfTheSameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  heap_keeps_memory();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder());
  text_store_reset();
  return 0;
}
