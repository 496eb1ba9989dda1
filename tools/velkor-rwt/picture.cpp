/*
 * Draws a replay's text section and read facts as one SVG page. picture_data fills a PictureData
 * from the global text_store, splitting entries into chat lines, view positions from '~' records,
 * and counts. picture_svg then draws the heading, an actions-per-minute chart, the chat time line
 * with labels in lanes, a strip of view movement per second and a heat map of where the view was.
 * Each draw_ function appends markup to a string and returns the height it used, so parts are
 * stacked by adding heights to y. The drawings start from their own origin and are moved below the
 * heading with a translate.
 */
#include "tools/velkor-rwt/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "replay/text_store.h"
#include "tools/velkor-rwt/facts_output.h"
#include "tools/velkor-rwt/game_colours.h"
#include "tools/velkor-rwt/output.h"
#include "tools/velkor-rwt/svg_text.h"

namespace {

// The largest map is 256 tiles of 32 pixels a side; a view elsewhere is no game's.
constexpr i32 map_limit = 256 * 32;

// ---- page geometry (SVG user units, pixels) ---------------------------------------------------
constexpr double page_width = 1000;
// Tick labels sit in the 56-pixel margins on each side, leaving a plot 888 pixels wide.
constexpr double plot_left = 56, plot_right = page_width - 56;
constexpr double plot_width = plot_right - plot_left;
// Chat labels stack in at most this many rows; a line that finds no room in any of them is drawn
// as a mark only.
constexpr u32 label_lanes = 8;
constexpr double lane_height = 14;
constexpr double label_char_width = 6.7;  // 11 px monospace
// The limit that svg_text cuts a chat label's text to.
constexpr u32 label_max_bytes = 40;
constexpr double strip_height = 56;
constexpr double heat_map_side = 560;  // the grid's longer side at most

// Appends formatted numbers and fixed markup; never given outside text as the format.
[[gnu::format(printf, 2, 3)]] void add(std::string& out, const char* format, ...) {
  // vsnprintf reports the length it wanted. A longer result keeps only the buffer's 511 bytes, and
  // an error or an empty result appends nothing.
  char buffer[512];
  std::va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n > 0) out.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// A missing section shares the grey "absent" style.
const char* verdict_class(PictureVerdict verdict) {
  switch (verdict) {
    case PictureVerdict::good:
      return "good";
    case PictureVerdict::bad:
      return "bad";
    case PictureVerdict::absent:
    case PictureVerdict::no_section:
      break;
  }
  return "absent";
}

const char* verdict_line(PictureVerdict verdict) {
  switch (verdict) {
    case PictureVerdict::good:
      return verdict_words(RwtVerdict::good);
    case PictureVerdict::bad:
      return verdict_words(RwtVerdict::bad);
    case PictureVerdict::absent:
      return verdict_words(RwtVerdict::absent);
    case PictureVerdict::no_section:
      break;
  }
  return "No Replay With Text section";
}

// A time spent: seconds with a tenth under a minute, else hh:mm:ss.
std::string duration(u32 frames) {
  // For example, if picture_frames_per_second is 23, 46 frames give "2.0 s"; a minute or more is
  // shown by game_time.
  if (frames >= 60 * picture_frames_per_second) return game_time(frames);
  char text[16];
  std::snprintf(text, sizeof text, "%.1f s", frames / static_cast<double>(picture_frames_per_second));
  return text;
}

// Frame 0 lands on plot_left and last_frame on plot_right. Callers pass a last_frame of at least
// one second's frames, never 0.
double time_x(u32 frame, u32 last_frame) {
  return plot_left + plot_width * (static_cast<double>(frame) / static_cast<double>(last_frame));
}

// A tick every 1, 2, 5, 10, 15 or 30 seconds, minutes or hours: the first step that gives at
// most ten ticks.
u32 tick_seconds(u32 seconds) {
  static constexpr u32 steps[] = {1,   2,    5,    10,   15,    30,    60,    120,    300,   600,
                                  900, 1800, 3600, 7200, 18000, 36000, 54000, 108000, 360000};
  // For 700 seconds, 700/60 is 11 but 700/120 is 5, so ticks fall every two minutes. Past the last
  // step, that step is returned anyway.
  for (u32 step : steps)
    if (seconds / step <= 10) return step;
  return 360000;
}

// Light yellow to dark red; t in (0, 1].
std::string heat_colour(double t) {
  static constexpr double stops[4][3] = {{255, 237, 160}, {254, 178, 76}, {240, 59, 32}, {128, 0, 38}};
  // Multiplying t by 3 picks one of the three segments between the four stops. i is capped at 2 so
  // that t of 1 ends exactly on the last stop. For t 0.5: at is 1.5, i is 1 and f is 0.5, giving
  // #f77736.
  double at = std::clamp(t, 0.0, 1.0) * 3;
  int i = std::min(static_cast<int>(at), 2);
  double f = at - i;
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%02x%02x%02x",
                static_cast<unsigned>(std::lround(stops[i][0] + (stops[i + 1][0] - stops[i][0]) * f)),
                static_cast<unsigned>(std::lround(stops[i][1] + (stops[i + 1][1] - stops[i][1]) * f)),
                static_cast<unsigned>(std::lround(stops[i][2] + (stops[i + 1][2] - stops[i][2]) * f)));
  return colour;
}

