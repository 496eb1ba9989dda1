#pragma once
// velkor-rwt picture: one SVG page of what a replay's text section holds. The chat lines on a
// line of game time; with first-person records, where the recording player's view was (a heat
// map over the area it covered) and how far it moved each second.
#include <string>
#include <vector>

#include "platform/types.h"
#include "replay/rwt_read.h"
#include "tools/velkor-rwt/replay_read.h"
#include "tools/velkor-rwt/replay_reading.h"

inline constexpr u32 picture_frames_per_second = 23;

struct ChatLine {
  u32 frame;
  std::string text;  // decoded to UTF-8, the game's colour bytes kept
};

// What the replay itself tells, as the page shows it above the verdict.
struct PicturePlayer {
  std::string name;     // decoded
  std::string details;  // "Zerg, team 1, Red"
  u32 colour;           // replay_no_colour: none
};
// A human's actions in each minute of game time (42 ms a frame), drawn after the facts.
struct PictureActivity {
  std::string name;  // decoded
  u32 colour;        // replay_no_colour: none
  std::vector<u32> apm_per_minute;
  bool left = false;
  u32 left_frame = 0;
};
struct PictureFacts {
  std::string format;    // "1.20 or older (imploded), Brood War" or "not a replay"
  std::string problem;   // "" or what the file is instead of a whole replay of the older format
  std::vector<std::string> rows;  // "Map: ...", "Game: ...", decoded
  std::vector<PicturePlayer> players;  // their details with APM, EAPM and when they left
  std::vector<PictureActivity> activity;  // the humans of a replay whose commands read whole
  u32 frames = 0;                         // the game's length
};

// A view position: the map position of the screen's top-left corner at a frame.
struct ViewPoint {
  u32 frame;
  i32 x, y;
};

enum class PictureVerdict : u8 { good, bad, absent, no_section };

struct PictureData {
  std::string file_name;  // shown in the title
  // The file name, the facts, the verdict and the summary above the drawings; the web checker's
  // card shows them itself and draws without them.
  bool heading = true;
  PictureFacts facts;
  PictureVerdict verdict = PictureVerdict::no_section;
  std::vector<ChatLine> chat;    // the text lines, in store order
  std::vector<ViewPoint> views;  // the readable position records, in store order
  u32 position_records = 0;      // "~" records, readable or not
  u32 unreadable_records = 0;    // without four numbers, or a view outside any map
  long slot = -1;                // the recording slot of the "^" header record
  u32 last_frame = 0;            // of the last entry: the time line runs to it
};

// What the text store holds after rwt_read, its text decoded with the reading's code page.
PictureData picture_data(const std::string& file_name, RwtVerdict verdict, const ReplayReading& reading);
// A replay without a Replay With Text section.
PictureData picture_data_without_section(const std::string& file_name, const ReplayReading& reading);
// What a read that is not damaged gave: the replay's facts and the section's data, or a
// replay without one.
PictureData picture_data(const std::string& file_name, const ReadOutcome& read, const ReplayReading& reading);
// The facts block of a reading.
PictureFacts picture_facts(const ReplayReading& reading);

// Reads the four numbers of a "~x|y|view x|view y|" record; false unless there are four,
// each a decimal integer followed by a bar.
bool read_position_record(const char* record, i32 numbers[4]);

// The frames the view spent in each cell of a grid over the area that the view positions
// cover. Cells are squares of 32 map pixels (a tile) times a power of two, at most
// heat_map_max_cells along either side, aligned to multiples of their size.
inline constexpr u32 heat_map_max_cells = 40;
struct HeatMap {
  i32 left = 0, top = 0;  // map position of the first cell's top-left corner
  i32 cell = 32;          // side of a cell in map pixels
  u32 columns = 0, rows = 0;
  std::vector<u32> frames;  // row by row
  u32 hottest = 0;          // the cell with the most frames (the first of equals)
};
HeatMap view_heat_map(const std::vector<ViewPoint>& views);

// How far the view moved per second: the map pixels between consecutive positions (straight
// line), summed per second of game time (a move counts in the second of the position it ends
// at). The game time 0 .. last_frame is cut into columns equal spans; each column holds the
// largest sum of its seconds (with fewer seconds than columns, each second fills several).
std::vector<double> view_movement(const std::vector<ViewPoint>& views, u32 last_frame, u32 columns);

// The whole page, a self-contained SVG document in UTF-8.
std::string picture_svg(const PictureData& data);
