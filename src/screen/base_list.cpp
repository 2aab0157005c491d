/*
 * Builds the configuration panel's texts from plain values. For the base list, the selection is
 * scanned once, neighbouring numbers are folded into runs, and each run is worded with a trailing
 * separator and added whole to the current line. Only the final line shown loses its separator.
 */
#include "screen/base_list.h"

#include <string>
#include <vector>

namespace vendol {
namespace {

constexpr size_t kListWidth = 59;
constexpr size_t kListLines = 6;
constexpr std::string_view kSeparator = ", ";

// One run of consecutive base numbers from `first` to `last`, with its separator.
std::string RunItem(int first, int last) {
  // A dash needs at least three numbers: 1 to 3 gives "1 - 3, ", 7 and 8 give "7, 8, ", and 5
  // alone gives "5, ".
  std::string item = std::to_string(first);
  if (last >= first + 2) {
    item += " - " + std::to_string(last);
  } else if (last == first + 1) {
    item += ", " + std::to_string(last);
  }
  return item + std::string(kSeparator);
}

void DropSeparator(std::string* line) {
  if (line->ends_with(kSeparator)) line->resize(line->size() - kSeparator.size());
}

}  // namespace

std::vector<std::string> BaseListLines(const BaseSelection& selection) {
  std::vector<std::string> lines;
  std::string line;
  for (int first = 0; first < kBaseCount; ++first) {
    if (!selection[static_cast<size_t>(first)]) continue;
    int last = first;
    while (last + 1 < kBaseCount && selection[static_cast<size_t>(last + 1)]) ++last;
    const std::string item = RunItem(first, last);
    // An item never splits: one that does not fit begins the next line.
    if (line.size() + item.size() > kListWidth) {
      // The line is never empty here, because the longest item, such as "100 - 255, ", has only 11
      // characters.
      lines.push_back(line);
      line.clear();
    }
    line += item;
    // Skips the rest of the run; the loop's own increment then moves on to last + 1.
    first = last;
  }
  if (!line.empty()) lines.push_back(line);
  if (lines.empty()) return lines;

  if (lines.size() > kListLines) {
    lines.resize(kListLines);
    std::string& sixth = lines.back();
    // The separator goes first so that the dots touch the last number: "40, " becomes "40...".
    DropSeparator(&sixth);
    sixth += "...";
    if (sixth.size() > kListWidth) sixth.resize(kListWidth);
  } else {
    DropSeparator(&lines.back());
  }
  return lines;
}

std::string ShortenLogPath(std::string_view path) {
  constexpr size_t kFieldWidth = 64;
  constexpr size_t kKept = 61;
  // A path of 64 characters passes whole; one of 65 keeps 61 and gains three dots, which makes 64
  // again.
  if (path.size() <= kFieldWidth) return std::string(path);
  return std::string(path.substr(0, kKept)) + "...";
}

std::string CheckingModeText(bool truncateOnError, bool repairOnError, bool checkFirst) {
  // Truncation alone still gives "None", and checkFirst wins when both checks are set.
  if (!checkFirst && !repairOnError) return "None";
  std::string mode = checkFirst ? "Forced" : "Automatic";
  if (truncateOnError) mode += ", truncate unreadable bases";
  return mode;
}

}  // namespace vendol
