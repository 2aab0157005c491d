/*
 * Builds the separator, start and end lines as plain text without line ends; each dated line takes
 * its date and time from one clock reading.
 */
#include "log/log_lines.h"

#include "log/date_time.h"

namespace vendol {
namespace {
// The size reduction compares whole lines with this separator, so another length would leave those
// already in a log unrecognised.
constexpr size_t kSeparatorLength = 79;
}  // namespace

std::string RunSeparator() { return std::string(kSeparatorLength, '-'); }

std::string RunStartLine(const std::string& title, Clock& clock) {
  const DateTexts now = CurrentDateTexts(clock);
  return "Initializing " + title + " on " + now.weekday + ", " + now.month + " " + now.day + ", " + now.year +
         ", at " + now.time;
}

std::string RunEndLine(const std::string& title, Clock& clock) {
  const DateTexts now = CurrentDateTexts(clock);
  return title + " ended on " + now.weekday + ", " + now.month + " " + now.day + " " + now.year + " at " + now.time;
}

}  // namespace vendol
