// The parser over a table with a row of every argument type, and over the plugin's own table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_parse.h"
#include "state/settings.h"
#include "tests/commands/command_fixture.h"

namespace {

// One recorded handler call, holding the value, the text for text rows, the no-argument flag and
// the row index, compared field by field.
struct Call {
  u32 value;  // the number, or 0 for text
  std::string text;
  u32 no_argument;
  u32 index;
  bool operator==(const Call&) const = default;
};

std::vector<Call> calls;

// Handler for every non-text row; it only records the call.
void record_number(CommandValue value, u32 no_argument, u32 index) {
  calls.push_back({static_cast<u32>(value), "", no_argument, index});
}

// Unless no argument was given, a text handler must receive the parser's own argument buffer; the
// text is copied at once because the value points into that shared buffer.
void record_text(CommandValue value, u32 no_argument, u32 index) {
  EXPECT_TRUE(no_argument == 1 || value == reinterpret_cast<CommandValue>(command_argument_buffer));
  calls.push_back({0, no_argument == 0 ? reinterpret_cast<const char*>(value) : "", no_argument, index});
}

// One row per argument type, so a call's index tells which type parsed it; "odd" has a type the
// parser does not know, and "FLAG" repeats "flag" under another type.
const CommandEntry rows[] = {
    {"none", "", ARG_NONE, 0, record_number, nullptr, GROUP_NONE},
    {"count", "", ARG_UNSIGNED, 0, record_number, nullptr, GROUP_NONE},
    {"offset", "", ARG_SIGNED, 0, record_number, nullptr, GROUP_NONE},
    {"flag", "", ARG_BOOL, 0, record_number, nullptr, GROUP_NONE},
    {"say", "", ARG_TEXT, 0, record_text, nullptr, GROUP_NONE},
    {"odd", "", 9, 0, record_number, nullptr, GROUP_NONE},
    {"FLAG", "", ARG_TEXT, 0, record_text, nullptr, GROUP_NONE},  // never reached: the first match wins
};
constexpr u32 row_count = sizeof rows / sizeof rows[0];

class CommandParse : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    calls.clear();
  }
};

// Level-1 messages the parser prints for a bad boolean and for extra text after a command that
// takes no argument.
const std::string not_binary = "\x06You must use a binary value : 0 or 1, on or off";
const std::string no_parameters = "\x06this command does not take extra parameters";

// One input line with the parser's return value, the handler calls it must cause and the lines it
// must show.
struct Case {
  std::string line;
  u32 result;
  std::vector<Call> calls;
  std::vector<std::string> shown;
};

