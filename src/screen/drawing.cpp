/*
 * Draws by moving the cursor, setting colours and writing into the screen buffer. Cursor and
 * colours stay set between calls, so each piece sets its own before it writes. Colours are always
 * given as slot numbers and looked up in the table.
 */
#include "screen/drawing.h"

#include <algorithm>
#include <string>

namespace vendol {
namespace {

constexpr int kShadowWidth = 2;

}  // namespace

// The clamp also keeps a negative count from turning into a huge size_t; it gives an empty string.
std::string Replicate(int count, char ch) {
  return std::string(static_cast<size_t>(std::clamp(count, 0, 255)), ch);
}

std::string FitField(std::string_view text, size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

void DrawText(ScreenBuffer& screen, const ColourTable& colours, int column, int row, int fgSlot,
              int bgSlot, std::string_view text) {
  screen.GotoXY(column, row);
  screen.SetColours(colours[fgSlot], colours[bgSlot]);
  screen.Write(text);
}

// The pieces must abut: columns 1-6, 7-9 and 10-31.
void DrawAbortHint(ScreenBuffer& screen, const ColourTable& colours) {
  DrawText(screen, colours, 1, 25, 3, 4, "Press ");
  DrawText(screen, colours, 7, 25, 5, 6, "ESC");
  DrawText(screen, colours, 10, 25, 3, 4, " to abort program. . .");
}

void DrawBox(ScreenBuffer& screen, const ColourTable& colours, int left, int top, int right,
             int bottom, std::string_view title) {
  // First of five slots in a row: s and s+1 frame, s+2 and s+3 shadow, s+4 interior.
  const int s = title == "Program Configuration" ? 7 : 24;
  const int inner = right - left - 1;
  screen.SetColours(colours[s], colours[s + 1]);
  screen.GotoXY(left, top);
  screen.Write(kFrameTopLeft + Replicate(inner, kFrameHorizontal) + kFrameTopRight);
  const int titleLength = static_cast<int>(title.size());
  // The 4 is for the brackets and their spaces. An odd space left over falls to the right.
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
  // Ends at right + 2, level with the side strip, so a box needs two free columns and one free row
  // beyond it.
  screen.GotoXY(left + 2, bottom + 1);
  screen.Write(Replicate(right - left + 1, kLightShade));
  for (int row = top + 1; row <= bottom; ++row) {
    screen.GotoXY(right + 1, row);
    screen.Write(Replicate(kShadowWidth, kLightShade));
  }

  screen.SetBackground(colours[s + 4]);
  screen.ClearRect(left + 1, top + 1, right - 1, bottom - 1);
}

}  // namespace vendol
