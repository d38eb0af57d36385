/*
 * Turns the leading arguments into an Options value in one pass, left to right. Flags are compared
 * whole, while takesValue splits an argument that carries a value at its "=" and leaves the text
 * to parseTop or parseMask, which share parseNumber. A failure comes back as a negative number or
 * false, and reject records it and ends the pass. Nothing is copied: the stored names and the bad
 * argument point into argv, which must outlive the Options.
 */
#include "program/options.h"

#include <cstring>

namespace program {
namespace {

// The option name's argument without a value, or with one after "=":
// whether arg is such, and if so *value (nullptr without "=").
bool takesValue(const char* arg, const char* name, const char** value) {
  // The byte after the name decides: "--top10" matches the first five bytes of "--top", but its
  // next byte is neither the end nor "=", so it is not this option.
  std::size_t length = std::strlen(name);
  if (std::strncmp(arg, name, length) != 0) return false;
  if (arg[length] == '\0') {
    *value = nullptr;
    return true;
  }
  if (arg[length] != '=') return false;
  *value = arg + length + 1;
  return true;
}

// The value of c as a digit of base (at most 16), or -1. 'a' is 10, so base 16 takes it and base
// 10 does not; 99 lies above either base.
int digitValue(char c, int base) {
  int value = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : 99;
  return value < base ? value : -1;
}

// The number text gives, digits of base only, or -1 when it has none, has
// anything else or exceeds most.
int parseNumber(const char* text, int base, int most) {
  if (text == nullptr || *text == '\0') return -1;
  int value = 0;
  for (; *text != '\0'; ++text) {
    int digit = digitValue(*text, base);
    if (digit < 0) return -1;
    value = value * base + digit;
    // Testing after each digit keeps value at most most before the next multiplication, so a long
    // run of digits cannot overflow int: twenty nines for --top stop at 99999.
    if (value > most) return -1;
  }
  return value;
}

// N of --top=N, or -1 when text is no decimal number from 1 to kMostTop.
int parseTop(const char* text) {
  int value = parseNumber(text, 10, kMostTop);
  return value == 0 ? -1 : value;
}

// Returns false in every case, so that a caller can record the error and leave in one statement.
bool reject(const char* arg, OptionError error, Options* options) {
  options->error = error;
  options->bad = arg;
  return false;
}

}  // namespace

bool parseMask(const char* text, unsigned char* mask) {
  bool hexadecimal = text != nullptr && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // "0x" alone leaves an empty text, which parseNumber refuses. *mask is written only on success.
  int value = hexadecimal ? parseNumber(text + 2, 16, kMostMask) : parseNumber(text, 10, kMostMask);
  if (value < 0) return false;
  *mask = static_cast<unsigned char>(value);
  return true;
}

bool parseOptions(int argc, const char* const* argv, Options* options) {
  *options = Options{};
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    const char* arg = argv[i];
    const char* value;
    if (std::strcmp(arg, "--") == 0) {
      // break skips the loop's own ++i, so "--" is stepped over here.
      ++i;
      break;
    }
    if (std::strcmp(arg, "--help") == 0) {
      options->help = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      options->version = true;
    } else if (std::strcmp(arg, "--all") == 0) {
      options->all = true;
    } else if (std::strcmp(arg, "--json") == 0) {
      options->json = true;
    } else if (std::strcmp(arg, "--check") == 0) {
      options->check = true;
    } else if (takesValue(arg, "--top", &value)) {
      int top = parseTop(value);
      if (top < 0) return reject(arg, OptionError::kTopValue, options);
      options->top = top;
    } else if (takesValue(arg, "--mask", &value)) {
      unsigned char mask;
      if (!parseMask(value, &mask)) return reject(arg, OptionError::kMaskValue, options);
      options->mask = mask;
    } else if (takesValue(arg, "--template", &value)) {
      if (value == nullptr || *value == '\0') return reject(arg, OptionError::kTemplateValue, options);
      options->template_name = value;
    } else if (takesValue(arg, "--print-template", &value)) {
      if (value == nullptr || *value == '\0') return reject(arg, OptionError::kTemplateValue, options);
      options->print_template = value;
    } else {
      return reject(arg, OptionError::kUnknown, options);
    }
  }
  // Tested after the loop, so the order of the options does not matter. The bad argument is then
  // the template's name alone, without "--template=".
  if (options->template_name != nullptr && (options->json || options->check)) {
    return reject(options->template_name, OptionError::kTemplateWith, options);
  }
  options->rest = i;
  return true;
}

}  // namespace program