TEST_F(CommandParse, LinesByTheRules) {
  // A return of 0 passes the line to the game and 1 swallows it. A line is handled only when its
  // first character is '/' and the word matches a whole row name; a blank word is swallowed
  // silently. Exactly one delimiter after the word is consumed, so a second blank fails booleans
  // and no-argument rows, while numbers skip it and text keeps it. Unsigned accepts '+' and wraps
  // "-1" to 0xFFFFFFFF but refuses 2^32, hex and trailing text.
  const Case cases[] = {
      // not ours: the game gets the line
      {"hello", 0, {}, {}},
      {"\\flag on", 0, {}, {}},
      {"", 0, {}, {}},
      {"/foo", 0, {}, {}},
      {"/fla", 0, {}, {}},
      {" /flag", 0, {}, {}},
      // swallowed, nothing runs
      {"/", 1, {}, {}},
      {"/   ", 1, {}, {}},
      {"/ \n \n", 1, {}, {}},
      // the word: leading blanks skipped, one delimiter consumed, any case
      {"/flag", 1, {{0, "", 1, 3}}, {}},
      {"/flag ", 1, {{0, "", 1, 3}}, {}},
      {"/ \nFLAG off", 1, {{0, "", 0, 3}}, {}},
      {"/flag\non", 1, {{1, "", 0, 3}}, {}},
      // booleans
      {"/flag On", 1, {{1, "", 0, 3}}, {}},
      {"/flag 1", 1, {{1, "", 0, 3}}, {}},
      {"/flag oFF", 1, {{0, "", 0, 3}}, {}},
      {"/flag 0", 1, {{0, "", 0, 3}}, {}},
      {"/flag yes", 1, {}, {not_binary}},
      {"/flag on ", 1, {}, {not_binary}},
      {"/flag  on", 1, {}, {not_binary}},
      {"/flag 01", 1, {}, {not_binary}},
      {"/flag x y", 1, {}, {not_binary}},
      // no argument taken
      {"/none", 1, {{0, "", 1, 0}}, {}},
      {"/none now", 1, {}, {no_parameters}},
      {"/none  ", 1, {}, {no_parameters}},
      // unsigned
      {"/count 42", 1, {{42, "", 0, 1}}, {}},
      {"/count  \t7", 1, {{7, "", 0, 1}}, {}},
      {"/count +7", 1, {{7, "", 0, 1}}, {}},
      {"/count -1", 1, {{0xFFFFFFFFu, "", 0, 1}}, {}},
      {"/count 4294967295", 1, {{0xFFFFFFFFu, "", 0, 1}}, {}},
      {"/count 4294967296", 1, {}, {"\x06invalid number"}},
      {"/count 12a", 1, {}, {"\x06invalid number"}},
      {"/count 7 ", 1, {}, {"\x06invalid number"}},
      {"/count -", 1, {}, {"\x06invalid number"}},
      {"/count 0x10", 1, {}, {"\x06invalid number"}},
      // signed
      {"/offset -5", 1, {{static_cast<u32>(-5), "", 0, 2}}, {}},
      {"/offset 2147483647", 1, {{0x7FFFFFFFu, "", 0, 2}}, {}},
      {"/offset -2147483648", 1, {{0x80000000u, "", 0, 2}}, {}},
      {"/offset 2147483648", 1, {}, {"\x06invalid signed number"}},
      {"/offset five", 1, {}, {"\x06invalid signed number"}},
      // text: verbatim after the one delimiter
      {"/say hi there", 1, {{0, "hi there", 0, 4}}, {}},
      {"/say  two  spaces ", 1, {{0, " two  spaces ", 0, 4}}, {}},
      {"/say", 1, {{0, "", 1, 4}}, {}},
      // a type the parser does not know
      {"/odd x", 1, {}, {"\x06Unable to find command type of the data"}},
      {"/odd", 1, {{0, "", 1, 5}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line: " + c.line);
    // Cleared for each case so it sees only its own calls; shown() likewise returns only this
    // case's lines.
    calls.clear();
    EXPECT_EQ(command_parse_in(rows, row_count, c.line.c_str()), c.result);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(shown(), c.shown);
  }
}

TEST_F(CommandParse, LongLinesAreCutTo255CharactersAfterTheSlash) {
  std::string line = "/say " + std::string(300, 'x');
  EXPECT_EQ(command_parse_in(rows, row_count, line.c_str()), 1u);
  ASSERT_EQ(calls.size(), 1u);
  // The line is cut to 255 characters after the slash, and "say " takes 4 of them, leaving 251
  // x's.
  EXPECT_EQ(calls[0].text, std::string(255 - 4, 'x'));
  std::string message = "/i " + std::string(400, 'y');
  EXPECT_EQ(command_parse(message.c_str()), 1u);
  // Through the plugin's table, "i " takes 2 of the 255 characters, so 253 y's reach the argument
  // buffer.
  EXPECT_EQ(std::string(command_argument_buffer), std::string(253, 'y'));
}

TEST_F(CommandParse, ThePluginsOwnTable) {
  // The real table, where a setting change prints its new state and a replay note, a rejected
  // value prints the error and keeps the value, and a backslash line or an unknown word such as
  // /who returns 0 and prints nothing.
  EXPECT_EQ(command_parse("/RWTPLAY off"), 1u);
  EXPECT_EQ(rwtplay, 0u);
  EXPECT_EQ(command_parse("/rwtplay yes"), 1u);
  EXPECT_EQ(rwtplay, 0u) << "a rejected value changes nothing";
  EXPECT_EQ(command_parse("/rwtplay On"), 1u);
  EXPECT_EQ(rwtplay, 1u);
  EXPECT_EQ(command_parse("/website now"), 1u);
  EXPECT_EQ(command_parse("\\rwtplay off"), 0u);
  EXPECT_EQ(command_parse("/who"), 0u) << "the game's own commands pass";
  EXPECT_EQ(rwtplay, 1u);
  EXPECT_EQ(shown(), (std::vector<std::string>{"rwtplay is off", "note: you are not in a replay", not_binary,
                                               "rwtplay is on", "note: you are not in a replay", no_parameters}));
}

}  // namespace
