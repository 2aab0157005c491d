/*
 * Translates a row of the fixed-size screen into a row of the actual terminal, with 0 for one it
 * does not show.
 */
#include "platform/terminal/terminal_rows.h"

#include "platform/terminal/screen_buffer.h"

namespace vendol {

int TerminalRowOf(int screenRow, int terminalRows) {
  constexpr int kBottom = ScreenBuffer::kRows;
  if (screenRow < 1 || screenRow > kBottom || terminalRows < 1) return 0;
  if (terminalRows >= kBottom) return screenRow;
  if (terminalRows == kBottom - 1) {
    if (screenRow == kRowLeftOutOn24) return 0;
    return screenRow < kRowLeftOutOn24 ? screenRow : screenRow - 1;
  }
  if (screenRow == kBottom) return terminalRows;
  // On 20 rows, 1 to 19 stay and 20 to 24 give 0.
  return screenRow < terminalRows ? screenRow : 0;
}

}  // namespace vendol
