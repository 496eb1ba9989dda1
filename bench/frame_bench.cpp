// The plugin's cost per game frame. The handlers of the hooks are called directly, as the game's
// thread calls them, over an hour of frames (82 800 at 23 a second, the fastest game speed) in
// three settings of one run:
//
//   empty   the game's frame routine alone: the reference the other settings are taken against;
//   live    a game of two players at 300 APM each with every per-frame feature on (rwtrecord,
//           fprecord, apmlive, obsmode, bwac): a first-person record a frame, every command
//           through the command hooks and recorded into the replay, 500 chat lines, the overlay,
//           the status panel and the selection circles. The local player looks like an observer
//           for the first 90 seconds, so observer mode switches on at frame 460 and off at 2070:
//           both switches and both ways of composing the APM text are in the hour;
//   replay  the replay the live game saved, watched with rwtplay and fpplay: its chat lines, the
//           recorded pointer and view every frame, its commands read back block by block.
//
// The game's routines are the unit tests' stand-in with its recording switched off (they
// return at once), so a frame's time is the plugin's. Each frame is timed on its own with the
// steady clock. Every run of a setting plays the same frames, so a frame's fastest run leaves
// out what the machine did to the benchmark meanwhile (preemption, interrupts, other programs'
// use of the caches); the slowest of those fastest times is the plugin's own worst frame.
//
// Memory: the measured runs use memory that an earlier hour touched, as a game process's later
// games do (the heap keeps what it grew into). A process's first hour is played before them
// with each frame's page faults counted: its worst frame is estimated as the frame's fastest
// run plus its faults at the cost of one page fault, measured here too (a first touch of a
// page costs 10 to 15 microseconds on this project's virtual machine, well under one on a
// plain PC).
//
// hack_scan and realm_detect run on some frames or ladder passes only; they are timed beside,
// over the stand-in's system: hack_scan walks the modules really loaded in this process (PSAPI),
// realm_detect reads the kernel's connection table with battle.snp loaded and one connection of
// this process to a Battle.net port (6112) on a loopback address of its own.
//
// Usage: velkor_frame_bench [--runs=N] [--slowest=N] [Google Benchmark flags for the scans]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_memory.h"
#include "core/game_calls.h"
#include "core/game_map.h"
#include "core/game_window.h"
#include "core/overlay.h"
#include "core/patch_engine.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "game/actions.h"
#include "game/command_opcodes.h"
#include "game/game_events.h"
#include "game/game_stop.h"
#include "game/hack_scan.h"
#include "game/observer.h"
#include "online/launcher_thread.h"
#include "online/realm.h"
#include "platform/standin/stand_in.h"
#include "replay/rwt_embed.h"
#include "replay/text_store.h"
#include "state/match_state.h"
#include "state/settings.h"
#include "tests/support/fake_game.h"
#include "tests/support/loopback_connection.h"

