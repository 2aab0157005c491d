/*
 * DrawText sets position and colours before it writes, so no call relies on the state an earlier
 * one left.
 */
#include "screen/draw_text.h"

namespace vendol {

void DrawText(ScreenBuffer& screen, const ColourTable& colours, int column, int row, int fgSlot,
              int bgSlot, std::string_view text) {
  screen.GotoXY(column, row);
  screen.SetColours(colours[fgSlot], colours[bgSlot]);
  screen.Write(text);
}

void DrawAbortHint(ScreenBuffer& screen, const ColourTable& colours) {
  // The columns follow the text lengths: "Press " fills 1 to 6 and "ESC" 7 to 9.
  DrawText(screen, colours, 1, 25, 3, 4, "Press ");
  DrawText(screen, colours, 7, 25, 5, 6, "ESC");
  DrawText(screen, colours, 10, 25, 3, 4, " to abort program. . .");
}

}  // namespace vendol