// The colour scale: the square root of the share of the hottest cell, so that places looked at
// briefly still show beside the base the view rests on.
double heat_share(u32 frames, u32 most) { return std::sqrt(static_cast<double>(frames) / static_cast<double>(most)); }

void note(std::string& out, double y, const std::string& text) {
  add(out, "<text class=\"note\" x=\"%.0f\" y=\"%.1f\">", plot_left, y);
  out += text + "</text>\n";
}

// The text goes in unescaped, so only fixed literals are passed.
void heading(std::string& out, double y, const char* text) {
  add(out, "<text class=\"head\" x=\"24\" y=\"%.1f\">%s</text>\n", y, text);
}

// Why there are no view positions to draw.
std::string missing_views(const PictureData& data) {
  // Having no '~' records at all is told apart from having records that were all left out as
  // unreadable or off the map.
  if (data.position_records == 0) return "No first-person position records";
  return "None of the " + std::to_string(data.position_records) +
         " first-person position records holds four numbers and a view on a map";
}

// ---- the parts of the page; each returns the height it took -----------------------------------

// The replay's own facts under the file name: its format and what is wrong with it, the game
// and each player in the player's colour. Returns the height taken.
double draw_facts(std::string& out, const PictureFacts& facts, double y) {
  double at = y;
  add(out, "<text class=\"facts\" x=\"24\" y=\"%.1f\">", at + 14);
  out += svg_text(facts.format) + "</text>\n";
  at += 18;
  if (!facts.problem.empty()) {
    add(out, "<text class=\"problem\" x=\"24\" y=\"%.1f\">", at + 14);
    out += svg_text(facts.problem) + "</text>\n";
    at += 18;
  }
  for (const std::string& row : facts.rows) {
    add(out, "<text class=\"facts\" x=\"24\" y=\"%.1f\">", at + 14);
    out += svg_text(row, 120, nullptr, true) + "</text>\n";
    at += 17;
  }
  for (const PicturePlayer& player : facts.players) {
    const char* rgb = player_colour(player.colour);
    add(out, "<g class=\"player\"><rect x=\"24\" y=\"%.1f\" width=\"12\" height=\"12\" fill=\"%s\"/>", at + 4,
        rgb != nullptr ? rgb : "#ffffff");
    add(out, "<text x=\"44\" y=\"%.1f\"><tspan class=\"name\">", at + 14);
    out += svg_text(player.name, 60, nullptr, true) + "</tspan> " + svg_text(player.details) + "</text></g>\n";
    at += 18;
  }
  // Each line moves the next one down by its line height; the 4 extra pixels part the facts from
  // what follows.
  return at - y + 4;
}

