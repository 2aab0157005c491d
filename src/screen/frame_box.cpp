/*
 * Draws a titled box in overlapping passes: frame, title over the top edge, shadow, then the
 * cleared interior. Because the interior is wiped last, a panel's contents must be written after
 * DrawBox returns.
 */
#include "screen/frame_box.h"

#include <string>

#include "screen/text_fill.h"

namespace vendol {
namespace {

constexpr int kShadowWidth = 2;

}  // namespace

void DrawBox(ScreenBuffer& screen, const ColourTable& colours, int left, int top, int right,
             int bottom, std::string_view title) {
  // Five slots in a row serve one box: s and s+1 the frame, s+2 and s+3 the shadow, s+4 the
  // interior.
  const int s = title == "Program Configuration" ? 7 : 24;
  const int inner = right - left - 1;
  screen.SetColours(colours[s], colours[s + 1]);
  screen.GotoXY(left, top);
  screen.Write(kFrameTopLeft + Replicate(inner, kFrameHorizontal) + kFrameTopRight);
  const int titleLength = static_cast<int>(title.size());
  // The 4 counts the brackets and their spaces: columns 1 to 78 with a 14-character title give 1 +
  // (78 - 18) / 2 = 31.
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
  // Starting two columns in, this row ends at right + 2, level with the side shadow.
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
