#include "tools/replay_file/replay_activity.h"

#include <algorithm>
#include <cmath>

#include "tools/replay_file/replay_commands.h"

namespace {

constexpr u8 leave_game = 0x57;

struct Walk {
  ReplayActivity* activity;
  const ReplayFacts* facts;
  std::vector<ActionMemory> memory;      // one for each player
  std::vector<std::vector<u32>> frames;  // the frames of each player's actions
};

void visit(const ReplayCommand& command, void* context) {
  Walk& walk = *static_cast<Walk*>(context);
  std::vector<PlayerActivity>& players = walk.activity->players;
  for (std::size_t i = 0; i < players.size(); ++i) {
    PlayerActivity& player = players[i];
    // Computers send no commands; since 1.21 their number (255) is no player's either.
    if (walk.facts->players[i].kind == PlayerKind::computer || player.id != command.player) continue;
    if (player.left) return;  // nothing counts after leaving
    if (command.id == leave_game) {
      player.left = true;
      player.left_frame = command.frame;
    } else if (is_action(command.id)) {
      ++player.actions;
      walk.frames[i].push_back(command.frame);
      Ineffective kind = judge_action(command, &walk.memory[i]);
      ++player.ineffective[static_cast<u32>(kind)];
      if (kind == Ineffective::none) ++player.effective;
    }
    return;
  }
}

u32 per_minute(u32 count, u32 frames) {
  return frames == 0 ? 0 : static_cast<u32>(std::lround(count * replay_frames_per_minute / frames));
}

// The minute of game time a frame is in.
u32 minute_of(u64 frame) { return static_cast<u32>(frame * replay_frame_ms / 60000); }

void count_minutes(PlayerActivity& player, u32 end, const std::vector<u32>& frames) {
  // Whole or started minutes up to the end; an action past it (a header that counts fewer frames
  // than the commands) goes to the last, so that the minutes add up to the actions.
  u32 minutes = static_cast<u32>((static_cast<u64>(end) * replay_frame_ms + 59999) / 60000);
  if (minutes == 0 && !frames.empty()) minutes = 1;
  player.apm_per_minute.assign(minutes, 0);
  for (u32 frame : frames) ++player.apm_per_minute[std::min(minute_of(frame), minutes - 1)];
}

void infer_winner(ReplayActivity& activity, const ReplayFacts& facts) {
  std::vector<u32> teams;
  for (const ReplayPlayer& p : facts.players)
    if (!p.observer && std::find(teams.begin(), teams.end(), p.team) == teams.end()) teams.push_back(p.team);
  bool by_team = teams.size() >= 2;
  // A side is a team, or a player; it stays while any of its players has not left.
  std::vector<u32> side_of(facts.players.size(), 0), staying;
  u32 sides = 0;
  for (u32 i = 0; i < facts.players.size(); ++i) {
    const ReplayPlayer& p = facts.players[i];
    if (p.observer) continue;
    side_of[i] = by_team ? static_cast<u32>(std::find(teams.begin(), teams.end(), p.team) - teams.begin()) : sides;
    if (!by_team) ++sides;
    if (!activity.players[i].left && std::find(staying.begin(), staying.end(), side_of[i]) == staying.end())
      staying.push_back(side_of[i]);
  }
  if (by_team) sides = static_cast<u32>(teams.size());
  if (sides < 2 || staying.size() != 1) return;
  for (u32 i = 0; i < facts.players.size(); ++i)
    if (!facts.players[i].observer && side_of[i] == staying[0]) activity.winners.push_back(i);
  if (by_team) activity.winner_team = teams[staying[0]];
}

}  // namespace

bool is_action(u8 id) {
  switch (id) {
    case 0x05:  // keep-alive
    case 0x37:  // sync
    case 0x48:  // saved data
    case 0x54:  // briefing
    case 0x55:  // latency
    case 0x56:  // replay speed
    case 0x57:  // leave
    case 0x5C:  // chat
      return false;
    default:
      return id < 0x3C || id > 0x45;  // the lobby's
  }
}

ReplayActivity replay_activity(const ReplaySections& sections, const ReplayFacts& facts) {
  ReplayActivity activity;
  if (!sections.has_commands) return activity;
  for (const ReplayPlayer& p : facts.players) {
    activity.players.emplace_back();
    activity.players.back().id = p.id;
  }
  Walk walk{&activity, &facts, std::vector<ActionMemory>(facts.players.size()),
            std::vector<std::vector<u32>>(facts.players.size())};
  if (walk_commands(sections.commands, visit, &walk).fault != CommandFault::none) return ReplayActivity{};
  for (std::size_t i = 0; i < activity.players.size(); ++i) {
    PlayerActivity& player = activity.players[i];
    u32 end = player.left ? player.left_frame : facts.frames;
    player.apm = per_minute(player.actions, end);
    player.eapm = per_minute(player.effective, end);
    count_minutes(player, end, walk.frames[i]);
  }
  infer_winner(activity, facts);
  return activity;
}