// hh:mm:ss of the game's clock (42 ms a frame) from its seconds.
std::string clock_time(u32 seconds) {
  char text[16];
  // Hours do not wrap: 90000 seconds print as 25:00:00.
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

// Each human's actions in each minute of game time, one line a player in the player's colour on
// the game's dark ground, and a dashed mark where a player left; the first of the drawings, so
// that the web checker's card, which draws no heading, shows it too. Returns the height taken.
double draw_activity(std::string& out, const PictureFacts& facts, double y) {
  u32 minutes = 0, most = 0;
  for (const PictureActivity& a : facts.activity) {
    minutes = std::max(minutes, static_cast<u32>(a.apm_per_minute.size()));
    for (u32 count : a.apm_per_minute) most = std::max(most, count);
  }
  // Returning 0 leaves no gap in the page, so the chat time line starts where the chart would have
  // been.
  if (minutes == 0 || most == 0) return 0;  // no human gave an action: nothing to draw
  heading(out, y + 16, "Actions per minute of game time (42 ms a frame): one line a player");
  double top = y + 26, height = 110, base = top + height;
  // The time axis runs over the started minutes; a point sits in the middle of its minute.
  double span = plot_width / minutes;
  u32 seconds = minutes * 60;
  // The busiest minute of any player reaches 10 pixels below the ground's top.
  double scale = most > 0 ? (height - 10) / most : 0;
  out += "<g class=\"activity\">\n";
  add(out, "<rect class=\"ground\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>\n", plot_left, top,
      plot_width, height);
  for (const PictureActivity& a : facts.activity) {
    const char* rgb = player_colour(a.colour);
    std::string colour = rgb != nullptr ? rgb : "#b8b8e8";
    // A single point makes no visible polyline, so a player with one minute gets a dot at the
    // middle of that minute.
    if (a.apm_per_minute.size() == 1) {
      add(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"%s\"><title>", plot_left + span / 2,
          base - scale * a.apm_per_minute[0], colour.c_str());
      out += svg_text(a.name) + "</title></circle>\n";
    } else if (!a.apm_per_minute.empty()) {
      add(out, "<polyline class=\"apm\" stroke=\"%s\" points=\"", colour.c_str());
      for (std::size_t m = 0; m < a.apm_per_minute.size(); ++m)
        add(out, "%s%.1f,%.1f", m > 0 ? " " : "", plot_left + span * (m + 0.5), base - scale * a.apm_per_minute[m]);
      out += "\"><title>" + svg_text(a.name) + "</title></polyline>\n";
    }
    if (a.left) {
      // The leaving frame is placed as a share of the started minutes, capped at the right edge.
      double x = plot_left + plot_width * std::min(1.0, a.left_frame / (replay_frames_per_minute * minutes));
      add(out, "<line class=\"left\" stroke=\"%s\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"><title>",
          colour.c_str(), x, top, x, base);
      out += svg_text(a.name) + " left at " + replay_length(a.left_frame) + "</title></line>\n";
      // The tick class's grey would not show on the dark ground: the player's colour instead.
      add(out, "<text class=\"tick\" style=\"fill:%s\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">left %s</text>\n",
          colour.c_str(), x - 3, top + 12, replay_length(a.left_frame).c_str());
    }
  }
  out += "</g>\n";
  u32 step = tick_seconds(seconds);
  // For 12 minutes, 720 seconds give a 120-second step, so ticks fall every two minutes from 0 to
  // 12; a step under a minute becomes 60.
  step = std::max<u32>(60, step / 60 * 60);  // whole minutes
  for (u32 s = 0; s <= seconds; s += step) {
    double x = plot_left + plot_width * s / seconds;
    add(out, "<line class=\"axis\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>", x, base, x, base + 5);
    add(out, "<text class=\"tick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n", x, base + 17,
        clock_time(s).c_str());
  }
  // The value axis shows only the peak and 0.
  add(out, "<text class=\"tick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%u</text>", plot_left - 4, top + 14, most);
  add(out, "<text class=\"tick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">0</text>\n", plot_left - 4, base);
  return base + 26 - y;
}

// The title is at y+22 and the facts start at y+30. The verdict comes 16 pixels below the facts
// block, then the summary. Without a section the summary is left out and 20 pixels less height is
// returned.
double draw_title(std::string& out, const PictureData& data, double y) {
  add(out, "<text class=\"title\" x=\"24\" y=\"%.1f\">", y + 22);
  out += svg_file_name(data.file_name.c_str()) + "</text>\n";
  double facts = draw_facts(out, data.facts, y + 30);
  y += facts;
  add(out, "<text class=\"verdict %s\" x=\"24\" y=\"%.1f\">%s</text>\n", verdict_class(data.verdict), y + 46,
      verdict_line(data.verdict));
  if (data.verdict == PictureVerdict::no_section) return 56 + facts;
  std::string summary = std::to_string(data.chat.size()) + (data.chat.size() == 1 ? " chat line" : " chat lines");
  if (data.position_records > 0 || data.slot >= 0) {
    summary += ", " + std::to_string(data.position_records) + " first-person position records (recording slot " +
               (data.slot >= 0 ? std::to_string(data.slot) : std::string("unknown")) + ")";
  }
  summary += "; game time up to the last entry: " + game_time(data.last_frame);
  add(out, "<text class=\"summary\" x=\"24\" y=\"%.1f\">", y + 66);
  out += summary + "</text>\n";
  return 76 + facts;
}

// Where the chat labels go: a lane above the time line for each line that has room beside its
// mark (or just before it near the right edge), else no label.
struct ChatLabel {
  std::string text;  // as SVG text, cut
  double x;          // the mark
  double width;      // estimated, with a little room
  bool before;       // the label ends at the mark
  int lane;          // -1: no room
};

// Greedy first fit: each label takes the lowest lane whose last used x, plus a 6-pixel gap, does
// not pass the label's start; a lane_end of -1 marks an empty lane. A label that would cross
// page_width-8 ends at its mark instead. Ten glyphs give 10*6.7+4 = 71 pixels: a line at x 100
// fills lane 0 to 171, so one at x 150 (150 < 177) goes to lane 1.
std::vector<ChatLabel> place_labels(const PictureData& data, u32 last_frame, u32* lanes_used) {
  std::vector<ChatLabel> labels;
  labels.reserve(data.chat.size());
  double lane_end[label_lanes];
  std::fill(std::begin(lane_end), std::end(lane_end), -1.0);
  *lanes_used = 0;
  for (const ChatLine& line : data.chat) {
    ChatLabel label{"", time_x(line.frame, last_frame), 0, false, -1};
    u32 glyphs = 0;
    label.text = svg_text(line.text, label_max_bytes, &glyphs, true);
    label.width = glyphs * label_char_width + 4;
    label.before = label.x + label.width > page_width - 8;
    double from = label.before ? label.x - label.width : label.x;
    for (u32 lane = 0; lane < label_lanes && label.lane < 0; ++lane) {
      if (lane_end[lane] + 6 > from) continue;
      lane_end[lane] = label.before ? label.x : label.x + label.width;
      label.lane = static_cast<int>(lane);
      *lanes_used = std::max(*lanes_used, lane + 1);
    }
    labels.push_back(std::move(label));
  }
  return labels;
}

// The time line with its ticks; a mark for each chat line on it, its labels in lanes above.
double draw_chat(std::string& out, const PictureData& data, u32 last_frame, double y) {
  heading(out, y + 16, "Chat over game time (23 frames a second; hover a mark for its line)");
  u32 lanes = 0;
  std::vector<ChatLabel> labels = place_labels(data, last_frame, &lanes);
  // The axis sits below the lanes in use, with room for one lane even when none is used.
  double axis = y + 34 + std::max(lanes, 1u) * lane_height;
  add(out, "<line class=\"axis\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", plot_left, axis, plot_right,
      axis);
  // This is at least 1, since picture_svg raises last_frame to a second's frames.
  u32 seconds = last_frame / picture_frames_per_second;
  u32 step = tick_seconds(seconds);
  for (u32 s = 0; s <= seconds; s += step) {
    double x = time_x(s * picture_frames_per_second, last_frame);
    add(out, "<line class=\"axis\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>", x, axis, x, axis + 5);
    add(out, "<text class=\"tick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n", x, axis + 17,
        game_time(s * picture_frames_per_second).c_str());
  }

  // The leaders first: the labels' white ground covers those that pass behind them.
  std::size_t unlabelled = 0;
  out += "<g class=\"leaders\">";
  for (const ChatLabel& label : labels) {
    if (label.lane < 0) {
      ++unlabelled;
      continue;
    }
    // A leader runs from just above the mark up to the baseline of its label's lane.
    add(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>", label.x, axis - 4, label.x,
        axis - 19 - label.lane * lane_height);
  }
  out += "</g>\n<g class=\"chat\">\n";
  // labels[i] belongs to data.chat[i], because place_labels adds one label per line, in order.
  for (std::size_t i = 0; i < data.chat.size(); ++i) {
    const ChatLine& line = data.chat[i];
    const ChatLabel& label = labels[i];
    add(out, "<g class=\"mark\" data-frame=\"%u\"><title>%s ", line.frame, game_time(line.frame).c_str());
    out += svg_text(line.text) + "</title>";
    add(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\"/>", label.x, axis);
    if (label.lane >= 0) {
      double baseline = axis - 10 - label.lane * lane_height;
      // The label's ground is one pixel shorter than a lane, so stacked labels stay apart.
      add(out, "<rect class=\"under\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>",
          label.before ? label.x - 2 - label.width : label.x + 2, baseline - 10, label.width, lane_height - 1);
      add(out, "<text class=\"label\" x=\"%.1f\" y=\"%.1f\"%s>", label.before ? label.x - 4 : label.x + 4, baseline,
          label.before ? " text-anchor=\"end\"" : "");
      out += label.text + "</text>";
    }
    out += "</g>\n";
  }
  out += "</g>\n";
  // With no chat, the note sits in the empty lane above the axis. The note about unlabelled lines
  // goes below the ticks and takes 18 extra pixels.
  if (data.chat.empty()) {
    note(out, axis - 10, "No chat lines in this replay.");
  } else if (unlabelled > 0) {
    note(out, axis + 36,
         std::to_string(unlabelled) + " of " + std::to_string(data.chat.size()) +
             " lines have no room beside their mark; hover the marks to read them.");
    return axis + 46 - y;
  }
  return axis + 28 - y;
}

// This part is cut short to a note when no view was read. Otherwise there is one column a second,
// squeezed to at most one per plot pixel (888), and view_movement gives each column the largest
// second in it.
double draw_movement(std::string& out, const PictureData& data, u32 last_frame, double y) {
  heading(out, y + 16, "How far the view moved each second (map pixels)");
  if (data.views.empty()) {
    note(out, y + 38, missing_views(data) + ": the view's movement is not known.");
    return 48;
  }
  double top = y + 26, base = top + strip_height;
  u32 seconds = last_frame / picture_frames_per_second + 1;
  u32 columns = std::min<u32>(seconds, static_cast<u32>(plot_width));
  std::vector<double> moved = view_movement(data.views, last_frame, columns);
  // moved is never empty: last_frame is at least a second, so seconds and columns are at least 2.
  double most = *std::max_element(moved.begin(), moved.end());
  add(out, "<rect class=\"frame\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>\n", plot_left, top, plot_width,
      strip_height);
  // A view that never moved draws the empty frame only.
  if (most > 0) {
    double span = plot_width / columns;
    // The outline is stepped: for each column it goes up or down to that column's share of most,
    // then across to the column's right edge, and finally back to the base to close.
    add(out, "<path class=\"strip\" d=\"M%.1f %.1f", plot_left, base);
    for (u32 c = 0; c < columns; ++c)
      add(out, "V%.1fH%.1f", base - strip_height * (moved[c] / most), plot_left + span * (c + 1));
    add(out, "V%.1fZ\"/>\n", base);
  }
  add(out,
      "<text class=\"tick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">at most %.0f map pixels in a second</text>\n",
      plot_right, y + 16, most);
  add(out, "<text class=\"tick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">0</text>\n", plot_left - 4, base);
  return base + 10 - y;
}

double draw_heat_map(std::string& out, const PictureData& data, double y) {
  heading(out, y + 16, "Where the view was: time the screen's top-left corner spent on each part of the map");
  if (data.views.empty()) {
    note(out, y + 38,
         missing_views(data) +
             (data.position_records == 0 ? ": this replay was recorded without them (fprecord off)." : "."));
    return 48;
  }
  HeatMap heat = view_heat_map(data.views);
  // This is the cell side in page pixels: the longer grid side fits 560, with at most 24 per cell.
  // For example, 40 by 20 cells give 14-pixel cells and a 560 by 280 grid.
  double size = std::floor(std::min(24.0, heat_map_side / std::max(heat.columns, heat.rows)));
  double left = plot_left, top = y + 44;
  double width = size * heat.columns, height = size * heat.rows;
  // This is at least 1, since every view falls in some cell.
  u32 most = heat.frames[heat.hottest];

  // Map coordinates along the top and the left side.
  add(out, "<text class=\"tick\" x=\"%.1f\" y=\"%.1f\">x %d</text>", left, top - 6, heat.left);
  // The right and bottom labels give the map coordinate where the grid ends, one past its last
  // pixel.
  add(out, "<text class=\"tick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">x %d</text>\n", left + width, top - 6,
      heat.left + heat.cell * static_cast<i32>(heat.columns));
  add(out, "<text class=\"tick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">y %d</text>", left - 4, top + 9, heat.top);
  add(out, "<text class=\"tick\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">y %d</text>\n", left - 4, top + height,
      heat.top + heat.cell * static_cast<i32>(heat.rows));
  add(out, "<rect class=\"frame\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>\n", left, top, width, height);
  out += "<g class=\"heat\">\n";
  for (u32 row = 0; row < heat.rows; ++row) {
    for (u32 column = 0; column < heat.columns; ++column) {
      u32 frames = heat.frames[row * heat.columns + column];
      // Cells never looked at keep the frame's grey.
      if (frames == 0) continue;
      i32 x = heat.left + heat.cell * static_cast<i32>(column), cell_y = heat.top + heat.cell * static_cast<i32>(row);
      add(out,
          "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"><title>x %d-%d, y %d-%d: "
          "%s</title></rect>\n",
          left + size * column, top + size * row, size, size, heat_colour(heat_share(frames, most)).c_str(), x,
          x + heat.cell - 1, cell_y, cell_y + heat.cell - 1, duration(frames).c_str());
    }
  }
  out += "</g>\n";
  // The hottest index splits back into its column and row by the grid's width.
  u32 hot_column = heat.hottest % heat.columns, hot_row = heat.hottest / heat.columns;
  i32 hot_x = heat.left + heat.cell * static_cast<i32>(hot_column),
      hot_y = heat.top + heat.cell * static_cast<i32>(hot_row);
  add(out,
      "<rect id=\"hottest\" class=\"hottest\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" data-map-x=\"%d\" "
      "data-map-y=\"%d\"/>\n",
      left + size * hot_column, top + size * hot_row, size, size, hot_x, hot_y);

  // Beside the grid: the scale and the most watched place.
  double legend = left + std::max(width, 200.0) + 24, line = top + 10;
  add(out, "<text x=\"%.1f\" y=\"%.1f\">Most time: x %d-%d, y %d-%d</text>\n", legend, line, hot_x,
      hot_x + heat.cell - 1, hot_y, hot_y + heat.cell - 1);
  // In these times and in the share, each position record is counted as one frame.
  add(out, "<text x=\"%.1f\" y=\"%.1f\">%s of %s recorded (%.0f %%)</text>\n", legend, line + 16,
      duration(most).c_str(), duration(static_cast<u32>(data.views.size())).c_str(),
      100.0 * most / static_cast<double>(data.views.size()));
  add(out, "<text class=\"tick\" x=\"%.1f\" y=\"%.1f\">cells of %d x %d map pixels</text>\n", legend, line + 34,
      heat.cell, heat.cell);
  for (u32 i = 0; i < 5; ++i) {
    double t = (i + 1) / 5.0;
    add(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"14\" height=\"14\" fill=\"%s\"/>", legend, line + 46 + i * 18.0,
        heat_colour(t).c_str());
    add(out, "<text class=\"tick\" x=\"%.1f\" y=\"%.1f\">%s</text>\n", legend + 20, line + 57 + i * 18.0,
        duration(static_cast<u32>(std::lround(most * t * t))).c_str());
  }
  // Whichever ends lower, the grid or the legend, sets the height.
  double bottom = std::max(top + height, line + 46 + 5 * 18.0);
  if (data.unreadable_records > 0) {
    note(out, bottom + 20,
         std::to_string(data.unreadable_records) +
             " position records without four numbers or with a view outside any map are left out.");
    bottom += 20;
  }
  return bottom + 14 - y;
}

}  // namespace

// last_frame is the latest frame of any entry, records included. A '~' entry becomes a view only
// when its third and fourth numbers lie in [0, map_limit), '^' headers are skipped, and every
// other entry is a decoded chat line. Views are kept in store order, which is the order
// view_movement sums them in.
PictureData picture_data(const std::string& file_name, RwtVerdict verdict, const ReplayReading& reading) {
  PictureData data = picture_data_without_section(file_name, reading);
  data.verdict = verdict == RwtVerdict::good  ? PictureVerdict::good
                 : verdict == RwtVerdict::bad ? PictureVerdict::bad
                                              : PictureVerdict::absent;
  for (u32 i = 0; i < text_store.count; ++i) {
    const TextEntry* entry = text_store.entries[i];
    u32 frame = text_entry_frame(entry);
    const char* text = text_entry_text(entry);
    data.last_frame = std::max(data.last_frame, frame);
    if (text[0] == '~') {
      ++data.position_records;
      i32 numbers[4];
      // Only numbers[2] and numbers[3] are checked and kept, as the view's x and y.
      bool on_a_map = read_position_record(text, numbers) && numbers[2] >= 0 && numbers[2] < map_limit &&
                      numbers[3] >= 0 && numbers[3] < map_limit;
      if (on_a_map) {
        data.views.push_back({frame, numbers[2], numbers[3]});
      } else {
        ++data.unreadable_records;
      }
    } else if (text[0] != '^') {
      data.chat.push_back({frame, reading_text(reading, text)});
    }
  }
  data.slot = recording_slot();
  return data;
}

PictureData picture_data_without_section(const std::string& file_name, const ReplayReading& reading) {
  PictureData data;
  data.file_name = file_name;
  data.facts = picture_facts(reading);
  return data;
}

// A read that did not succeed gets a page without the section, whatever its report holds.
PictureData picture_data(const std::string& file_name, const ReadOutcome& read, const ReplayReading& reading) {
  return read.status == exit_ok ? picture_data(file_name, read.report.verdict, reading)
                                : picture_data_without_section(file_name, reading);
}

// The format line always comes first; without facts, the page shows only that line and the
// problem.
PictureFacts picture_facts(const ReplayReading& reading) {
  PictureFacts facts;
  facts.format = format_words(reading.sections.format);
  if (reading.has_facts && engine_name(reading.facts.engine)[0] != '\0')
    facts.format += std::string(", ") + engine_name(reading.facts.engine);
  facts.problem = reading_word(reading);
  if (!reading.has_facts) return facts;
  const ReplayFacts& f = reading.facts;
  // A code that has no name in its table is shown as its number.
  auto named = [](const char* name, u32 code) { return name[0] != '\0' ? std::string(name) : std::to_string(code); };
  if (!f.title.empty()) facts.rows.push_back("Title: " + reading_text(reading, f.title));
  facts.rows.push_back("Map: " + reading_text(reading, f.map) + " (" + std::to_string(f.map_width) + " x " +
                       std::to_string(f.map_height) + ")");
  std::string game = "Game: " + named(game_type_name(f.game_type), f.game_type) + ", " + named(speed_name(f.speed), f.speed);
  if (f.start_time != 0) game += ", started " + replay_start(f.start_time, false);
  facts.rows.push_back(game + ", length " + replay_length(f.frames) + " (" + std::to_string(f.frames) + " frames)");
  facts.frames = f.frames;
  const ReplayActivity& activity = reading.activity;
  // activity.players is matched to f.players by index. Every player gets a line, but only those
  // who have an activity entry and are not computers get a chart line.
  for (std::size_t i = 0; i < f.players.size(); ++i) {
    const ReplayPlayer& p = f.players[i];
    // Computers send no commands: no activity of theirs to show.
    if (i < activity.players.size() && p.kind != PlayerKind::computer) {
      const PlayerActivity& a = activity.players[i];
      facts.activity.push_back({reading_text(reading, p.name), p.colour, a.apm_per_minute, a.left, a.left_frame});
    }
    facts.players.push_back({reading_text(reading, p.name), player_details(reading, i), p.colour});
  }
  if (!activity.winners.empty()) {
    std::string winner = "Winner (inferred from who left): ";
    if (activity.winner_team >= 0) winner += "team " + std::to_string(activity.winner_team) + ", ";
    for (std::size_t i = 0; i < activity.winners.size(); ++i) {
      if (i > 0) winner += ", ";
      // winners holds indexes into f.players.
      winner += reading_text(reading, f.players[activity.winners[i]].name);
    }
    facts.rows.push_back(winner);
  }
  return facts;
}

// The record must be '~' followed by four integers, each with an optional '-', at least one digit
// and a closing '|'. For example, "~1|-2|300|400|" gives {1, -2, 300, 400}. Anything after the
// fourth '|' is not read, and on failure numbers may be partly written.
bool read_position_record(const char* record, i32 numbers[4]) {
  if (record[0] != '~') return false;
  const char* p = record + 1;
  for (u32 i = 0; i < 4; ++i) {
    bool negative = *p == '-';
    if (negative) ++p;
    if (*p < '0' || *p > '9') return false;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      value = value * 10 + (*p - '0');
      // The check runs after each digit, so a long run of digits cannot overflow value.
      // -2147483648 is refused as well.
      if (value > 0x7FFFFFFF) return false;
    }
    if (*p++ != '|') return false;
    numbers[i] = static_cast<i32>(negative ? -value : value);
  }
  return true;
}

HeatMap view_heat_map(const std::vector<ViewPoint>& views) {
  HeatMap heat;
  if (views.empty()) return heat;
  i32 min_x = views[0].x, max_x = min_x, min_y = views[0].y, max_y = min_y;
  for (const ViewPoint& v : views) {
    min_x = std::min(min_x, v.x), max_x = std::max(max_x, v.x);
    min_y = std::min(min_y, v.y), max_y = std::max(max_y, v.y);
  }
  // Grid-aligned bounds for a cell size; views lie on a map, so nothing here overflows.
  auto floor_to = [](i32 v, i32 cell) { return (v >= 0 ? v : v - cell + 1) / cell * cell; };
  // This counts the cells from low's cell through high's: low 100, high 700 and cell 32 give
  // (672-96)/32+1 = 19.
  auto cells = [&](i32 low, i32 high, i32 cell) {
    return static_cast<u32>((floor_to(high, cell) - floor_to(low, cell)) / cell + 1);
  };
  // The cell starts at HeatMap's own size and doubles until neither axis needs more than
  // heat_map_max_cells.
  while (cells(min_x, max_x, heat.cell) > heat_map_max_cells || cells(min_y, max_y, heat.cell) > heat_map_max_cells)
    heat.cell *= 2;
  heat.left = floor_to(min_x, heat.cell);
  heat.top = floor_to(min_y, heat.cell);
  heat.columns = cells(min_x, max_x, heat.cell);
  heat.rows = cells(min_y, max_y, heat.cell);
  heat.frames.assign(static_cast<std::size_t>(heat.columns) * heat.rows, 0);
  for (const ViewPoint& v : views) {
    // left and top are floored below every view, so these divisions are never negative.
    u32 column = static_cast<u32>((v.x - heat.left) / heat.cell), row = static_cast<u32>((v.y - heat.top) / heat.cell);
    ++heat.frames[row * heat.columns + column];
  }
  // max_element keeps the first of equal counts, which is the lowest row, then the lowest column.
  heat.hottest = static_cast<u32>(std::max_element(heat.frames.begin(), heat.frames.end()) - heat.frames.begin());
  return heat;
}

// Each step's straight-line distance is added to the second of its later view. When the second
// changes, the finished sum goes to its column, which keeps the largest second it holds. Fewer
// than two views leave every column at 0.
std::vector<double> view_movement(const std::vector<ViewPoint>& views, u32 last_frame, u32 columns) {
  std::vector<double> out(columns, 0.0);
  if (columns == 0) return out;
  u64 seconds = last_frame / picture_frames_per_second + 1;
  // A second is mapped to a column by its share of the whole: with 2000 seconds and 888 columns,
  // second 1000 goes to column 444.
  auto column_of = [&](u64 second) { return static_cast<u32>(std::min<u64>(second * columns / seconds, columns - 1)); };
  // Sums one second at a time; positions are in time order, so each second is summed once.
  u64 second = 0;
  double sum = 0;
  for (std::size_t i = 1; i < views.size(); ++i) {
    u64 at = views[i].frame / picture_frames_per_second;
    if (at != second) {
      out[column_of(second)] = std::max(out[column_of(second)], sum);
      second = at, sum = 0;
    }
    double dx = static_cast<double>(views[i].x) - views[i - 1].x, dy = static_cast<double>(views[i].y) - views[i - 1].y;
    sum += std::sqrt(dx * dx + dy * dy);
  }
  out[column_of(second)] = std::max(out[column_of(second)], sum);
  return out;
}

std::string picture_svg(const PictureData& data) {
  u32 last_frame = std::max(data.last_frame, picture_frames_per_second);  // at least a second
  std::string heading = "<title>" + svg_file_name(data.file_name.c_str()) + ": " + verdict_line(data.verdict) + "</title>\n";
  // top is the heading's height, or 0 when data.heading is off; the heading string always starts
  // with the <title>.
  double top = data.heading ? draw_title(heading, data, 0) : 0;
  // The drawings from their own origin, so that they are the same bytes with or without the
  // heading.
  std::string body;
  body.reserve(64 * 1024);
  double y = draw_activity(body, data.facts, 0);
  if (data.verdict == PictureVerdict::no_section) {
    note(body, y + 12,
         "The replay carries no recorded chat and no first-person records: no time line, view movement or heat map.");
    y += 26;
  } else {
    y += draw_chat(body, data, last_frame, y);
    y += draw_movement(body, data, last_frame, y);
    y += draw_heat_map(body, data, y);
  }
  // The drawings were measured from 0, so the page's height adds the heading's height.
  y += top;

  // The page is written only now, because its height depends on every part drawn.
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  add(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
      page_width, y + 10, page_width, y + 10);
  out +=
      "<style>\n"
      "text{font-family:sans-serif;font-size:12px;fill:#222}\n"
      ".title{font-size:20px;font-weight:bold}.verdict{font-size:15px;font-weight:bold}\n"
      ".facts{font-size:13px}.problem{font-size:13px;font-weight:bold;fill:#c62828}.name{font-weight:bold}\n"
      ".good{fill:#1a7f37}.bad{fill:#c62828}.absent{fill:#666}\n"
      ".head{font-size:14px;font-weight:bold}.note{fill:#666;font-style:italic}.tick{font-size:10px;fill:#555}\n"
      ".axis{stroke:#333;stroke-width:1}\n"
      ".mark circle{fill:#1f6feb;fill-opacity:0.7}.leaders line{stroke:#9aa8b8;stroke-width:0.6}\n"
      ".label{font-family:monospace;font-size:11px;fill:#b8b8e8}.under{fill:#202030}\n"
      ".frame{fill:#f4f4f4;stroke:#ccc}.strip{fill:#8fb8de;stroke:#1f6feb;stroke-width:0.8}\n"
      ".hottest{fill:none;stroke:#000;stroke-width:2}\n"
      ".activity .ground{fill:#202030}.apm{fill:none;stroke-width:1.5}.left{stroke-width:1.2;stroke-dasharray:4 3}\n"
      "</style>\n";
  add(out, "<rect width=\"%.0f\" height=\"%.0f\" fill=\"#fff\"/>\n", page_width, y + 10);
  out += heading;
  add(out, "<g class=\"drawings\" transform=\"translate(0 %.1f)\">\n", top);
  out += body;
  out += "</g>\n</svg>\n";
  return out;
}
