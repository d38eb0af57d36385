// Code page 932 decoded to UTF-8: the characters that differ from plain
// Shift-JIS, the bytes that form no character, and every byte and pair
// against the system's own converter.
#include "support/code_page_932.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "os/tooling.h"

namespace support {
namespace {

std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
    out += ' ';
  }
  return out;
}

// text decoded character by character and each character put in UTF-8,
// as the JSON document decodes a handle (before its escapes).
std::string utf8Of(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    Decoded d = decodeCodePage932(text);
    appendUtf8(d.character, &out);
    text.remove_prefix(d.length);
  }
  return out;
}

struct Case {
  const char* bytes;
  const char* utf8;
};

TEST(CodePage932, Decodes) {
  const Case cases[] = {
      {"", ""},
      {"Taro", "Taro"},
      {"\x5C\x7E", "\\~"},                                       // backslash and tilde, not yen and overline
      {"\x81\x60", "\xEF\xBD\x9E"},                              // U+FF5E, not the wave dash
      {"\x81\x5F", "\xEF\xBC\xBC"},                              // U+FF3C
      {"\x81\x61", "\xE2\x88\xA5"},                              // U+2225
      {"\x81\x7C", "\xEF\xBC\x8D"},                              // U+FF0D
      {"\x87\x40", "\xE2\x91\xA0"},                              // NEC row 13: U+2460
      {"\xED\x40", "\xE7\xBA\x8A"},                              // NEC-selected IBM: U+7E8A
      {"\xFA\x40", "\xE2\x85\xB0"},                              // IBM extension: U+2170
      {"\xFC\x4B", "\xE9\xBB\x91"},                              // the last pair: U+9ED1
      {"\xF0\x40", "\xEE\x80\x80"},                              // user-defined: U+E000
      {"\xF9\xFC", "\xEE\x9D\x97"},                              // user-defined, last: U+E757
      {"\x82\xA0\x88\x9F", "\xE3\x81\x82\xE4\xBA\x9C"},          // U+3042 U+4E9C
      {"\xA1\xB1\xDF", "\xEF\xBD\xA1\xEF\xBD\xB1\xEF\xBE\x9F"},  // half-width: U+FF61 U+FF71 U+FF9F
      {"\x01\x1B[2J\x7F", "\x01\x1B[2J\x7F"},  // control bytes pass; escaping is the writer's
      // Bytes that form no character: one U+FFFD each, the next byte afresh.
      {"\x80", "\xEF\xBF\xBD"},
      {"\xA0", "\xEF\xBF\xBD"},
      {"\xFD\xFE\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"ab\x81", "ab\xEF\xBF\xBD"},  // a lead byte at the end
      {"\x81 x", "\xEF\xBF\xBD x"},  // before a byte that is no trail
      {"\x81\x7F", "\xEF\xBF\xBD\x7F"},
      {"\x81\xFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\x85\x40", "\xEF\xBF\xBD@"},                 // an unassigned pair, its trail afresh
      {"\x85\x82\xA0", "\xEF\xBF\xBD\xE3\x81\x82"},  // ... which can begin the next pair
      {"\x81\x81\x60", "\xEF\xBC\x9D`"},             // 81 81 is a pair (U+FF1D), then 60 alone
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(utf8Of(c.bytes)), hex(c.utf8)) << "bytes " << hex(c.bytes);
  }
}

TEST(CodePage932, Utf8OfEveryLength) {
  const struct {
    char32_t c;
    std::string utf8;
  } cases[] = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendUtf8(c.c, &out);
    EXPECT_EQ(hex(out), hex(c.utf8)) << "U+" << std::hex << static_cast<unsigned>(c.c);
  }
}

// Every single byte, and every lead byte with every second byte, decodes
// as the system's converter (iconv's CP932) decodes it; where that one
// refuses the bytes, the lead byte alone is U+FFFD.
TEST(CodePage932, AgreesWithTheSystemConverter) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows' converter gives the bytes 80, A0 and FD-FF private characters";
#endif
  int pairs = 0;
  for (int first = 0; first < 256; ++first) {
    std::string one(1, static_cast<char>(first));
    bool ok;
    std::string system = os::fromCodePage932(one, &ok);
    Decoded alone = decodeCodePage932(one);
    ASSERT_EQ(alone.length, 1u);
    bool is_lead = (first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xFC);
    if (!is_lead) {
      std::string mine = utf8Of(one);
      if (ok) {
        EXPECT_EQ(hex(mine), hex(system)) << "byte " << hex(one);
      } else {
        EXPECT_EQ(alone.character, kReplacementCharacter) << "byte " << hex(one);
      }
      continue;
    }
    EXPECT_EQ(alone.character, kReplacementCharacter) << "lead byte alone " << hex(one);
    for (int second = 0; second < 256; ++second) {
      std::string two = one + static_cast<char>(second);
      system = os::fromCodePage932(two, &ok);
      Decoded d = decodeCodePage932(two);
      if (ok) {
        ++pairs;
        ASSERT_EQ(d.length, 2u) << "pair " << hex(two) << " is " << hex(system);
        std::string mine;
        appendUtf8(d.character, &mine);
        EXPECT_EQ(hex(mine), hex(system)) << "pair " << hex(two);
      } else {
        EXPECT_EQ(d.character, kReplacementCharacter) << "pair " << hex(two);
        EXPECT_EQ(d.length, 1u) << "pair " << hex(two);
      }
    }
  }
  // The pairs code page 932 assigns: a converter that knew none would
  // agree with nothing above.
  EXPECT_EQ(pairs, 9604);
}

