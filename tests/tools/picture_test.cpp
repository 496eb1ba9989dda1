/*
 * Tests the SVG picture tool, covering svg_text's escaping, colour spans, cutting and glyph count,
 * svg_file_name's re-encoding, the parsing of position records, the view heat map and the movement
 * strip, and picture_data with picture_svg. The store cases share the global text store, which
 * picture_data reads at the moment of the call, so a fixture empties it before and after each
 * test. The activity case writes a whole replay with replay_file_bytes and reads it back. That
 * runs the path from a command stream through the reading's facts to the drawn lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "replay/text_store.h"
#include "tests/tools/command_stream.h"
#include "tools/replay_file/replay_write.h"
#include "tools/velkor-rwt/picture.h"
#include "tools/velkor-rwt/svg_text.h"

namespace {

// Game text arrives decoded (UTF-8, the game's colour bytes kept).
TEST(SvgText, GameTextBecomesCharacterDataXmlAccepts) {
  // Each input has two expectations: the plain call, which drops the game's colour bytes, and the
  // call that turns them into coloured tspan elements.
  struct Case {
    std::string text;
    std::string svg;         // without colours: a title
    std::string coloured;    // with them: a label
  };
  // Control bytes become four-character \xNN escapes and valid UTF-8 passes through unchanged.
  // "&#0;" shows that an ampersand is escaped even when it starts something shaped like an entity,
  // so no entity from the game text survives into the XML.
  const std::vector<Case> cases = {
      {"gl hf", "gl hf", "gl hf"},
      {"a&b <c> \"d\" 'e'", "a&amp;b &lt;c&gt; &quot;d&quot; &apos;e&apos;",
       "a&amp;b &lt;c&gt; &quot;d&quot; &apos;e&apos;"},
      {"]]>", "]]&gt;", "]]&gt;"},
      {"\x03yellow\x06red", "yellowred", "<tspan fill=\"#dcdc3c\">yellow</tspan><tspan fill=\"#c81818\">red</tspan>"},
      {"a\x7F\t\r\n\x12", "a\\x7F\\x09\\x0D\\x0A\\x12", "a\\x7F\\x09\\x0D\\x0A\\x12"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xED\x95\x9C", "caf\xC3\xA9 \xE2\x82\xAC \xED\x95\x9C", "caf\xC3\xA9 \xE2\x82\xAC \xED\x95\x9C"},
      {"\xC2\x81\xC2\x9D", "\\x81\\x9D", "\\x81\\x9D"},  // C1 controls (1252's undefined bytes) as show writes them
      {"\xE9\xFF", "\\xE9\\xFF", "\\xE9\\xFF"},         // bytes that are no UTF-8 stay visible
      {"&#0;", "&amp;#0;", "&amp;#0;"},
  };
  for (const Case& c : cases) {
    // With only the text given, nothing is cut, no count is taken and colour bytes vanish, as the
    // "yellowred" case shows.
    EXPECT_EQ(svg_text(c.text), c.svg) << testing::PrintToString(c.text);
    // svg_text_whole as the limit means no cutting, nullptr skips the glyph count, and true asks
    // for colour spans.
    EXPECT_EQ(svg_text(c.text, svg_text_whole, nullptr, true), c.coloured) << testing::PrintToString(c.text);
  }
}

TEST(SvgText, LongTextIsCutWithAnEllipsisAndCounted) {
  u32 glyphs = 0;
  // Six characters over a limit of four keep four and gain an ellipsis; the count of 5 includes
  // the ellipsis as one glyph.
  EXPECT_EQ(svg_text("abcdef", 4, &glyphs), "abcd\xE2\x80\xA6");
  EXPECT_EQ(glyphs, 5u);
  // Text exactly at the limit is not cut, so no ellipsis is added and the count is the length.
  EXPECT_EQ(svg_text("abcd", 4, &glyphs), "abcd");
  EXPECT_EQ(glyphs, 4u);
  EXPECT_EQ(svg_text("\xED\x95\x9C\xEA\xB8\x80\xEB\x82\x98", 2, &glyphs), "\xED\x95\x9C\xEA\xB8\x80\xE2\x80\xA6");
  EXPECT_EQ(glyphs, 3u) << "a Hangul syllable is one character";
  // Two input characters are within the limit of four, so nothing is cut, while the count measures
  // what is drawn: "&lt;" counts 1 and "\x12" counts 4, giving 5.
  EXPECT_EQ(svg_text("<\x12", 4, &glyphs), "&lt;\\x12");
  EXPECT_EQ(glyphs, 5u) << "an entity is one character, an escaped byte four";
  // The cut falls inside the colour span, so the ellipsis is drawn in that span's colour.
  EXPECT_EQ(svg_text("\x03" "ab", 1, &glyphs, true), "<tspan fill=\"#dcdc3c\">a\xE2\x80\xA6</tspan>");
}

TEST(SvgText, FileNamesKeepTheirUtf8AndEscapeTheRest) {
  struct Case {
    std::string name;
    std::string svg;
  };
  // Valid UTF-8 is kept, and any other byte is read as code page 1252 and re-encoded. A valid
  // sequence that decodes to a C1 control, and the sequence after it, are also re-encoded byte by
  // byte. Tab is escaped rather than mapped.
  const std::vector<Case> cases = {
      {"Alice vs Bob.rep", "Alice vs Bob.rep"},
      {"caf\xC3\xA9 & co.rep", "caf\xC3\xA9 &amp; co.rep"},
      {"caf\xE9.rep", "caf\xC3\xA9.rep"},  // not UTF-8: the byte as code page 1252
      {"\xFF\xFE.rep", "\xC3\xBF\xC3\xBE.rep"},
      {"\xC2\x85.rep", "\xC3\x82\xE2\x80\xA6.rep"},  // U+0085 is a C1 control: its bytes one by one
      {"\xEF\xBF\xBE.rep", "\xC3\xAF\xC2\xBF\xC2\xBE.rep"},
      {"tab\t.rep", "tab\\x09.rep"},
  };
  // The name goes in as a C string, so it ends at its first NUL byte.
  for (const Case& c : cases) EXPECT_EQ(svg_file_name(c.name.c_str()), c.svg) << testing::PrintToString(c.name);
}

TEST(Picture, PositionRecordsNeedFourNumbersEachEndedByABar) {
  struct Case {
    const char* record;
    bool ok;
    i32 numbers[4];
  };
  // A record is "~" and four signed decimal i32 values, each followed by "|". Refused cases: a
  // value past i32's maximum, three values, a missing last bar, a letter, an empty field, a
  // leading space, a lone minus, and a record that does not start with "~".
  const std::vector<Case> cases = {
      {"~320|240|1024|768|", true, {320, 240, 1024, 768}},
      {"~-5|0|0|-32|", true, {-5, 0, 0, -32}},
      {"~2147483647|0|0|0|", true, {2147483647, 0, 0, 0}},
      {"~2147483648|0|0|0|", false, {}},
      {"~1|2|3|", false, {}},
      {"~1|2|3|4", false, {}},
      {"~1|2|x|4|", false, {}},
      {"~1|2||4|", false, {}},
      {"~ 1|2|3|4|", false, {}},
      {"~-|2|3|4|", false, {}},
      {"^1|", false, {}},
  };
  for (const Case& c : cases) {
    // The output is compared only when the read succeeds; what a failed read leaves in it is not
    // checked.
    i32 numbers[4] = {};
    EXPECT_EQ(read_position_record(c.record, numbers), c.ok) << c.record;
    if (c.ok) {
      EXPECT_EQ(std::vector<i32>(numbers, numbers + 4), std::vector<i32>(c.numbers, c.numbers + 4)) << c.record;
    }
  }
}

TEST(Picture, HeatMapCountsFramesPerTileAlignedCell) {
  std::vector<ViewPoint> views;
  for (u32 f = 1; f <= 50; ++f) views.push_back({f, 1030, 770});   // tile 32, 24
  for (u32 f = 51; f <= 60; ++f) views.push_back({f, 1090, 800});  // tile 34, 25
  views.push_back({61, 1100, 831});                                // tile 34, 25 too
  // Each view falls in a 32-pixel tile: 1030/32 → 32 and 770/32 → 24, so the map starts at 32*32 =
  // 1024 and 24*32 = 768. Tiles 32..34 by 24..25 give three columns and two rows.
  HeatMap heat = view_heat_map(views);
  EXPECT_EQ(heat.cell, 32);
  EXPECT_EQ(heat.left, 1024);
  EXPECT_EQ(heat.top, 768);
  EXPECT_EQ(heat.columns, 3u);
  EXPECT_EQ(heat.rows, 2u);
  // Cells are counted row by row, so row 1, column 2 is index 1*3+2 = 5 and holds the 11 frames.
  EXPECT_EQ(heat.frames, (std::vector<u32>{50, 0, 0, 0, 0, 11}));
  // hottest is the index of the cell with the most frames, here cell 0 with 50.
  EXPECT_EQ(heat.hottest, 0u);

  // With no views there are no cells.
  EXPECT_EQ(view_heat_map({}).frames.size(), 0u);
}

// The cell side starts at 32 and doubles until no more than heat_map_max_cells fit along a side.
// For 1279, 40 tiles fit at 32 px. For 1280, 41 do not fit, and 1280/64 → tiles 0..20 gives 21
// columns. For 8191, 128 px would need 64 cells, so 256 px gives 32.
TEST(Picture, AWideViewGetsLargerCellsNeverMoreThanFortyASide) {
  struct Case {
    i32 far_x, far_y;
    i32 cell;
    u32 columns, rows;
  };
  const std::vector<Case> cases = {
      {32 * 39 + 31, 0, 32, 40, 1},
      {32 * 40, 0, 64, 21, 1},
      {0, 8191, 256, 1, 32},
      {8191, 8191, 256, 32, 32},
  };
  for (const Case& c : cases) {
    // One frame at the origin and two at the far corner, whose cell is last in row-by-row order,
    // so the far cell wins with two frames.
    HeatMap heat = view_heat_map({{1, 0, 0}, {2, c.far_x, c.far_y}, {3, c.far_x, c.far_y}});
    EXPECT_EQ(heat.cell, c.cell) << c.far_x << "," << c.far_y;
    EXPECT_EQ(heat.columns, c.columns);
    EXPECT_EQ(heat.rows, c.rows);
    EXPECT_LE(heat.columns, heat_map_max_cells);
    EXPECT_EQ(heat.frames.back(), 2u);
    EXPECT_EQ(heat.hottest, heat.frames.size() - 1) << "the far corner holds two frames";
  }
}

TEST(Picture, MovementIsSummedPerSecondAndTheLargestSecondOfAColumnKept) {
  // Second 0: 3-4-5 twice (10 px); second 1: still; second 2: one jump of 100; second 3: 30.
  const std::vector<ViewPoint> views = {{1, 0, 0},    {2, 3, 4},    {3, 0, 0},   {23, 0, 0},
                                        {46, 100, 0}, {69, 130, 0}, {91, 130, 0}};
  // Distances are summed per second, then each of the given columns keeps the largest second it
  // covers. With two columns the seconds pair as {10, 0} and {100, 30}, giving 10 and 100; with
  // one column only 100 is left.
  EXPECT_EQ(view_movement(views, 91, 4), (std::vector<double>{10, 0, 100, 30}));
  EXPECT_EQ(view_movement(views, 91, 2), (std::vector<double>{10, 100}));
  EXPECT_EQ(view_movement(views, 91, 1), (std::vector<double>{100}));
  // A lone view has nothing to move from, so every column is zero.
  EXPECT_EQ(view_movement({{5, 7, 7}}, 91, 4), (std::vector<double>{0, 0, 0, 0}));
  // A frame near the end of time does not make the strip as long as the seconds.
  EXPECT_EQ(view_movement({{1, 0, 0}, {0xFFFFFFFE, 0, 10}}, 0xFFFFFFFE, 3), (std::vector<double>{0, 0, 10}));
}

// picture_data reads the process-wide text store, so it is emptied on both sides of each test.
// This keeps records from leaking between tests.
class PictureOfStore : public ::testing::Test {
 protected:
  void SetUp() override { text_store_reset(); }
  void TearDown() override { text_store_reset(); }
};

TEST_F(PictureOfStore, ReadsChatRecordsAndTheSlotFromTheStore) {
  // The banner and the chat line become the two chat entries, and "^3|" sets the slot. The six "~"
  // records are all counted as position records, but only the ones at frames 2 and 900 hold four
  // numbers within a map. That gives 5 records, 3 unreadable and 2 views.
  text_store_add(1, "Replay saved by Alice with Velkor 1.0.0.0");
  text_store_add(1, "^3|");
  text_store_add(2, "~1|2|64|96|");
  text_store_add(3, "~1|2|9000|96|");  // beyond any map
  text_store_add(4, "~1|2|");
  text_store_add(5, "~1|2|64|-1|");
  text_store_add(460, "Alice: gl hf");
  text_store_add(900, "~1|2|65|97|");
  // An empty ReplayReading means no facts are shown; the picture comes from the store alone.
  PictureData data = picture_data("game.rep", RwtVerdict::good, ReplayReading{});
  EXPECT_EQ(data.verdict, PictureVerdict::good);
  ASSERT_EQ(data.chat.size(), 2u);
  EXPECT_EQ(data.chat[1].frame, 460u);
  EXPECT_EQ(data.chat[1].text, "Alice: gl hf");
  EXPECT_EQ(data.position_records, 5u);
  EXPECT_EQ(data.unreadable_records, 3u);
  ASSERT_EQ(data.views.size(), 2u);
  EXPECT_EQ(data.views[1].frame, 900u);
  EXPECT_EQ(data.views[1].x, 65);
  EXPECT_EQ(data.slot, 3);
  EXPECT_EQ(data.last_frame, 900u);

  std::string svg = picture_svg(data);
  EXPECT_NE(svg.find("<title>00:00:20 Alice: gl hf</title>"), std::string::npos);
  // The third and fourth numbers of a record are the view's map position, written as data
  // attributes.
  EXPECT_NE(svg.find("data-map-x=\"64\" data-map-y=\"96\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("3 position records without four numbers or with a view outside any map are left out."),
            std::string::npos);
}

TEST_F(PictureOfStore, EachPartSaysWhatIsMissing) {
  struct Case {
    const char* what;
    PictureData data;
    std::vector<std::string> present, absent;
  };
  text_store_add(1, "banner");
  // The store is read when picture_data is called, so this picture holds only the banner; records
  // added later do not reach it.
  PictureData chat_only = picture_data("chat.rep", RwtVerdict::absent, ReplayReading{});
  // Three numbers and a negative position: both records fail, so the next picture has 2 position
  // records and no view.
  text_store_add(2, "~1|2|3|");
  text_store_add(3, "~1|2|-3|4|");
  PictureData unreadable = picture_data("unreadable.rep", RwtVerdict::bad, ReplayReading{});
  // Each case lists text the SVG must contain and markers that must be absent: the chat marks, the
  // hottest cell and the movement strip appear only when their data exists.
  const std::vector<Case> cases = {
      {"no section",
       picture_data_without_section("plain.rep", ReplayReading{}),
       {"No Replay With Text section", "no recorded chat and no first-person records"},
       {"class=\"mark\"", "id=\"hottest\"", "class=\"strip\""}},
      {"chat only",
       chat_only,
       {"(No integrity data)", "class=\"mark\"", "No first-person position records: the view's movement is not known.",
        "recorded without them (fprecord off)"},
       {"id=\"hottest\"", "class=\"strip\""}},
      {"unreadable records",
       unreadable,
       {"INTEGRITY ERROR ! dont trust this replay", "class=\"verdict bad\"",
        "None of the 2 first-person position records holds four numbers and a view on a map: the view's movement is "
        "not known.",
        "None of the 2 first-person position records holds four numbers and a view on a map.</text>"},
       {"id=\"hottest\"", "class=\"strip\"", "fprecord off"}},
  };
  for (const Case& c : cases) {
    std::string svg = picture_svg(c.data);
    for (const std::string& part : c.present) EXPECT_NE(svg.find(part), std::string::npos) << c.what << ": " << part;
    for (const std::string& part : c.absent) EXPECT_EQ(svg.find(part), std::string::npos) << c.what << ": " << part;
  }
}

// The players' actions minute by minute after the facts: a line in each human's colour, a mark
// where one left; none for a computer or for a replay whose commands are unknown.
TEST(PictureActivity, EachHumanALineInTheirColourAndAMarkWhereTheyLeft) {
  ReplayPlan plan;
  // 4200 frames at 1428.6 frames a minute reach into a third minute.
  plan.frames = 4200;  // 2:56: three started minutes
  plan.players = {{"Alice", 0, 1, PlayerKind::human, 0}, {"Bob", 1, 2, PlayerKind::human, 1},
                  {"Computer", 2, 1, PlayerKind::computer, 2}};
  std::vector<TimedCommand> commands;
  // The clicks fall at frames 50..3950 every 100, so frames below 1428.6 hold i = 0..13 (14),
  // below 2857 hold 14..28 (15), and the rest 11, matching the per-minute line below.
  for (u32 i = 0; i < 40; ++i)  // right clicks, each on its own place
    commands.push_back({50 + 100 * i, {0, 0x14, static_cast<u8>(i), 0, 9, 0, 0, 0, 0xE4, 0, 0}});
  // Bob gives one order and leaves at frame 2000, which is 2000 × 42 ms = 84 s, shown as 00:01:24.
  commands.push_back({1999, {1, 0x1A, 0}});
  commands.push_back({2000, {1, 0x57, 1}});
  // A stream that goes back in time is refused, as the end of this test shows, so the commands are
  // ordered by frame. stable_sort keeps commands of one frame in the order written.
  std::stable_sort(commands.begin(), commands.end(),
                   [](const TimedCommand& a, const TimedCommand& b) { return a.frame < b.frame; });
  plan.commands = command_stream(commands);
  ReplayReading reading = read_replay_reading(replay_file_bytes(plan));
  reading_choose_page(reading, CodeChoice{});
  PictureData data = picture_data_without_section("game.rep", reading);
  // Only humans get an activity line, so the computer is left out.
  ASSERT_EQ(data.facts.activity.size(), 2u);
  EXPECT_EQ(data.facts.activity[0].apm_per_minute, (std::vector<u32>{14, 15, 11}));
  EXPECT_EQ(data.facts.players[1].details, "Terran, team 2, Blue, APM 1, EAPM 1, left at 00:01:24");
  EXPECT_EQ(data.facts.players[2].details, "Protoss, team 1, Teal, computer");
  // Bob left and the only other team is team 1, so its players, the computer among them, are named
  // as winners.
  EXPECT_EQ(data.facts.rows.back(), "Winner (inferred from who left): team 1, Alice, Computer");

  std::string svg = picture_svg(data);
  EXPECT_NE(svg.find("<polyline class=\"apm\" stroke=\"#f40404\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("<polyline class=\"apm\" stroke=\"#0c48cc\""), std::string::npos) << svg;  // two minutes
  // No line is drawn in the computer's colour.
  EXPECT_EQ(svg.find("stroke=\"#2cb494\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("<line class=\"left\" stroke=\"#0c48cc\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("<title>Bob left at 00:01:24</title>"), std::string::npos) << svg;
  // When a drawings group exists, the activity group must come before the chat group; otherwise it
  // only has to be somewhere in the SVG.
  EXPECT_LT(svg.find("class=\"activity\""), svg.find("class=\"drawings\"") == std::string::npos
                                               ? svg.size() : svg.find("<g class=\"chat\""))
      << "the first of the drawings";

  ReplayPlan without_commands = plan;
  // Frame 12 then frame 10 makes the walk fail. Activity is then all or nothing: no lines and no
  // activity group.
  without_commands.commands = command_stream({{12, {0, 0x1A, 0}}, {10, {0, 0x1A, 0}}});  // back in time
  ReplayReading damaged = read_replay_reading(replay_file_bytes(without_commands));
  PictureData none = picture_data_without_section("game.rep", damaged);
  EXPECT_TRUE(none.facts.activity.empty());
  EXPECT_EQ(picture_svg(none).find("class=\"activity\""), std::string::npos);
}

}  // namespace
