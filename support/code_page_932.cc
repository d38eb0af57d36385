#include "support/code_page_932.h"

#include "os/code_page.h"

namespace support {
namespace {

// The position of a lead byte in the table. REQUIRES: os::isLeadByte(b).
int leadPosition(unsigned char b) { return b <= 0x9F ? b - 0x81 : b - 0xE0 + 0x1F; }

// The position of a trail byte. REQUIRES: os::isTrailByte(b).
int trailPosition(unsigned char b) { return b <= 0x7E ? b - 0x40 : b - 0x80 + 0x3F; }

}  // namespace

Decoded decodeCodePage932(std::string_view text) {
  auto first = static_cast<unsigned char>(text[0]);
  if (first < 0x80) return {first, 1};
  if (first >= 0xA1 && first <= 0xDF) return {char32_t{0xFF61} + (first - 0xA1), 1};
  if (os::characterLength(text.data(), text.size()) != 2) return {kReplacementCharacter, 1};
  char32_t c = kCodePage932Pairs[leadPosition(first)][trailPosition(static_cast<unsigned char>(text[1]))];
  if (c == 0) return {kReplacementCharacter, 1};
  return {c, 2};
}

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

char* toScreenUtf8(std::string_view* text, char* out, std::size_t room) {
  // A character of code page 932 takes at most 3 bytes of UTF-8, all of
  // them in the Basic Multilingual Plane.
  constexpr std::size_t kMostBytes = 3;
  const char* in = text->data();
  const char* const in_end = in + text->size();
  char* const out_end = out + room;
  while (in < in_end && static_cast<std::size_t>(out_end - out) >= kMostBytes) {
    if (static_cast<unsigned char>(*in) < 0x80) {
      *out++ = *in++;
      continue;
    }
    std::string_view rest(in, static_cast<std::size_t>(in_end - in));
    Decoded d = decodeCodePage932(rest);
    if (d.character == kReplacementCharacter) {
      std::size_t length = os::characterLength(rest.data(), rest.size());
      for (std::size_t i = 0; i < length; ++i) *out++ = '?';
      in += length;
      continue;
    }
    out = encodeUtf8(d.character, out);
    in += d.length;
  }
  text->remove_prefix(static_cast<std::size_t>(in - text->data()));
  return out;
}

std::string codePage932ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3 / 2);
  while (!text.empty()) {
    Decoded d = decodeCodePage932(text);
    appendUtf8(d.character, &out);
    text.remove_prefix(d.length);
  }
  return out;
}

}  // namespace support
