// The pieces of korven's JSON documents (RFC 8259, UTF-8): strings made
// from the board's texts in code page 932 or from UTF-8, bytes in hex and
// numbers.
#ifndef KORVEN_OUTPUT_JSON_TEXT_H_
#define KORVEN_OUTPUT_JSON_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace output {

// Appends a JSON string of text, which is in code page 932: in UTF-8, each
// byte that forms no character as U+FFFD, with the escapes RFC 8259 asks
// for (the quotation mark, the backslash, the control characters) and DEL
// escaped too, so that no control byte reaches the document.
void appendJsonString(std::string_view text, std::string* out);

// Appends a JSON string of utf8, with the same escapes as appendJsonString.
// REQUIRES: valid UTF-8.
void appendJsonUtf8String(std::string_view utf8, std::string* out);

// Appends a JSON string of bytes in lower-case hex, two digits a byte.
void appendJsonHex(std::string_view bytes, std::string* out);

// Appends a JSON number.
void appendJsonNumber(std::int64_t value, std::string* out);

}  // namespace output

#endif  // KORVEN_OUTPUT_JSON_TEXT_H_
