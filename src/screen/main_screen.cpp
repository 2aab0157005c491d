#include "screen/main_screen.h"

#include <string>
#include <vector>

#include "screen/base_list.h"
#include "screen/drawing.h"
#include "screen/first_and_last_lines.h"

namespace vendol {
namespace {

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
  DrawShadedBackground(screen, colours);
  DrawBox(screen, colours, 1, 2, 78, 11, "Program Configuration");
  DrawConfiguration(screen, colours, selection, truncateOnError, repairOnError, checkFirst, logPath);
}

}  // namespace vendol
