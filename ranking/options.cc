/*
 * Reads the options that lead the command line into Options, up to the first argument without two
 * leading dashes, whose index goes into rest.
 */
#include "ranking/options.h"

#include <cstring>

namespace ranking {
namespace {

constexpr char kTopPrefix[] = "--top=";

// N of --top=N, or -1 when text is no decimal number from 1 to kMostTop.
int parseTop(const char* text) {
  if (*text == '\0') return -1;
  int value = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return -1;
    value = value * 10 + (*text - '0');
    // Tested after each digit, so a long run of digits is refused before value can overflow.
    if (value > kMostTop) return -1;
  }
  return value == 0 ? -1 : value;
}

}  // namespace

int parseOptions(int argc, const char* const* argv, Options* options) {
  *options = Options{};
  int i = 1;
  // The second byte is read only after a '-', so an empty argument ends the options, as "-" does.
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) {
      // The "--" itself is skipped: for "--all -- --json", rest is 3.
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
    } else if (std::strncmp(arg, kTopPrefix, sizeof kTopPrefix - 1) == 0) {
      options->top = parseTop(arg + sizeof kTopPrefix - 1);
      if (options->top < 0) return -1;
    } else {
      return -1;
    }
  }
  options->rest = i;
  return 0;
}

}  // namespace ranking
