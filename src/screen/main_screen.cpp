/*
 * Turns the run's settings into text and draws the fixed part of the full screen. BaseListLines,
 * ShortenLogPath and CheckingModeText only build strings; DrawConfiguration places them in the
 * panel, so their length limits and its columns must change together. DrawMainScreenFrame paints
 * from back to front into the buffer and leaves showing the result to its caller.
 */
#include "screen/main_screen.h"

#include <string>
#include <vector>

#include "screen/drawing.h"
#include "screen/first_and_last_lines.h"

namespace vendol {
namespace {

constexpr size_t kListWidth = 59;
constexpr size_t kListLines = 6;
constexpr std::string_view kSeparator = ", ";

// One run of consecutive base numbers from `first` to `last`, with its separator.
std::string RunItem(int first, int last) {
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

// Walks the flags by index, which is also the number printed. With 1, 2, 3, 7 and 8 selected the
// items are "1 - 3, " and "7, 8, ", and the single line becomes "1 - 3, 7, 8" once the last
// separator is dropped. An empty selection gives no lines.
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
      lines.push_back(line);
      line.clear();
    }
    line += item;
    // The loop's own increment moves on to last + 1, which is unselected or past the end, so no
    // base is listed twice.
    first = last;
  }
  if (!line.empty()) lines.push_back(line);
  if (lines.empty()) return lines;

  if (lines.size() > kListLines) {
    lines.resize(kListLines);
    std::string& sixth = lines.back();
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
  // 61 kept characters and three dots fill the 64 columns exactly; from column 14 they end at 77,
  // inside the box edge at 78.
  constexpr size_t kKept = 61;
  if (path.size() <= kFieldWidth) return std::string(path);
  return std::string(path.substr(0, kKept)) + "...";
}

std::string CheckingModeText(bool truncateOnError, bool repairOnError, bool checkFirst) {
  // truncateOnError alone shows as "None", and checkFirst wins when repairOnError is set too.
  if (!checkFirst && !repairOnError) return "None";
  std::string mode = checkFirst ? "Forced" : "Automatic";
  if (truncateOnError) mode += ", truncate unreadable bases";
  return mode;
}

namespace {

// The label takes columns 3 to 18, so the list starts right after it, and 59 characters end at
// column 77.
constexpr int kListColumn = 19;

void DrawShadedBackground(ScreenBuffer& screen, const ColourTable& colours) {
  screen.SetColours(colours[1], colours[2]);
  for (int row = 2; row <= 24; ++row) {
    screen.GotoXY(1, row);
    screen.Write(Replicate(ScreenBuffer::kColumns, kLightShade));
  }
}

void DrawConfiguration(ScreenBuffer& screen, const ColourTable& colours,
                       const BaseSelection& selection, bool truncateOnError, bool repairOnError,
                       bool checkFirst, const std::string& logPath) {
  DrawText(screen, colours, 3, 3, 12, 13, "Bases to Pack:  ");
  const std::vector<std::string> lines = BaseListLines(selection);
  screen.SetColours(colours[14], colours[15]);
  for (size_t n = 0; n < lines.size(); ++n) {
    screen.GotoXY(kListColumn, 3 + static_cast<int>(n));
    screen.Write(lines[n]);
  }
  DrawText(screen, colours, 3, 9, 16, 17, "Bad Message Checking:  ");
  DrawText(screen, colours, 26, 9, 18, 19,
           CheckingModeText(truncateOnError, repairOnError, checkFirst));
  DrawText(screen, colours, 3, 10, 20, 21, "Log File:  ");
  DrawText(screen, colours, 14, 10, 22, 23, logPath.empty() ? "None" : ShortenLogPath(logPath));
}

}  // namespace

void DrawMainScreenFrame(ScreenBuffer& screen, const ColourTable& colours, const BaseSelection& selection,
                         bool truncateOnError, bool repairOnError, bool checkFirst, const std::string& logPath) {
  screen.SetCursorShape(2);
  screen.SetColours(colours[3], colours[4]);
  screen.ClearScreen();
  DrawText(screen, colours, 1, 1, 3, 4, TitleRow());
  DrawAbortHint(screen, colours);
  // The background must precede the box, and the box, which clears its interior, must precede the
  // settings.
  DrawShadedBackground(screen, colours);
  DrawBox(screen, colours, 1, 2, 78, 11, "Program Configuration");
  DrawConfiguration(screen, colours, selection, truncateOnError, repairOnError, checkFirst, logPath);
}

}  // namespace vendol
