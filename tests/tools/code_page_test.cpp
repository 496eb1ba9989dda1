#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/replay_file/code_page.h"
#include "tools/replay_file/utf8.h"
#include "tools/velkor-rwt/console_out.h"

namespace {

using namespace std::string_literals;

const std::string fffd = "\xEF\xBF\xBD";

TEST(Utf8, SequencesAreTakenWholeAndEverythingElseRefused) {
  struct Case {
    std::string bytes;
    u32 length, code_point;
  };
  const std::vector<Case> cases = {
      {"A", 1, 0x41},
      {"\xC3\xA9", 2, 0xE9},
      {"\xE2\x82\xAC", 3, 0x20AC},
      {"\xF0\x9F\x8E\xAE", 4, 0x1F3AE},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\xEF\xBF\xBF", 3, 0xFFFF},  // well-formed; whether XML takes it is the SVG writer's matter
      {"\xE9", 0, 0},               // code page 1252 e acute alone
      {"\xC3", 0, 0},               // cut by the end of the text
      {"\xE2\x82", 0, 0},
      {"\xC0\xAF", 0, 0},  // overlong
      {"\xE0\x80\xAF", 0, 0},
      {"\xF0\x80\x80\xAF", 0, 0},
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\x80", 0, 0},
      {"\xFF", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    u32 code_point = 0;
    EXPECT_EQ(utf8_sequence(c.bytes, &code_point), c.length) << testing::PrintToString(c.bytes);
    if (c.length > 0) {
      EXPECT_EQ(code_point, c.code_point);
      std::string back;
      append_utf8(back, code_point);
      EXPECT_EQ(back, c.bytes);
    }
  }
  // The view's end cuts a sequence whatever the bytes beyond it are.
  u32 code_point = 0;
  EXPECT_EQ(utf8_sequence(std::string_view("\xE2\x82\xAC", 2), &code_point), 0u);
}

TEST(Utf8, WellFormedTextIsEveryWellFormedSequence) {
  struct Case {
    std::string bytes;
    bool well_formed;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"gl hf", true},
      {"\x03red \x07" "blue", true},  // colour bytes are ASCII
      {"a\0b"s, true},
      {"한글 Привет café", true},
      {"\xF0\x9F\x8E\xAE\xF4\x8F\xBF\xBF", true},
      {"caf\xE9", false},
      {"\xC7\xD1\xB1\xDB", false},  // 949
      {"\xC0\xAF", false},
      {"\xE0\x9F\xBF", false},
      {"\xED\xBF\xBF", false},
      {"\xF4\x90\x80\x80", false},
      {"ok\xF0\x9F\x8E", false},
      {"\xE2\x82 ok", false},
      {"\xBF", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_well_formed(c.bytes), c.well_formed) << testing::PrintToString(c.bytes);
  }
}

struct DecodeCase {
  CodePage page;
  std::string bytes, utf8;
};

TEST(CodePage, EachPageDecodesAsWindowsDoes) {
  const std::vector<DecodeCase> cases = {
      {CodePage::cp949, "\xC7\xD1\xB1\xDB", "한글"},
      {CodePage::cp949, "\xC0\xCC\xBF\xB5\xC8\xA3 gg", "이영호 gg"},
      // Microsoft's extension of the Korean standard, here with an ASCII trail byte.
      {CodePage::cp949, "\x8C\x63\xB9\xE6\xB0\xA2\xC7\xCF", "똠방각하"},
      {CodePage::cp949, "\x5C\x7E", "\\~"},
      {CodePage::cp1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
      {CodePage::cp1251, "\xC2\xE0\xF1\xFF \x88 \xB9", "Вася € №"},
      {CodePage::cp1251, "\x98", "\xC2\x98"},  // undefined: the control character of its value
      {CodePage::cp1252, "Jos\xE9 M\xFCller \xD1o\xF1o", "José Müller Ñoño"},
      {CodePage::cp1252, "\x80\x85\x9F\xA0\xFF", "€…Ÿ\xC2\xA0ÿ"},
      {CodePage::cp1252, "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {CodePage::cp932, "\x93\xFA\x96\x7B\x8C\xEA", "日本語"},
      {CodePage::cp932, "\x95\x5C\x5C", "表\\"},  // 0x5C trails a lead byte; alone it is the backslash
      {CodePage::cp932, "\xB6\xC0\xB6\xC5\x87\x40", "ｶﾀｶﾅ①"},
      {CodePage::cp936, "\xD6\xD0\xCE\xC4\xC4\xE3\xBA\xC3", "中文你好"},
      {CodePage::cp936, "\x80", "€"},
      {CodePage::utf8, "한글 \xF0\x9F\x8E\xAE", "한글 \xF0\x9F\x8E\xAE"},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(decode_text(c.bytes, c.page), c.utf8)
        << code_page_name(c.page) << " " << testing::PrintToString(c.bytes);
  }
}

TEST(CodePage, ColourBytesAndBrokenCharactersComeThroughAsWindowsWouldShowThem) {
  const std::vector<DecodeCase> cases = {
      {CodePage::cp949, "\x03\xC7\xD1\x07\xB1\xDB", "\x03한\x07글"},
      {CodePage::cp1251, "\x03\xCF\xF0\xE8\xE2\xE5\xF2\x1F", "\x03Привет\x1F"},
      {CodePage::cp1252, "\x03red\x07", "\x03red\x07"},
      {CodePage::cp949, "gg\xC7", "gg" + fffd},              // a pair cut by the end
      {CodePage::cp949, "\xC7\x03red", fffd + "\x03red"},    // a stray lead byte before a colour
      {CodePage::cp932, "\x93\x07\x93\xFA", fffd + "\x07日"},
      {CodePage::cp936, "\xD6\x03\xD6\xD0", fffd + "\x03中"},
      {CodePage::cp936, "\x81\x30", fffd + "0"},             // 0x30 follows no lead byte in 936
      {CodePage::cp949, "\xA2\xE8!", fffd + "!"},            // a pair 949 leaves unmapped
      {CodePage::cp932, "\x85\x40!", fffd + "!"},            // a lead byte with no pair mapped
      {CodePage::cp949, "\xFF\xC7\xD1", fffd + "한"},         // no character alone
      {CodePage::utf8, "caf\xE9 ok", "caf" + fffd + " ok"},
      {CodePage::utf8, "\xE2\x82!", fffd + "!"},             // one for the cut sequence
      {CodePage::utf8, "\xF0\x9F\x8E\x03", fffd + "\x03"},
      {CodePage::utf8, "\xC0\xAF", fffd + fffd},             // overlong: no byte starts a sequence
      {CodePage::utf8, "\xED\xA0\x80", fffd + fffd + fffd},  // a surrogate
      {CodePage::utf8, "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {CodePage::utf8, "\x80\xBF\xC2", fffd + fffd + fffd},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(decode_text(c.bytes, c.page), c.utf8)
        << code_page_name(c.page) << " " << testing::PrintToString(c.bytes);
  }
}

TEST(CodePage, NamesAreUtf8WhenWellFormedAndElseTheFallbackPage) {
  const std::vector<DecodeCase> cases = {
      {CodePage::cp949, "한글", "한글"},
      {CodePage::cp949, "\xC7\xD1\xB1\xDB", "한글"},
      {CodePage::cp1251, "\xC3\xA9t\xC3\xA9", "été"},  // UTF-8, though also 1251 letters ("Г©")
      {CodePage::cp1251, "\xC2\xE0\xF1\xFF", "Вася"},
      {CodePage::cp1252, "\x03Flash\x07", "\x03Flash\x07"},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(decode_name(c.bytes, c.page), c.utf8) << testing::PrintToString(c.bytes);
  }
}

TEST(CodePage, GuessFromTheTextsThatAreNotUtf8) {
  struct Case {
    std::vector<std::string_view> texts;
    CodePage page;
  };
  const std::vector<Case> cases = {
      // Flash, BoxeR and YellOw, with a clan tag, a colour and English chat.
      {{"\xC0\xCC\xBF\xB5\xC8\xA3", "\xC0\xD3\xBF\xE4\xC8\xAF", "[SK]\xC8\xAB\xC1\xF8\xC8\xA3", "\x03gl hf"},
       CodePage::cp949},
      {{"\xC7\xD1\xB1\xDB", "한글"}, CodePage::cp949},  // the UTF-8 one is set aside
      {{"\xCF\xF0\xE8\xE2\xE5\xF2", "\xC2\xE0\xF1\xFF", "Player"}, CodePage::cp1251},
      {{"[RuS]\xC4\xEC\xE8\xF2\xF0\xE8\xE9", "\xC0\xEB\xB8\xED\xE0"}, CodePage::cp1251},  // Алёна
      {{"[Team]\xC2\xE0\xF1\xFF", "\xEF\xF0\xE8\xE2\xE5\xF2 \xE2\xF1\xE5\xEC, gl hf"}, CodePage::cp1251},
      {{"Jos\xE9", "M\xFCller", "\xD1o\xF1o", "H\xE9l\xE8ne"}, CodePage::cp1252},
      {{"caf\xE9"}, CodePage::cp1252},  // a lower-case letter from 0xC0 up, among Latin ones
      {{"Gr\xF6\xDF" "e", "\xC6r\xF8"}, CodePage::cp1252},
      // Korean and Western together: no page but 1252 gives every byte a character.
      {{"\xC0\xCC\xBF\xB5\xC8\xA3", "\xC0\xD3\xBF\xE4\xC8\xAF", "Jos\xE9"}, CodePage::cp1252},
      {{"\xCF\xF0\xE8\xE2\xE5\xF2", "Jos\xE9", "M\xFCller"}, CodePage::cp1252},  // most are Western
      {{"gl hf", "한글", "Привет"}, CodePage::cp1252},
      {{}, CodePage::cp1252},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (std::string_view text : c.texts) shown += testing::PrintToString(std::string(text)) + " ";
    EXPECT_STREQ(code_page_name(guess_code_page(c.texts)), code_page_name(c.page)) << shown;
  }
}

TEST(CodePage, TheUserNamesAPageByItsNumberOrAuto) {
  const CodePage pages[] = {CodePage::cp1252, CodePage::cp1251, CodePage::cp949, CodePage::cp932,
                            CodePage::cp936};
  for (CodePage page : pages) {
    CodePage out = CodePage::utf8;
    bool automatic = true;
    ASSERT_TRUE(parse_code_page(code_page_name(page), &out, &automatic)) << code_page_name(page);
    EXPECT_EQ(out, page);
    EXPECT_FALSE(automatic);
  }
  EXPECT_STREQ(code_page_name(CodePage::cp949), "949");
  EXPECT_STREQ(code_page_name(CodePage::utf8), "UTF-8");
  CodePage out = CodePage::cp932;
  bool automatic = false;
  ASSERT_TRUE(parse_code_page("auto", &out, &automatic));
  EXPECT_TRUE(automatic);
  EXPECT_EQ(out, CodePage::cp932);
  for (std::string_view word : {"", "UTF-8", "65001", "1250", "949 ", "Auto", "12521"}) {
    automatic = false;
    EXPECT_FALSE(parse_code_page(word, &out, &automatic)) << word;
    EXPECT_EQ(out, CodePage::cp932);
    EXPECT_FALSE(automatic);
  }
}

TEST(ConsoleOut, AFileGetsTheUtf8BytesAsTheyAre) {
  TempDir dir;
  std::FILE* file = std::fopen(dir.file("out.txt").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("before ", file);
  const std::string text = "\x03한글 Привет\x07 \xE9\0end\n"s;  // a stray byte and a NUL too
  write_out(file, text);
  write_out(file, "");
  write_out(file, "after");
  ASSERT_EQ(std::fclose(file), 0);
  EXPECT_EQ(dir.read("out.txt"), "before " + text + "after");
}

}  // namespace
