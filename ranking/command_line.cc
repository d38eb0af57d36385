#include "ranking/command_line.h"

#include <cstring>

namespace ranking {
namespace {

constexpr char kCategories[] = "acdlrstuw";
constexpr char kPeriods[] = "altm";

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isOneOf(char c, const char* letters) { return c != '\0' && std::strchr(letters, c) != nullptr; }

}  // namespace

int parseCommandLine(int argc, const char* const* argv, Choice* choice) {
  *choice = Choice{};
  if (argc >= 2) {
    choice->category = foldAscii(argv[1][0]);
    if (!isOneOf(choice->category, kCategories)) return -1;
  }
  if (argc >= 3) {
    if (argv[2][0] != '-') return -1;
    choice->period = foldAscii(argv[2][1]);
    if (!isOneOf(choice->period, kPeriods)) return -1;
  }
  return 0;
}

}  // namespace ranking
