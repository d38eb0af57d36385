/*
 * Turns the category and period letters of the command line into a counter and a period, and back
 * into letters. Both parse functions set the defaults first, let each argument present replace its
 * own value, and return -1 at the first that selects nothing. The decode switches and the letter
 * switches are inverses, so a letter changed in one has to change in the other.
 */
#include "ranking/command_line.h"

namespace ranking {
namespace {

// Plain ASCII arithmetic, whatever the locale: 'M' becomes 'm', while digits, signs and bytes
// above 0x7F come back unchanged.
char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The counter a category letter selects. Returns false for any other byte.
bool decodeCategory(char letter, userfile::Counter* counter) {
  switch (letter) {
    case 'w': *counter = userfile::kMessagesWritten; return true;
    case 'l': *counter = userfile::kLineBoardPosts; return true;
    case 'u': *counter = userfile::kUploads; return true;
    case 'd': *counter = userfile::kDownloads; return true;
    case 'r': *counter = userfile::kMailReceived; return true;
    case 's': *counter = userfile::kMailSent; return true;
    case 'a': *counter = userfile::kAccessCount; return true;
    case 't': *counter = userfile::kAccessSeconds; return true;
    case 'c': *counter = userfile::kChatSeconds; return true;
    default: return false;
  }
}

// The period a period letter selects. Returns false for any other byte.
bool decodePeriod(char letter, Period* period) {
  switch (letter) {
    case 'm': *period = Period::kThisMonth; return true;
    case 'l': *period = Period::kLastMonth; return true;
    case 'a': *period = Period::kAllButThisMonth; return true;
    case 't': *period = Period::kTotal; return true;
    default: return false;
  }
}

// The period of a period argument ("-m"). Returns false when it does not
// begin with "-" or its letter is none.
bool decodePeriodArgument(const char* arg, Period* period) {
  // An empty argument fails on its terminator before arg[1] is read; a bare "-" passes the
  // terminator on to decodePeriod, which refuses it.
  return arg[0] == '-' && decodePeriod(foldAscii(arg[1]), period);
}

}  // namespace

char categoryLetter(userfile::Counter counter) {
  switch (counter) {
    case userfile::kMessagesWritten: return 'w';
    case userfile::kLineBoardPosts: return 'l';
    case userfile::kUploads: return 'u';
    case userfile::kDownloads: return 'd';
    case userfile::kMailReceived: return 'r';
    case userfile::kMailSent: return 's';
    case userfile::kAccessCount: return 'a';
    case userfile::kAccessSeconds: return 't';
    case userfile::kChatSeconds: return 'c';
    case userfile::kCounterCount: break;
  }
  return '?';
}

char periodLetter(Period period) {
  switch (period) {
    case Period::kThisMonth: return 'm';
    case Period::kLastMonth: return 'l';
    case Period::kAllButThisMonth: return 'a';
    case Period::kTotal: return 't';
  }
  return '?';
}

int parseCommandLine(int argc, const char* const* argv, Choice* choice) {
  *choice = Choice{};
  // "Down -A" gives kDownloads and kAllButThisMonth. An empty argument yields the terminator,
  // which matches no letter. When the period then fails, *choice already holds the new counter, so
  // callers must go by the return value.
  if (argc >= 2 && !decodeCategory(foldAscii(argv[1][0]), &choice->counter)) return -1;
  if (argc >= 3 && !decodePeriodArgument(argv[2], &choice->period)) return -1;
  return 0;
}

int parsePeriodAlone(int argc, const char* const* argv, Period* period) {
  *period = Choice{}.period;
  if (argc >= 2 && !decodePeriodArgument(argv[1], period)) return -1;
  return 0;
}

}  // namespace ranking
