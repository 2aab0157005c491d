#include "screen/main_screen.h"

#include <string>

#include "screen/draw_text.h"
#include "screen/status_screen.h"
#include "screen/text_fill.h"
#include "screen/title_row.h"

namespace vendol {
namespace {

constexpr int kListColumn = 19;
constexpr int kShadowWidth = 2;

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

void DrawStatusLabels(ScreenBuffer& screen, const ColourTable& colours, bool repairing) {
  DrawText(screen, colours, 3, 15, 29, 30, "Working:");
  DrawText(screen, colours, 45, 15, 35, 36, "Base");
  DrawText(screen, colours, 3, 16, 39, 40, "Message Base Name:");
  DrawText(screen, colours, 3, 17, 43, 44, "Currently:");
  // Without a repair mode the "Fixing:" row is greyed out.
  if (repairing) {
    DrawText(screen, colours, 3, 18, 47, 48, "Fixing:");
  } else {
    DrawText(screen, colours, 3, 18, 49, 50, "Fixing:");
  }
  DrawText(screen, colours, 45, 18, 55, 56, "Message");
  DrawText(screen, colours, 3, 19, 59, 60, "Reading:");
  DrawText(screen, colours, 45, 19, 65, 66, "Message");
  DrawText(screen, colours, 3, 20, 69, 70, "Packing:");
  DrawText(screen, colours, 45, 20, 75, 76, "Message");
  DrawText(screen, colours, 3, 21, 79, 80, "Writing:");
  DrawText(screen, colours, 45, 21, 85, 86, "Message");
  DrawText(screen, colours, 3, 22, 89, 90, "Last Error:");
}

ProgressBar MakeBar(uint8_t row, uint8_t colourBase, int32_t total) {
  ProgressBar bar;
  bar.filledCells = 0;
  bar.column = 13;
  bar.row = row;
  bar.counterColumn = 53;
  bar.colourBase = colourBase;
  bar.total = total;
  return bar;
}

}  // namespace

void DrawBox(ScreenBuffer& screen, const ColourTable& colours, int left, int top, int right,
             int bottom, std::string_view title) {
  const int s = title == "Program Configuration" ? 7 : 24;
  const int inner = right - left - 1;
  screen.SetColours(colours[s], colours[s + 1]);
  screen.GotoXY(left, top);
  screen.Write(kFrameTopLeft + Replicate(inner, kFrameHorizontal) + kFrameTopRight);
  const int titleLength = static_cast<int>(title.size());
  screen.GotoXY(left + ((right - left + 1) - (titleLength + 4)) / 2, top);
  screen.Write("[ " + std::string(title) + " ]");
  for (int row = top + 1; row <= bottom - 1; ++row) {
    screen.GotoXY(left, row);
    screen.Write(std::string(1, kFrameVertical));
    screen.GotoXY(right, row);
    screen.Write(std::string(1, kFrameVertical));
  }
  screen.GotoXY(left, bottom);
  screen.Write(kFrameBottomLeft + Replicate(inner, kFrameHorizontal) + kFrameBottomRight);

  screen.SetColours(colours[s + 2], colours[s + 3]);
  screen.GotoXY(left + 2, bottom + 1);
  screen.Write(Replicate(right - left + 1, kLightShade));
  for (int row = top + 1; row <= bottom; ++row) {
    screen.GotoXY(right + 1, row);
    screen.Write(Replicate(kShadowWidth, kLightShade));
  }

  screen.SetBackground(colours[s + 4]);
  screen.ClearRect(left + 1, top + 1, right - 1, bottom - 1);
}

void StatusScreen::DrawMainScreen(const BaseSelection& selection, bool truncateOnError,
                                  bool repairOnError, bool checkFirst, const std::string& logPath) {
  console_.BeginFullScreen();
  shownActivity_.reset();
  ScreenBuffer& s = screen();
  s.SetCursorShape(2);
  s.SetColours(colours_[3], colours_[4]);
  s.ClearScreen();
  DrawText(s, colours_, 1, 1, 3, 4, TitleRow());
  DrawAbortHint(s, colours_);
  DrawShadedBackground(s, colours_);
  DrawBox(s, colours_, 1, 2, 78, 11, "Program Configuration");
  DrawConfiguration(s, colours_, selection, truncateOnError, repairOnError, checkFirst, logPath);
  const auto selected = static_cast<int32_t>(selection.count());
  DrawBox(s, colours_, 1, 14, 78, 23, "Program Status");
  DrawStatusLabels(s, colours_, checkFirst || repairOnError);
  workingBar = MakeBar(15, 29, selected);
  fixingBar = MakeBar(18, 49, 0);
  readingBar = MakeBar(19, 59, 0);
  packingBar = MakeBar(20, 69, 0);
  writingBar = MakeBar(21, 79, 0);
  console_.Refresh(true);
}

}  // namespace vendol