// What a terminal in UTF-8 shows: characters as JSON has them, each byte
// of an unassigned pair and each byte that forms no character as '?', and
// control bytes as they are (a screen's stream has made them '?' already
// where they come from outside).
TEST(CodePage932, ScreenUtf8) {
  const Case cases[] = {
      {"", ""},
      {"Taro\\~\r\n\x1B", "Taro\\~\r\n\x1B"},
      {"\x95\x5C\x8E\xA6 \x83\x5C", "\xE8\xA1\xA8\xE7\xA4\xBA \xE3\x82\xBD"},  // 表示 ソ
      {"\x81\x60\xA1\xDF", "\xEF\xBD\x9E\xEF\xBD\xA1\xEF\xBE\x9F"},            // ～｡ﾟ
      {"\x87\x40\xFA\x40\xF0\x40", "\xE2\x91\xA0\xE2\x85\xB0\xEE\x80\x80"},    // ①ⅰ, user-defined
      {"\x85\x40x", "??x"},                // an unassigned pair: a '?' for each byte
      {"\x85\xB1\xB1", "??\xEF\xBD\xB1"},  // ... its second byte not read afresh
      {"\x80\xA0\xFD\xFE\xFF", "?????"},
      {"ab\x81", "ab?"},               // a lead byte at the end
      {"\x81 x\x81\x7F", "? x?\x7F"},  // before a byte that is no trail
  };
  for (const Case& c : cases) {
    std::string_view text = c.bytes;
    std::string out(3 * text.size() + 3, '\0');
    out.resize(static_cast<std::size_t>(toScreenUtf8(&text, out.data(), out.size()) - out.data()));
    EXPECT_EQ(hex(out), hex(c.utf8)) << "bytes " << hex(c.bytes);
    EXPECT_TRUE(text.empty()) << "bytes " << hex(c.bytes);
  }
}

// Only whole characters are written: a call stops before the first that
// does not fit, and the next goes on from there.
TEST(CodePage932, ScreenUtf8TakesWholeCharacters) {
  const std::string text = "a\x95\x5C\x85\x40\xB1z\x82";  // a 表 (85 40) ｱ z (82)
  const std::string whole = "a\xE8\xA1\xA8??\xEF\xBD\xB1z?";
  for (std::size_t room = 3; room <= 8; ++room) {
    SCOPED_TRACE(testing::Message() << "room " << room);
    std::string_view rest = text;
    std::string out;
    while (!rest.empty()) {
      std::string block(room, '\0');
      std::size_t before = rest.size();
      char* end = toScreenUtf8(&rest, block.data(), room);
      ASSERT_LT(rest.size(), before) << "no progress";
      out.append(block.data(), end);
      ASSERT_LE(out.size(), whole.size());
      EXPECT_EQ(hex(out), hex(whole.substr(0, out.size())));
      // Cut before a character, not inside one, and nothing that fitted left out.
      if (out.size() < whole.size()) {
        EXPECT_NE(static_cast<unsigned char>(whole[out.size()]) & 0xC0, 0x80) << "cut inside a character";
        EXPECT_GT(static_cast<std::size_t>(end - block.data()) + 3, room) << "stopped early";
      }
    }
    EXPECT_EQ(hex(out), hex(whole));
  }
}

// Every pair that the system's converter knows shows as it decodes it,
// every other pair as one '?' for each of its bytes.
TEST(CodePage932, ScreenUtf8AgreesWithTheSystemConverter) {
  int pairs = 0;
  for (int first = 0x81; first <= 0xFC; ++first) {
    if (first >= 0xA0 && first < 0xE0) continue;
    for (int second = 0x40; second <= 0xFC; ++second) {
      if (second == 0x7F) continue;
      std::string two = {static_cast<char>(first), static_cast<char>(second)};
      bool ok;
      std::string system = os::fromCodePage932(two, &ok);
      std::string_view text = two;
      char out[8];
      std::string mine(out, toScreenUtf8(&text, out, sizeof out));
      EXPECT_TRUE(text.empty()) << "pair " << hex(two);
      if (ok) ++pairs;
      EXPECT_EQ(hex(mine), hex(ok ? system : "??")) << "pair " << hex(two);
    }
  }
  EXPECT_EQ(pairs, 9604);
}

