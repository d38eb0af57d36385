#include "program/command_line.h"

namespace program {
namespace {

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The period of a period argument ("-m"). Returns false when it does not
// begin with "-" or its letter is none.
bool decodePeriodArgument(const char* arg, ranking::Period* period) {
  if (arg[0] != '-') return false;
  const ranking::PeriodEntry* entry = ranking::findPeriod(foldAscii(arg[1]));
  if (entry == nullptr) return false;
  *period = entry->period;
  return true;
}

}  // namespace

bool parseCommandLine(int argc, const char* const* argv, Choice* choice) {
  *choice = Choice{};
  if (argc >= 2) {
    const ranking::Category* category = ranking::findCategory(foldAscii(argv[1][0]));
    if (category == nullptr) return false;
    choice->counter = category->counter;
  }
  return argc < 3 || decodePeriodArgument(argv[2], &choice->period);
}

bool parsePeriodAlone(int argc, const char* const* argv, ranking::Period* period) {
  *period = Choice{}.period;
  return argc < 2 || decodePeriodArgument(argv[1], period);
}

}  // namespace program
