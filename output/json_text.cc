#include "output/json_text.h"

#include <charconv>

#include "support/code_page_932.h"

namespace output {
namespace {

// Appends c (a character of a JSON string) with the escapes RFC 8259 asks
// for: the quotation mark, the backslash and the control characters; DEL
// is escaped too, so that no control byte reaches the document.
void appendEscaped(char32_t c, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"': *out += "\\\""; return;
    case '\\': *out += "\\\\"; return;
    case '\b': *out += "\\b"; return;
    case '\f': *out += "\\f"; return;
    case '\n': *out += "\\n"; return;
    case '\r': *out += "\\r"; return;
    case '\t': *out += "\\t"; return;
    default: break;
  }
  if (c < 0x20 || c == 0x7F) {
    *out += "\\u00";
    *out += kHex[c >> 4];
    *out += kHex[c & 15];
    return;
  }
  support::appendUtf8(c, out);
}

}  // namespace

void appendJsonString(std::string_view text, std::string* out) {
  out->push_back('"');
  while (!text.empty()) {
    support::Decoded d = support::decodeCodePage932(text);
    appendEscaped(d.character, out);
    text.remove_prefix(d.length);
  }
  out->push_back('"');
}

void appendJsonUtf8String(std::string_view utf8, std::string* out) {
  out->push_back('"');
  for (char c : utf8) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      appendEscaped(b, out);
    } else {
      out->push_back(c);  // a byte of a character beyond ASCII, whole as UTF-8 has it
    }
  }
  out->push_back('"');
}

void appendJsonHex(std::string_view bytes, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  out->push_back('"');
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    out->push_back(kHex[b >> 4]);
    out->push_back(kHex[b & 15]);
  }
  out->push_back('"');
}

void appendJsonNumber(std::int64_t value, std::string* out) {
  char digits[24];
  std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, end.ptr);
}

}  // namespace output
