#include "sim/game.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>

#include "core/game_map.h"
#include "platform/platform.h"
#include "sim/host.h"
#include "sim/image.h"
#include "sim/lobby.h"
#include "sim/lock.h"
#include "sim/routines.h"
#include "sim/world.h"

namespace sim {

namespace {

Mutex output_mutex;
Output output;
Setup setup;
PluginLoader plugin_loader;
std::function<bool()> launcher_step;
std::deque<int> box_answers;
// The lines printed since the line the previous wait-for matched (the earlier ones can match no
// wait), and how far the running wait has looked.
std::deque<std::string> said;
std::size_t said_checked = 0;
Changed said_changed;

// A buffer for the texts the game shows.
u32 line_buffer = 0;

constexpr u32 startup_routine = 0x004D1300;
constexpr u32 sentinels[] = {0xA0A0A0A0, 0xB0B0B0B0, 0xC0C0C0C0, 0xD0D0D0D0, 0x50505050, 0xD1D1D1D1, 0xE0E0E0E0};
// Carry, parity, zero and sign set, the direction flag clear: what the game's caller hands on.
constexpr u32 caller_flags = 0x00C7;

// The game's original references to its three replay-saving buffers.
constexpr u32 old_buffer_a = 0x0065A000, old_buffer_b = 0x0065C000, old_buffer_c = 0x0065E000;


// The file loaded as the plugin (a scenario may load another library in its place).
std::string plugin_file_name(const std::string& name) {
  return name == "vlk114.qpl" && !setup.plugin_file.empty() ? setup.plugin_file : name;
}

// The player's copy of the plugin in the game folder, unless the scenario says it is only in
// the launcher's folder. A library in the plugin's place lies there under its own name and, for
// the game's start-up that loads the plugin by its name (the system's own LoadLibraryA on
// Windows), under the plugin's.
void install_plugin() {
  std::string name = plugin_file_name("vlk114.qpl");
  std::error_code ignored;
  if (!setup.plugin_in_game_folder) return;
  for (const std::string& target : {game_path(name), game_path("vlk114.qpl")})
    if (!std::filesystem::exists(target)) std::filesystem::copy_file(setup.plugin_folder + "/" + name, target, ignored);
}

// The game folder holds the game's program, whose icon the plugin shows in the tray, and, as
// every installation of the game, its replay folder.
void ensure_game_program() {
  std::error_code ignored;
  std::filesystem::create_directories(setup.dir + "/maps/replays", ignored);
  std::string program = setup.dir + "/StarCraft.exe";
  if (std::filesystem::exists(program)) return;
  if (std::FILE* file = std::fopen(program.c_str(), "wb")) {
    std::fputs("MZ stand-in of the game's program\n", file);
    std::fclose(file);
  }
}

// The game's code around the plugin's byte patches, and its start-up.
void lay_out_game_code() {
  // Conditional jumps and data references the plugin rewrites.
  struct Bytes {
    u32 address;
    std::vector<u8> bytes;
  };
  const Bytes sites[] = {
      {game::nop_patch_site.address, {0x74, 0x05}},
      {game::status_jump_site.address, {0x74, 0x27}},
      {game::game_start_nop_site.address, {0x75, 0x0C}},
      // MOV EAX/ECX/EDX, imm32 with the buffer addresses of the replay-saving code
      {0x0048654F, {0xB8}}, {0x00486554, {0xB9}}, {0x00486559, {0xBA}}, {0x004865B2, {0xB8}},
      {0x004865E7, {0xB9}}, {0x004865F0, {0xBA}}, {0x00486602, {0xB8}},
  };
  for (const Bytes& site : sites) game_write(site.address, site.bytes.data(), static_cast<u32>(site.bytes.size()));
  for (const game::ObserverSite& site : game::observer_sites) game_write(site.address, site.game_bytes, site.length);
  struct Reference {
    GameCode site;
    u32 buffer;
  };
  const Reference references[] = {
      {game::replay_buffer_a_refs[0], old_buffer_a}, {game::replay_buffer_a_refs[1], old_buffer_a},
      {game::replay_buffer_b_refs[0], old_buffer_b}, {game::replay_buffer_b_refs[1], old_buffer_b},
      {game::replay_buffer_c_refs[0], old_buffer_c}, {game::replay_buffer_c_refs[1], old_buffer_c},
      {game::replay_buffer_c_refs[2], old_buffer_c},
  };
  for (const Reference& reference : references) game_write_value(reference.site.address, reference.buffer);

  // Start-up: PUSH EBP; MOV EBP, ESP; NOPs; CALL [0x004FD2D8] at 0x004D1316; POP EBP; RET.
  std::vector<u8> startup = {0x55, 0x89, 0xE5};
  while (startup_routine + startup.size() < game::loader_call_site.address) startup.push_back(0x90);
  startup.insert(startup.end(), {0xFF, 0x15, 0xD8, 0xD2, 0x4F, 0x00, 0x5D, 0xC3});
  game_write(startup_routine, startup.data(), static_cast<u32>(startup.size()));
  game_write_value(game::import_loader_check, routine_info(RoutineId::loader_check).address);
  game_write_value(game::import_load_library, host::load_library_import());
  game_write_value(game::import_startup_call, routine_info(RoutineId::startup_continue).address);
}

// The game's variables before anything happens.
void lay_out_world() {
  game_write_value(game::map_reveal_byte.address, u8{0x5A});
  game_write_value(game::refresh_dword.address, u32{0x0D0D1E55});
  game_write_value(game::overlay_font.address, u32{0x006CC100});
  game_write_value(game::default_font.address, u32{0x006CC200});
  game_write_value(game::banner_title_font.address, u32{0x006CC300});
  for (u32 slot = 0; slot < 8; ++slot)
    game_write_value(game::replay_player_table.entry(slot), game::player_record::empty_id);

  line_buffer = heap_alloc(0x200);
}

void set_behaviours() {
  routine_behaviour(RoutineId::chat_line, [](RoutineCall& call) {
    say("chat " + std::to_string(frame_now()) + " " + visible(text_at(call.eax)));
  });
  routine_behaviour(RoutineId::print_text, [](RoutineCall& call) {
    say("chat " + std::to_string(frame_now()) + " " + visible(text_at(call.edi)));
  });
  routine_behaviour(RoutineId::send_chat, [](RoutineCall& call) { say("sent " + visible(text_at(call.esi))); });
  routine_behaviour(RoutineId::replay_saved, [](RoutineCall& call) { call.eax = 1; });
  routine_behaviour(RoutineId::save_replay, [](RoutineCall& call) { call.eax = 1; });
  routine_behaviour(RoutineId::loader_check, [](RoutineCall& call) { call.eax = 0; });
  routine_behaviour(RoutineId::load_library, [](RoutineCall& call) {
    std::string name = text_at(call.args.at(0));
    call.eax = plugin_loader ? plugin_loader(name) : host::load_plugin(plugin_file_name(name));
    say("load " + name + (call.eax != 0 ? ": ok" : ": failed"));
  });
  routine_behaviour(RoutineId::replay_pause, [](RoutineCall&) { say("paused"); });
  routine_behaviour(RoutineId::move_screen, [](RoutineCall& call) {
    say("view " + std::to_string(static_cast<i32>(call.eax)) + " " + std::to_string(static_cast<i32>(call.ecx)));
  });
}

}  // namespace

void say(const std::string& line) {
  std::lock_guard lock(output_mutex);
  if (output) output(line);
  said.push_back(line);
  said_changed.notify_all();
}

bool wait_for_output(const std::string& text, u32 seconds, bool with_frames) {
  std::unique_lock lock(output_mutex);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // Frames pass at the game's pace (24 a second), so that those of a wait are as many as a
  // player would see meanwhile: the plugin acts on some frame counts of a game.
  constexpr auto frame_time = std::chrono::milliseconds(42);
  auto next_frame = std::chrono::steady_clock::now();
  for (;;) {
    if (with_frames && std::chrono::steady_clock::now() >= next_frame) {
      // A frame shows what the plugin's other threads queued for the chat area.
      lock.unlock();
      pass_frames(1);
      lock.lock();
      next_frame = std::chrono::steady_clock::now() + frame_time;
    }
    for (; said_checked < said.size(); ++said_checked) {
      if (said[said_checked].find(text) != std::string::npos) {
        said.erase(said.begin(), said.begin() + static_cast<std::ptrdiff_t>(said_checked + 1));
        said_checked = 0;
        return true;
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    // The game's thread waits with its message loop running.
    said_changed.wait_for(lock, std::chrono::milliseconds(5));
    lock.unlock();
    host::peek_messages();
    lock.lock();
  }
  said.clear();  // all looked at
  said_checked = 0;
  lock.unlock();
  say("timeout " + text);
  return false;
}

const Setup& current_setup() { return setup; }

std::string game_path(const std::string& relative) {
  std::string path = relative;
  for (char& c : path)
    if (c == '\\') c = '/';
  return !path.empty() && path[0] == '/' ? path : setup.dir + "/" + path;
}

void write_ini(const std::string& section, const std::string& key, const std::string& value) {
  plat::profile_write(section.c_str(), key.c_str(), value.c_str(), game_path("Velkor.ini").c_str());
}

std::string library_path(const std::string& file) {
  std::string path = game_path(file);
  return std::filesystem::exists(path) ? path : setup.plugin_folder + "/" + file;
}

std::string text_at(u32 address) {
  return address != 0 ? std::string(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(address))) : "";
}

u32 frame_now() { return game::game_frame_count.get(); }

bool in_game_screen() { return game::game_state.get() == 3; }

std::string visible(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      shown += escape;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

std::string hex_bytes(const u8* bytes, std::size_t count) {
  std::string hex;
  for (std::size_t i = 0; i < count; ++i) {
    char two[4];
    std::snprintf(two, sizeof two, "%s%02X", i == 0 ? "" : " ", bytes[i]);
    hex += two;
  }
  return hex;
}

const char* answer_name(int answer) {
  switch (answer) {
    case plat::ANSWER_CANCEL: return "cancel";
    case plat::ANSWER_RETRY: return "retry";
    default: return "ok";
  }
}

int box_answer(const std::string& caption, const std::string& text, int default_answer) {
  int answer = default_answer;
  {
    std::lock_guard lock(output_mutex);
    if (!box_answers.empty()) {
      answer = box_answers.front();
      box_answers.pop_front();
    }
  }
  say("box " + visible(caption) + ": " + visible(text) + " -> " + answer_name(answer));
  return answer;
}

void game_reset(const Setup& new_setup, Output new_output) {
  output = std::move(new_output);
  setup = new_setup;
  plugin_loader = nullptr;
  launcher_step = nullptr;
  box_answers.clear();
  {
    std::lock_guard lock(output_mutex);
    said.clear();
    said_checked = 0;
  }
  host::reset_begin();
  ensure_game_program();
  image_reset();
  host::use_executable(setup);
  routine_calls_clear();
  routines_install();
  lay_out_game_code();
  lay_out_world();
  image_protect();
  set_behaviours();
  window_reset();
  chat_box_reset();
  screen_reset();
  match_reset();
  units_reset();
  lobby_reset();
  host::reset_end();
}

void set_plugin_loader(PluginLoader loader) { plugin_loader = std::move(loader); }
void set_launcher_step(std::function<bool()> launcher) { launcher_step = std::move(launcher); }

void set_dir(const std::string& dir) {
  setup.dir = dir;
  std::filesystem::create_directories(dir);
  ensure_game_program();
  host::use_executable(setup);
}

void exit_game(u32 code) { plat::exit_process(code); }

void set_plugin_file(const std::string& name) { setup.plugin_file = name; }

void set_plugin_in_game_folder(bool in_game_folder) { setup.plugin_in_game_folder = in_game_folder; }

void set_exe(const std::string& name) {
  setup.exe = name;
  ensure_game_program();
  host::use_executable(setup);
}

void set_version(u32 version_ms, u32 version_ls) {
  setup.version_ms = version_ms;
  setup.version_ls = version_ls;
  ensure_game_program();
  host::use_executable(setup);
}

void answer_next_box(int answer) {
  std::lock_guard lock(output_mutex);
  box_answers.push_back(answer);
}

bool load() {
  install_plugin();
  bool patched = host::launcher(plugin_file_name("vlk114.qpl"), launcher_step);
  if (!patched) return false;
  call_routine(startup_routine, {}, {}, 0, "the game's start-up");
  bool loaded = host::plugin_loaded(plugin_file_name("vlk114.qpl"));
  window_create();
  if (loaded || plugin_loader) window_wait_for_plugin();
  return true;
}

void write_player(u32 slot, u32 id, const std::string& name) {
  u32 entry = game::replay_player_table.entry(slot);
  game_write_value(entry, id);
  game_write_text(entry + game::player_record::name, name);
  game_write_text(game::game_player_table.entry(slot) + game::player_record::name, name);
  u32 named = game::player_name_table.entry(slot);
  game_write_text(named, name.substr(0, game::player_name_record::occupied.offset - 1));
  game_write_value(named + game::player_name_record::occupied.offset, u32{id != game::player_record::empty_id});
}

// In a game a player's id is the slot.
void set_player(u32 slot, const std::string& name) { write_player(slot, slot, name); }

void start_game(const std::string& name, u32 slot) {
  set_player(slot, name);
  game_write_text(game::local_player_name.address, name);
  game_write_value(game::local_player_id.address, slot);
  game_write_value(game::active_player_id.address, slot);
  game_write_value(game::replay_file_path.address, u8{0});
  game_write_value(game::game_frame_count.address, u32{0});
  game_write_value(game::game_state.address, u32{3});
  live_game_begins();
  call_routine(game::game_start.address, {}, {}, 0, "game start");
}

void pass_frames(u32 count) {
  for (u32 i = 0; i < count; ++i) {
    if (in_game_screen()) {
      game_write_value(game::game_frame_count.address, frame_now() + 1);
      replay_frame_commands();
    }
    host::peek_messages();  // the game's loop peeks at its messages every frame
    call_routine(game::game_frame.address, {}, {}, 0, "frame");
    if (lobby_shown()) lobby_frame();
    if (in_game_screen()) screen_draw_frame();
  }
}

void show_chat_line(const std::string& text) {
  game_write_text(line_buffer, text);
  call_routine(game::game_chat_line.address, {{EAX, line_buffer}}, {10000, 4, 0}, 12, "chat line");
}

void print_line(const std::string& text) {
  game_write_text(line_buffer, text);
  call_routine(game::game_print_text.address, {{EAX, 0}, {EDI, line_buffer}}, {}, 0, "print");
}

// A scenario's poke writes like a program that changes the protection first.
void poke(u32 address, const std::vector<u8>& bytes) {
  if (address >= image_base && address < data_begin)
    host::code_write(address, bytes.data(), static_cast<u32>(bytes.size()));
  else
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), bytes.data(), bytes.size());
}

void peek(u32 address, u32 length) {
  char head[32];
  std::snprintf(head, sizeof head, "peek 0x%08X ", address);
  say(head + hex_bytes(reinterpret_cast<const u8*>(static_cast<std::uintptr_t>(address)), length));
}

void show_patches() {
  for (const ChangedRange& range : changed_ranges()) {
    char head[32];
    std::snprintf(head, sizeof head, "patch 0x%08X ", range.address);
    say(head + hex_bytes(range.bytes.data(), range.bytes.size()));
  }
}

void show_file(const std::string& name, const std::string& containing) {
  std::string relative = name;
  for (char& c : relative)
    if (c == '\\') c = '/';
  // As the game sees it (through the system, which may virtualize the game folder).
  std::FILE* file = plat::file_open((setup.dir + "/" + relative).c_str(), "rb");
  if (file == nullptr) {
    say("file " + name + ": (missing)");
    return;
  }
  auto show = [&](const std::string& line) {
    if (line.find(containing) != std::string::npos) say("file " + name + ": " + visible(line));
  };
  std::string line;
  for (int c; (c = std::fgetc(file)) != EOF;) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      show(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) show(line);
  std::fclose(file);
}

GameCall call_routine(u32 address, std::vector<std::pair<int, u32>> registers, std::vector<u32> args,
                      u32 expected_pops, const char* what) {
  // The game may call while one of its routines runs (the replay reader reads commands): the
  // outer call's state is kept aside.
  GameCall* outer_call = sim_current_call;
  u32 outer_esp = sim_saved_esp;
  u32 outer_target = sim_call_target;
  u32 in[7];
  std::memcpy(in, sentinels, sizeof in);
  for (auto [reg, value] : registers) in[reg] = value;
  GameCall call{address, in[EAX], in[EBX], in[ECX], in[EDX], in[ESI], in[EDI], in[EBP],
                static_cast<u32>(args.size()), args.data(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, caller_flags};
  sim_game_call(&call);
  host::faults_drain();
  sim_current_call = outer_call;
  sim_saved_esp = outer_esp;
  sim_call_target = outer_target;
  const u32 out[] = {call.out_eax, call.out_ebx, call.out_ecx, call.out_edx, call.out_esi, call.out_edi, call.out_ebp};
  for (int reg : {EBX, ESI, EDI, EBP})
    if (out[reg] != in[reg]) say(std::string("fault ") + what + ": " + register_names[reg] + " not preserved");
  if ((call.out_eflags & direction_flag) != 0) say(std::string("fault ") + what + ": direction flag set");
  if (call.popped() != expected_pops)
    say(std::string("fault ") + what + ": removed " + std::to_string(call.popped()) + " argument bytes, not " +
        std::to_string(expected_pops));
  return call;
}

}  // namespace sim