namespace {
enum class Setting { empty, live, replay };
constexpr const char* setting_names[] = {"empty", "live", "replay"};

constexpr u32 hour_frames = 82800;
constexpr u32 chat_period = 165;        // 500 chat lines an hour
constexpr u32 observer_until = 2000;    // the local player's counters look like an observer's
constexpr u32 unit_count = 200;         // units 1..200; odd ids are slot 1's
constexpr u32 circles_per_frame = 12;   // selection circles drawn each frame
constexpr u32 replay_size = 125339;     // the game's part of the saved replay
constexpr int default_runs = 7;

// ---- the game around the plugin --------------------------------------------------------------

struct Command {
  u32 address;  // the opcode; the player id is the byte before it
  u8 opcode;
  u8 slot;
};

struct Script {
  std::vector<std::vector<Command>> commands;  // by frame
  std::vector<std::string> chat;               // chat[f / chat_period - 1] at frame f
  u32 units = 0;                               // unit records, unit_size bytes each, by id
  u32 recording_block = 0;                     // the block record the game records commands into
  u32 replay_control = 0;
  u32 next_block_frame = 0;                    // the u32 the replay reader state points to
  u32 block_size_out = 0;
  std::string folder;
};

constexpr u32 unit_size = 0x60;
constexpr u32 sprite_size = 0x10;

Script script;

u32 unit_address(u32 id) { return id >= 1 && id <= unit_count ? script.units + id * unit_size : 0; }

void make_units() {
  script.units = game_scratch((unit_count + 1) * unit_size);
  u32 sprites = game_scratch((unit_count + 1) * sprite_size);
  for (u32 id = 1; id <= unit_count; ++id) {
    u32 unit = unit_address(id);
    u32 sprite = sprites + id * sprite_size;
    game::unit_record::analysed_word.set(unit, 1);
    game::unit_record::sprite.set(unit, sprite);
    game::unit_record::map_x.set(unit, static_cast<u16>(64 + id * 16 % 4000));
    game::unit_record::map_y.set(unit, static_cast<u16>(64 + id * 40 % 4000));
    game::unit_record::owner.set(unit, static_cast<u8>(id % 2));
    game::sprite_record::visibility.set(sprite, 0x03);  // a clean game: both players see each other
  }
  fake_game().unit_from_id = [](u32 id) { return unit_address(id & 0xFFFF); };
}

u32 command_bytes(const std::vector<u8>& bytes, u8 player) {
  u32 at = game_scratch(static_cast<u32>(bytes.size()) + 1);
  game_bytes(at)[0] = player;
  std::memcpy(game_bytes(at + 1), bytes.data(), bytes.size());
  return at + 1;
}

// Two players at 300 APM: a command on 10 frames of every 23. Their own units for selections
// (now and then one enemy unit, which they see), right clicks on the ground or on an enemy unit,
// attacks on enemy units.
void make_commands() {
  script.commands.assign(hour_frames + 1, {});
  u32 k = 0;
  for (u32 f = 1; f <= hour_frames; ++f) {
    if (f * 10 % 23 >= 10) continue;
    u8 slot = static_cast<u8>(f / 3 % 2);
    u8 own = slot, enemy = static_cast<u8>(1 - slot);
    auto unit_of = [](u8 owner, u32 n) { return static_cast<u16>(2 * (n % (unit_count / 2)) + (owner == 1 ? 1 : 2)); };
    std::vector<u8> bytes;
    auto put16 = [&bytes](u16 v) {
      bytes.push_back(static_cast<u8>(v));
      bytes.push_back(static_cast<u8>(v >> 8));
    };
    switch (k % 5) {
      case 0:  // one unit, an enemy's every eighth time
        bytes = {CMD_SELECT, 1};
        put16(unit_of(k % 8 == 0 ? enemy : own, k));
        break;
      case 1:  // a group of 12
        bytes = {CMD_SELECT, 12};
        for (u32 i = 0; i < 12; ++i) put16(unit_of(own, k + i));
        break;
      case 2:
        bytes = {CMD_ADD, 2};
        put16(unit_of(own, k + 20));
        put16(unit_of(own, k + 21));
        break;
      case 3:  // right click, on an enemy unit every other time
        bytes = {CMD_MOVE};
        put16(static_cast<u16>(k * 37 % 4096));
        put16(static_cast<u16>(k * 53 % 4096));
        put16(k % 2 == 0 ? unit_of(enemy, k) : 0);
        bytes.push_back(0xE4);  // the unit type and queue bytes that follow
        bytes.push_back(0x00);
        bytes.push_back(0x00);
        break;
      default:
        bytes = {CMD_TARGET};
        put16(static_cast<u16>(k * 41 % 4096));
        put16(static_cast<u16>(k * 29 % 4096));
        put16(unit_of(enemy, k));
        bytes.push_back(0xE4);
        bytes.push_back(0x00);
        bytes.push_back(0x0A);
        break;
    }
    script.commands[f].push_back({command_bytes(bytes, slot), bytes[0], slot});
    ++k;
  }
  fake_game().command_length = [](u32 command) {
    switch (game_load<u8>(command)) {
      case CMD_SELECT:
      case CMD_ADD:
      case CMD_REMOVE: return 2u + 2u * game_load<u8>(command + 1);
      default: return 10u;
    }
  };
}

void make_chat() {
  char text[80];
  for (u32 i = 0; i < hour_frames / chat_period; ++i) {
    std::snprintf(text, sizeof text, "%s: line %u of the hour, gl hf", i % 2 == 0 ? "Boxer" : "Yellow", i);
    script.chat.emplace_back(text);
  }
}

const char* chat_at(u32 frame) {
  return frame % chat_period == 0 && frame / chat_period <= script.chat.size() ? script.chat[frame / chat_period - 1].c_str()
                                                                              : nullptr;
}

// The game code that the start-up patches (core/x86/install_patches.cpp), which the frame's
// code check reads every frame and the memory check every 128th: the hooks with the bytes each
// displaces, the call and jump patches, the byte patches and the replay buffers' references.
// (The plugin's trampolines, which the memory check reads too, exist only in the x86 builds.)
void register_patched_code() {
  struct Site {
    u32 address, length;
  };
  const Site sites[] = {
      {game::game_chat_line.address, 6},        {game::game_print_text.address, 7},
      {game::game_start.address, 5},            {game::game_frame.address, 5},
      {game::game_replay_saved.address, 6},     {game::game_send_chat.address, 6},
      {game::game_select_command.address, 6},   {game::game_order_command.address, 5},
      {game::game_end_site.address, 5},         {game::game_target_command.address, 5},
      {game::nop_patch_site.address, 2},        {game::chat_compare_site.address, 4},
      {game::chat_format_site.address, 5},      {game::game_selection_refresh.address, 5},
      {game::game_selection_store.address, 5},  {game::game_selection_circle.address, 5},
      {game::game_draw_player_value.address, 5}, {game::game_view_mode.address, 5},
      {game::status_jump_site.address, 2},      {game::game_status_begin.address, 5},
      {game::game_status_end.address, 5},       {game::game_overlay_text.address, 5},
      {game::game_overlay_refresh.address, 6},  {game::game_lobby_update.address, 6},
      {game::game_lobby_reset_a.address, 9},    {game::game_lobby_reset_b.address, 9},
      {game::game_lobby_slot_left.address, 5},  {game::game_replay_block.address, 6},
      {game::command_recorded_site.address, 5}, {game::replay_command_site.address, 5},
  };
  for (const Site& site : sites) patched_range_add(site.address, site.length);
  for (const GameCode& reference : game::replay_buffer_a_refs) patched_range_add(reference.address, 4);
  for (const GameCode& reference : game::replay_buffer_b_refs) patched_range_add(reference.address, 4);
  for (const GameCode& reference : game::replay_buffer_c_refs) patched_range_add(reference.address, 4);
}

void name_player(u32 slot, const char* name, u32 replay_id) {
  std::strcpy(game_chars(game::player_name_table.entry(slot)), name);
  u32 entry = game::replay_player_table.entry(slot);
  game::player_record::id.set(entry, replay_id);
  if (replay_id != game::player_record::empty_id) std::strcpy(game_chars(entry + game::player_record::name), name);
}

// The observer counters of the local player (slot 0): an observer's until observer_until.
void local_counters(bool observer_like) {
  game_store<u32>(game::player_counter_a.entry(0), observer_like ? 10 : 400);
  game_store<u32>(game::player_counter_b.entry(0), observer_like ? 0 : 3);
  game_store<u32>(game::player_counter_c.entry(0), observer_like ? 0 : 120);
}

void game_setup() {
  game_space_reset();
  stand_in::reset();
  fake_game().recording = false;
  chat_queue_init();

  std::string pattern = (std::filesystem::temp_directory_path() / "velkor-frame-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  script.folder = pattern;
  std::filesystem::create_directories(script.folder + "/maps/replays");
  std::snprintf(game_directory, sizeof game_directory, "%s\\", script.folder.c_str());
  std::snprintf(log_path, sizeof log_path, "%s\\velkor-debug.txt", script.folder.c_str());
  log_enabled = 1;  // as the start-up leaves it
  patches_installed = 1;
  register_patched_code();

  for (volatile u32* on : {&rwtrecord, &rwtplay, &fprecord, &fpplay, &obsmode, &apmlive, &bwac}) *on = 1;
  fpemul = 0;  // the replay carries first-person records: no emulation
  game_window = stand_in::create_window("SWarClass", nullptr);
  stand_in::set_foreground(game_window);

  std::strcpy(game::local_player_name.chars(), "Boxer");
  game::local_player_id.set(0);
  name_player(0, "Boxer", 0);
  name_player(1, "Yellow", 1);
  for (u32 slot = 2; slot < 8; ++slot) name_player(slot, "", game::player_record::empty_id);
  make_units();
  make_commands();
  make_chat();
  game::focus_unit.set(unit_address(3));
  // No process handle while the hours are played: the hack scan of the live frames that have
  // every bit of its mask set (one frame in 32) answers at once, and is timed beside (BM_HackScan).
  game_process = nullptr;

  script.recording_block = game_scratch(0x40);
  script.replay_control = game_scratch(0x40);
  script.next_block_frame = game_scratch(4);
  script.block_size_out = game_scratch(4);
  game::replay_control_record::next_block_frame.set(script.replay_control, script.next_block_frame);
  game::replay_control.set(script.replay_control);
}

// The game's Battle.net connection for realm_detect: battle.snp loaded, and a connection of this
// process to port 6112 of a free loopback address (the remote end realm_detect reports). Returns
// that address, 0 when none could be opened.
u32 battle_net_connection() {
  static u8 battle_snp_image[4096];
  stand_in::add_module("battle.snp", battle_snp_image);
  static LoopbackConnection bnet(0x7F3A0000u, static_cast<u16>(bnet_port));  // open for the process's life
  return bnet.open() ? bnet.address() : 0;
}

// ---- the frames ------------------------------------------------------------------------------

// What the game's drawing calls every frame, besides the frame hook: the overlay, the status
// panel and the selection circles of the selected units.
void drawing_hooks() {
  overlay_refresh();
  overlay_text_draw();
  view_mode();
  status_begin();
  status_end();
  for (u32 i = 0; i < circles_per_frame; ++i) selection_circle(unit_address(2 * i + 1), 1);
  draw_player_value(0, 0, 1);
}

// The commands of the frame, as the game runs each one (the analysis hooks) and records it into
// the replay it writes.
void live_commands(u32 frame) {
  for (const Command& c : script.commands[frame]) {
    game::command_player.set(c.slot);
    switch (c.opcode) {
      case CMD_SELECT:
      case CMD_ADD:
        on_select_command(c.address);
        for (u32 i = 0; i < game_load<u8>(c.address + 1) && i < 12; ++i)
          selection_store(unit_address(game_load<u16>(c.address + 2 + 2 * i)), c.slot, i);
        break;
      case CMD_MOVE: on_order_command(c.address); break;
      default: on_target_command(c.address); break;
    }
    on_command_recorded(c.address, script.recording_block);
  }
}

// The replay's block reader: the frame's block, each of its commands through the command patch.
u32 replay_block_routine(u32 size_out, u32, u32, u32) {
  u32 frame = game::game_frame_count.get();
  u32 bytes = 0;
  for (const Command& c : script.commands[frame]) {
    on_replay_command(c.address);
    bytes += fake_game().command_length(c.address);
  }
  u32 next = frame + 1;
  while (next <= hour_frames && script.commands[next].empty()) ++next;
  game_store<u32>(script.next_block_frame, next);
  game_store<u32>(size_out, bytes);
  return frame;
}

}  // namespace

// One frame of each setting (with external names, for a callgrind count per frame:
// --toggle-collect=bench_frame_*).
__attribute__((noinline)) void bench_frame_empty(u32) { game_frame_routine(); }

__attribute__((noinline)) void bench_frame_live(u32 frame) {
  on_frame();
  live_commands(frame);
  if (const char* line = chat_at(frame)) on_chat_line(line, 0, 4, 0);
  drawing_hooks();
}

__attribute__((noinline)) void bench_frame_replay(u32 frame) {
  if (!script.commands[frame].empty()) on_replay_block(script.block_size_out, 0, 0, 0);
  on_frame();
  drawing_hooks();
}

namespace {


void start(Setting setting) {
  game::game_state.set(3);
  game::game_frame_count.set(0);
  local_counters(true);
  if (setting == Setting::replay) {
    std::snprintf(game::replay_file_path.chars(), game::replay_file_path.size, "%s\\maps\\replays\\hour.rep",
                  script.folder.c_str());
    game_store<u32>(script.next_block_frame, 1);
    fake_game().replay_block_routine = replay_block_routine;
  } else {
    game::replay_file_path.chars()[0] = '\0';
  }
  on_game_start();
}

// The game's side of a frame, before the plugin runs: the frame count, the pointer and the view.
void prepare(u32 frame) {
  game::game_frame_count.set(frame);
  stand_in::set_cursor(static_cast<i32>(frame * 7 % 640), static_cast<i32>(frame * 13 % 480));
  game::screen_x.set(frame / 23 * 32 % 4096);
  game::screen_y.set(frame / 46 * 32 % 4096);
  if (frame == observer_until) local_counters(false);
}

using Clock = std::chrono::steady_clock;

struct Hour {
  std::vector<u32> ns;      // each frame's time
  std::vector<u8> faults;   // each frame's page faults, when counted
  u64 all_faults = 0;       // page faults of the game's thread during the hour's frames
};

// Plays an hour of the setting, each frame timed; with count_faults, each frame's page faults
// are read too (outside the timing: the count costs a system call).
void play_hour(Setting setting, bool count_faults, Hour* hour) {
  start(setting);
  hour->ns.assign(hour_frames, 0);
  hour->faults.assign(count_faults ? hour_frames : 0, 0);
  void (*frame_fn)(u32) = setting == Setting::empty  ? bench_frame_empty
                          : setting == Setting::live ? bench_frame_live
                                                     : bench_frame_replay;
  u64 faults_before = thread_page_faults(), frame_faults = 0;
  for (u32 f = 1; f <= hour_frames; ++f) {
    prepare(f);
    if (count_faults) frame_faults = thread_page_faults();
    Clock::time_point begin = Clock::now();
    frame_fn(f);
    Clock::time_point end = Clock::now();
    hour->ns[f - 1] = static_cast<u32>(std::chrono::duration_cast<std::chrono::nanoseconds>(end - begin).count());
    if (count_faults) hour->faults[f - 1] = static_cast<u8>(std::min<u64>(255, thread_page_faults() - frame_faults));
  }
  hour->all_faults = thread_page_faults() - faults_before;
  game::game_state.set(0);
  text_store_reset();
}

// The replay of a live hour, as the game saves it: the game's bytes, then the plugin's section.
void save_replay_of_live_hour() {
  start(Setting::live);
  for (u32 f = 1; f <= hour_frames; ++f) {
    prepare(f);
    bench_frame_live(f);
  }
  std::string game_part(replay_size, '\0');
  for (u32 i = 0; i < replay_size; ++i) game_part[i] = static_cast<char>(i * 2654435761u >> 24);
  std::FILE* file = std::fopen((script.folder + "/maps/replays/hour.rep").c_str(), "wb");
  if (file == nullptr || std::fwrite(game_part.data(), 1, game_part.size(), file) != game_part.size()) std::abort();
  std::fclose(file);
  rwt_embed("hour.rep");
  game::game_state.set(0);
  text_store_reset();
}

// One setting's figures, gathered over its runs.
struct Figures {
  std::vector<u32> fastest = std::vector<u32>(hour_frames, 0xFFFFFFFFu);  // each frame's fastest run
  std::vector<u32> medians;                                               // each run's median frame
  u64 faults = 0;                                                         // in all runs
  Hour first;                                                             // the process's first hour