// A console is shown in UTF-16 what a UTF-8 terminal is shown, for every
// byte and every pair of bytes.
TEST(CodePage932, ScreenUtf16ShowsWhatUtf8Shows) {
  for (int first = 0; first < 256; ++first) {
    for (int second = -1; second < 256; ++second) {
      std::string bytes(1, static_cast<char>(first));
      if (second >= 0) bytes += static_cast<char>(second);
      std::string_view text = bytes;
      char utf8[8];
      std::string_view shown(utf8, static_cast<std::size_t>(toScreenUtf8(&text, utf8, sizeof utf8) - utf8));
      char16_t expected[4];
      char16_t* expected_end = utf8ToUtf16(&shown, expected, std::size(expected));
      text = bytes;
      char16_t utf16[4];
      char16_t* end = toScreenUtf16(&text, utf16, std::size(utf16));
      EXPECT_TRUE(text.empty());
      EXPECT_EQ(std::u16string(utf16, end), std::u16string(expected, expected_end)) << "bytes " << hex(bytes);
    }
  }
}

TEST(CodePage932, Utf8ToUtf16) {
  const struct {
    const char* utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"ok\r\n", u"ok\r\n"},
      {"\xC2\x80\xDF\xBF", u"\u0080\u07FF"},
      {"\xE8\xA1\xA8\xEF\xBF\xBD", u"\u8868\uFFFD"},  // 表, U+FFFD
      {"\xF0\x9F\x98\x80!", u"\U0001F600!"},          // a surrogate pair
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const auto& c : cases) {
    std::string_view text = c.utf8;
    char16_t out[16];
    char16_t* end = utf8ToUtf16(&text, out, std::size(out));
    EXPECT_TRUE(std::u16string(out, end) == c.utf16) << "utf8 " << hex(c.utf8);
    EXPECT_TRUE(text.empty());
  }
}

// A character that does not fit waits for the next call: the two halves of
// a surrogate pair are never written apart.
TEST(CodePage932, Utf8ToUtf16TakesWholeCharacters) {
  const std::string text = "a\xF0\x9F\x98\x80\xE8\xA1\xA8\x62";  // a, U+1F600, 表, b
  for (std::size_t room = 2; room <= 6; ++room) {
    SCOPED_TRACE(testing::Message() << "room " << room);
    std::string_view rest = text;
    std::u16string out;
    while (!rest.empty()) {
      char16_t block[6];
      std::size_t before = rest.size();
      char16_t* end = utf8ToUtf16(&rest, block, room);
      ASSERT_LT(rest.size(), before) << "no progress";
      ASSERT_LE(end - block, static_cast<std::ptrdiff_t>(room));
      EXPECT_FALSE(end[-1] >= 0xD800 && end[-1] < 0xDC00) << "a pair cut after its first half";
      out.append(block, end);
    }
    EXPECT_TRUE(out == u"a\U0001F600\u8868b");
  }
}

// UTF-8 in code page 932: characters of one byte and of a pair, those the
// code page lacks, and the pair Windows writes of a character of two.
TEST(CodePage932, FromUtf8) {
  const struct {
    const char* utf8;
    const char* bytes;
  } cases[] = {
      {"", ""},
      {"/srv/kt\\~", "/srv/kt\\~"},
      {"/srv/\xE3\x83\x9C\xE3\x83\xBC\xE3\x83\x89", "/srv/\x83\x7B\x81\x5B\x83\x68"},  // ボード
      {"\xEF\xBD\xA1\xEF\xBE\x9F", "\xA1\xDF"},                                        // half-width ｡ﾟ
      {"caf\xC3\xA9", "caf?"},                                                         // é
      {"\xF0\x9F\x98\x80!", "?!"},                                                     // U+1F600
      {"\xEF\xBF\xBD", "?"},                                                           // U+FFFD
      {"\xE2\x85\xA0", "\x87\x54"},  // Ⅰ: the NEC row, not FA 4A
      {"\xE2\x85\xB0", "\xFA\x40"},  // ⅰ: the IBM row, not EE EF
      {"\xEF\xBF\xA2", "\x81\xCA"},  // ¬: the JIS row, not EE F9 or FA 54
      {"\xE2\x88\xB5", "\x81\xE6"},  // ∵: the JIS row, not 87 9A or FA 5B
  };
  for (const auto& c : cases)
    EXPECT_EQ(hex(utf8ToCodePage932(c.utf8)), hex(c.bytes)) << "utf8 " << hex(c.utf8);
}

// Every character of the code page, written back, is the pair the system's
// converter writes, which decodes to the same character.
TEST(CodePage932, FromUtf8AgreesWithTheSystemConverter) {
  for (int first = 0x81; first <= 0xFC; ++first) {
    for (int second = 0x40; second <= 0xFC; ++second) {
      std::string two = {static_cast<char>(first), static_cast<char>(second)};
      Decoded d = decodeCodePage932(two);
      if (d.length != 2) continue;
      std::string utf8;
      appendUtf8(d.character, &utf8);
      bool ok;
      std::string system = os::toCodePage932(utf8, &ok);
      ASSERT_TRUE(ok) << "pair " << hex(two);
      std::string mine = utf8ToCodePage932(utf8);
      EXPECT_EQ(hex(mine), hex(system)) << "pair " << hex(two);
      EXPECT_EQ(decodeCodePage932(mine).character, d.character) << "pair " << hex(two);
    }
  }
}

}  // namespace
}  // namespace support
