/*
 * Converts text between code page 932, UTF-8 and UTF-16. Decoding computes a row and a column from
 * the two bytes and looks the character up in kCodePage932Pairs; the way back searches a sorted
 * list built from that same table on first use. The two screen conversions from code page 932 to
 * Unicode share one loop and differ in the encoder they pass and in the units they reserve for
 * each character. The functions that take a string_view pointer consume what they converted, so a
 * long text can be passed through a small buffer by calling them until it is empty.
 */
#include "support/code_page_932.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace support {
namespace {

// The position of a lead byte in the table. REQUIRES: isLeadByte(b).
int leadPosition(unsigned char b) { return b <= 0x9F ? b - 0x81 : b - 0xE0 + 0x1F; }

// The position of a trail byte. REQUIRES: isTrailByte(b).
int trailPosition(unsigned char b) { return b <= 0x7E ? b - 0x40 : b - 0x80 + 0x3F; }

}  // namespace

Decoded decodeCodePage932(std::string_view text) {
  auto first = static_cast<unsigned char>(text[0]);
  if (first < 0x80) return {first, 1};
  // The offset carries over directly: B1 becomes FF61 + 10 = U+FF71.
  if (first >= 0xA1 && first <= 0xDF) return {char32_t{0xFF61} + (first - 0xA1), 1};
  // A length of 2 proves both bytes are in range, which the two position functions require, and
  // that text[1] exists.
  if (characterLength(text.data(), text.size()) != 2) return {kReplacementCharacter, 1};
  // For 95 5C the row is 95 - 81 = 20 and the column 5C - 40 = 28. The last pair, FC FC, lands on
  // row 59 and column 187, the table's last entry.
  char32_t c = kCodePage932Pairs[leadPosition(first)][trailPosition(static_cast<unsigned char>(text[1]))];
  // Only the lead byte is taken, so the trail byte is decoded next as a character of its own.
  if (c == 0) return {kReplacementCharacter, 1};
  return {c, 2};
}

// No NUL is written. U+8868 takes the three-byte branch and gives E8 A1 A8.
char* encodeUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

void appendUtf8(char32_t c, std::string* out) {
  char bytes[4];
  out->append(bytes, encodeUtf8(c, bytes));
}

namespace {

// A character of a pair, and its two bytes (the lead byte high).
using PairOf = std::pair<char32_t, std::uint16_t>;

// Every pair of the code page by its character, the one Windows writes
// first where two pairs have one character.
std::vector<PairOf> pairsByCharacter() {
  // Where several pairs share a character, the one added first survives, so the order of the
  // addLead calls decides which bytes are written.
  std::vector<PairOf> pairs;
  auto addLead = [&pairs](unsigned lead) {
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (!isTrailByte(static_cast<unsigned char>(trail))) continue;
      char32_t c = kCodePage932Pairs[leadPosition(static_cast<unsigned char>(lead))]
                                    [trailPosition(static_cast<unsigned char>(trail))];
      if (c != 0) pairs.emplace_back(c, static_cast<std::uint16_t>(lead << 8 | trail));
    }
  };
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (isLeadByte(static_cast<unsigned char>(lead)) && lead != 0xED && lead != 0xEE) addLead(lead);
  }
  // Added after FA to FC, so that a character found in both places keeps its FA to FC pair.
  addLead(0xED);
  addLead(0xEE);
  // The sort must be stable: std::unique keeps the first of each run, which has to be the pair
  // added first.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const PairOf& a, const PairOf& b) { return a.first < b.first; });
  pairs.erase(std::unique(pairs.begin(), pairs.end(),
                          [](const PairOf& a, const PairOf& b) { return a.first == b.first; }),
              pairs.end());
  return pairs;
}

}  // namespace