  void add_run(const Hour& hour) {
    for (u32 i = 0; i < hour_frames; ++i) fastest[i] = std::min(fastest[i], hour.ns[i]);
    std::vector<u32> sorted = hour.ns;
    std::nth_element(sorted.begin(), sorted.begin() + hour_frames / 2, sorted.end());
    medians.push_back(sorted[hour_frames / 2]);
    faults += hour.all_faults;
  }
  u32 median() const {
    std::vector<u32> sorted = medians;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
  u32 percentile(double p) const {
    std::vector<u32> sorted = fastest;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min<std::size_t>(hour_frames - 1, static_cast<std::size_t>(p * hour_frames))];
  }
  u32 worst_frame() const { return static_cast<u32>(std::max_element(fastest.begin(), fastest.end()) - fastest.begin()) + 1; }
  u32 worst() const { return fastest[worst_frame() - 1]; }
  // The first hour's frames with page faults, each as its fastest run plus its faults.
  u32 frames_with_faults(u32 at_least) const {
    return static_cast<u32>(std::count_if(first.faults.begin(), first.faults.end(), [at_least](u8 n) { return n >= at_least; }));
  }
  u32 worst_with_faults(u32 fault_ns, u32* at) const {
    u64 worst = 0;
    for (u32 i = 0; i < hour_frames; ++i) {
      u64 estimate = fastest[i] + static_cast<u64>(first.faults[i]) * fault_ns;
      if (estimate > worst) {
        worst = estimate;
        *at = i + 1;
      }
    }
    return static_cast<u32>(std::min<u64>(worst, 0xFFFFFFFFu));
  }
};

void frame_report(int runs, int slowest) {
  Figures figures[3];
  // A process's first hour of each setting (the heap grows into fresh memory), its page faults
  // counted frame by frame; the replay is the one the first live hour saved.
  Hour hour;
  play_hour(Setting::empty, true, &figures[0].first);
  play_hour(Setting::live, true, &figures[1].first);
  // The live hour ran the action analysis (bwac) on every command: the enemy selections it
  // counted are the script's (one select of a single enemy unit in every 40 commands).
  u32 enemy_selects = match.enemy_select_count[0] + match.enemy_select_count[1];
  std::printf("live hour: %u enemy selections counted by the action analysis\n", enemy_selects);
  if (enemy_selects == 0) {
    std::fprintf(stderr, "the live hour did not run the action analysis\n");
    std::exit(1);
  }
  save_replay_of_live_hour();
  play_hour(Setting::replay, true, &figures[2].first);
  // The measured runs: the settings take turns, so that a change in the machine's load reaches
  // all three alike.
  for (int run = 0; run < runs; ++run)
    for (int s = 0; s < 3; ++s) {
      play_hour(static_cast<Setting>(s), false, &hour);
      figures[s].add_run(hour);
    }
  u32 fault_ns = page_fault_ns();

  std::printf("The plugin's cost per frame over an hour of frames (%u), %d runs of each setting, in nanoseconds\n",
              hour_frames, runs);
  std::printf("%-8s %8s %8s %8s %8s %8s %9s %12s\n", "setting", "median", "added", "p99", "p99.9", "worst", "at frame",
              "page faults");
  for (int s = 0; s < 3; ++s) {
    const Figures& f = figures[s];
    char added[16] = "-";
    if (s != 0) std::snprintf(added, sizeof added, "%d", static_cast<int>(f.median()) - static_cast<int>(figures[0].median()));
    std::printf("%-8s %8u %8s %8u %8u %8u %9u %12llu\n", setting_names[s], f.median(), added, f.percentile(0.99),
                f.percentile(0.999), f.worst(), f.worst_frame(), static_cast<unsigned long long>(f.faults));
  }
  std::printf("median: of the runs' median frames; added: over the empty frame's. p99, p99.9, worst: of each\n"
              "frame's fastest run, which leaves out what the machine did meanwhile (preempting the benchmark,\n"
              "its interrupts); the memory they use was touched by an earlier hour, as in a process's later games.\n\n");

  std::printf("A process's first hour, its memory touched for the first time (one page fault: %u ns here)\n", fault_ns);
  std::printf("%-8s %12s %14s %14s %18s %9s\n", "setting", "page faults", "frames with 1", "frames with 2+",
              "worst with faults", "at frame");
  for (int s = 0; s < 3; ++s) {
    const Figures& f = figures[s];
    u32 at = 0;
    u32 worst = f.worst_with_faults(fault_ns, &at);
    std::printf("%-8s %12llu %14u %14u %18u %9u\n", setting_names[s], static_cast<unsigned long long>(f.first.all_faults),
                f.frames_with_faults(1) - f.frames_with_faults(2), f.frames_with_faults(2), worst, at);
  }
  std::printf("worst with faults: a frame's fastest run plus its page faults of the first hour.\n\n");

  if (slowest > 0) {
    for (int s = 0; s < 3; ++s) {
      std::printf("%-8s frames with 2+ page faults in the first hour (faults@frame):", setting_names[s]);
      for (u32 i = 0; i < hour_frames; ++i)
        if (figures[s].first.faults[i] >= 2) std::printf(" %u@%u", figures[s].first.faults[i], i + 1);
      std::printf("\n");
    }
    for (int s = 0; s < 3; ++s) {
      std::vector<u32> order(hour_frames);
      for (u32 i = 0; i < hour_frames; ++i) order[i] = i;
      const std::vector<u32>& t = figures[s].fastest;
      std::partial_sort(order.begin(), order.begin() + slowest, order.end(), [&t](u32 a, u32 b) { return t[a] > t[b]; });
      std::printf("%-8s slowest (ns@frame):", setting_names[s]);
      for (int i = 0; i < slowest; ++i) std::printf(" %u@%u", t[order[i]], order[i] + 1);
      std::printf("\n");
    }
    std::printf("\n");
  }
}

// ---- the scans beside the frames -------------------------------------------------------------

// Each call timed on its own: the median, the 99th percentile and the slowest call.
template <typename Call>
void time_each_call(benchmark::State& state, Call call) {
  std::vector<u32> ns;
  for (auto _ : state) {
    Clock::time_point begin = Clock::now();
    benchmark::DoNotOptimize(call());
    ns.push_back(static_cast<u32>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count()));
  }
  std::sort(ns.begin(), ns.end());
  state.counters["median_ns"] = ns[ns.size() / 2];
  state.counters["p99_ns"] = ns[ns.size() * 99 / 100];
  state.counters["max_ns"] = ns.back();
}

// The module scan: at game start and, in a live game, on the frames with every bit of 0xAC8 set
// (128 of every 4096 frames: 2760 to 2767, 2776 to 2783, ...).
void BM_HackScan(benchmark::State& state) {
  // With the process handle, as the start-up sets it, the walk sees the modules of this process:
  // a list naming the benchmark's C library hits.
  game_process = plat::current_process();
  HackName libc{"libc.so.6"};
  hack_name_transform(libc.text);
  if (!hack_scan_for(&libc, 1) || hack_scan()) {
    state.SkipWithError("the hack scan does not walk this process's modules");
    return;
  }
  time_each_call(state, [] { return hack_scan(); });
  game_process = nullptr;
}
BENCHMARK(BM_HackScan)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The ladder thread's realm detection, once a pass (every 500 to 1500 ms), beside the game.
void BM_RealmDetect(benchmark::State& state) {
  u32 expected = battle_net_connection();
  if (expected == 0 || realm_detect() != expected) {
    state.SkipWithError("realm_detect does not find the game's Battle.net connection");
    return;
  }
  time_each_call(state, [] { return realm_detect(); });
}
BENCHMARK(BM_RealmDetect)->Iterations(200)->Unit(benchmark::kMicrosecond);

// --runs=N and --slowest=N (list the N slowest frames of each setting: time@frame); the rest of
// the arguments stay for Google Benchmark.
void own_arguments(int* argc, char** argv, int* runs, int* slowest) {
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0)
      *runs = std::max(1, std::atoi(argv[i] + 7));
    else if (std::strncmp(argv[i], "--slowest=", 10) == 0)
      *slowest = std::clamp(std::atoi(argv[i] + 10), 0, 1000);
    else
      argv[kept++] = argv[i];
  }
  *argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = default_runs, slowest = 0;
  own_arguments(&argc, argv, &runs, &slowest);
  benchmark::Initialize(&argc, argv);
  heap_keeps_memory();
  game_setup();
  frame_report(runs, slowest);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(script.folder);
  return 0;
}