std::string utf8ToCodePage932(std::string_view utf8) {
  static const std::vector<PairOf> kPairs = pairsByCharacter();
  std::string text;
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = in + utf8.size();
  while (in < end) {
    unsigned char first = *in;
    std::size_t length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
    if (length > static_cast<std::size_t>(end - in)) length = static_cast<std::size_t>(end - in);
    // The mask drops the length bits of the first byte: for E8 of length 3 it is 0F, leaving 8,
    // and the loop below adds six bits from each further byte.
    char32_t c = length == 1 ? first : first & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (in[i] & 0x3F);
    in += length;
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c >= 0xFF61 && c <= 0xFF9F) {
      text += static_cast<char>(0xA1 + (c - 0xFF61));
    } else {
      // Second value 0 sorts before every real pair, so the search stops at the entry for c if
      // there is one.
      auto found = std::lower_bound(kPairs.begin(), kPairs.end(), PairOf{c, 0});
      if (found != kPairs.end() && found->first == c) {
        text += static_cast<char>(found->second >> 8);
        text += static_cast<char>(found->second & 0xFF);
      } else {
        text += '?';
      }
    }
  }
  return text;
}

namespace {

// The screen's form of text in code units of Unit, as toScreenUtf8 has it:
// encode(c, out) writes c at out, at most most_units units, and returns
// the end of what it wrote.
template <typename Unit, typename Encode>
Unit* toScreen(std::string_view* text, Unit* out, std::size_t room, std::size_t most_units, Encode encode) {
  const char* in = text->data();
  const char* const in_end = in + text->size();
  Unit* const out_end = out + room;
  // Room for the largest character is checked before each one, so up to most_units - 1 units can
  // stay unused, and with less room than that nothing is consumed.
  while (in < in_end && static_cast<std::size_t>(out_end - out) >= most_units) {
    if (static_cast<unsigned char>(*in) < 0x80) {
      *out++ = static_cast<Unit>(*in++);
      continue;
    }
    std::string_view rest(in, static_cast<std::size_t>(in_end - in));
    Decoded d = decodeCodePage932(rest);
    // The decoder reports length 1 even for an unassigned pair, so the length is measured again:
    // both bytes become '?' and the text keeps its columns.
    if (d.character == kReplacementCharacter) {
      // No pair of the code page, nor any byte of its own, is U+FFFD.
      std::size_t length = characterLength(rest.data(), rest.size());
      for (std::size_t i = 0; i < length; ++i) *out++ = static_cast<Unit>('?');
      in += length;
      continue;
    }
    out = encode(d.character, out);
    in += d.length;
  }
  text->remove_prefix(static_cast<std::size_t>(in - text->data()));
  return out;
}

}  // namespace

char* toScreenText(std::string_view text, char* out) {
  // Each character yields as many bytes as it occupies in text, so exactly text.size() bytes are
  // written, with no NUL.
  forEachShown(text, true, [&out](const char* at, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) *out++ = at[i];
  });
  return out;
}

char* toScreenUtf8(std::string_view* text, char* out, std::size_t room) {
  // A character of code page 932 takes at most 3 bytes of UTF-8.
  return toScreen(text, out, room, 3, encodeUtf8);
}

char16_t* toScreenUtf16(std::string_view* text, char16_t* out, std::size_t room) {
  // An unassigned pair takes 2 units, as '?' '?'.
  return toScreen(text, out, room, 2, [](char32_t c, char16_t* at) {
    *at++ = static_cast<char16_t>(c);
    return at;
  });
}

char16_t* utf8ToUtf16(std::string_view* text, char16_t* out, std::size_t room) {
  const auto* in = reinterpret_cast<const unsigned char*>(text->data());
  const auto* const in_end = in + text->size();
  char16_t* const out_end = out + room;
  // Two units are required even for a character that needs one, so a surrogate pair is not split
  // between calls.
  while (in < in_end && out_end - out >= 2) {
    unsigned char first = *in;
    std::size_t length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
    if (length > static_cast<std::size_t>(in_end - in)) length = static_cast<std::size_t>(in_end - in);
    char32_t c = length == 1 ? first : first & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (in[i] & 0x3F);
    if (c >= 0x10000) {
      // U+1F600 leaves F600 here, which gives D83D and DE00.
      c -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (c >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(c);
    }
    in += length;
  }
  text->remove_prefix(static_cast<std::size_t>(reinterpret_cast<const char*>(in) - text->data()));
  return out;
}

}  // namespace support
