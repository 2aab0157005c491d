#pragma once
// Where the rows of the 80x25 screen go on a terminal of another height. The most
// common terminal has 24 rows, one short of the PC screen; it must still show every
// text of the display, and a smaller one must still show the bottom row, which
// carries the abort hint and how the run ended.
namespace vendol {

// The row of the shaded background between the two boxes: it holds no text, so it
// is the one a 24-row terminal leaves out.
inline constexpr int kRowLeftOutOn24 = 13;

// The terminal row (from 1) that shows screen row `screenRow` (1..25) on a terminal
// of `terminalRows` rows, or 0 when that row is not shown there.
//   25 or more rows: every row where it is.
//   24 rows: row 13 left out, rows 14-25 one up.
//   fewer: the top part, with row 25 on the terminal's last row.
int TerminalRowOf(int screenRow, int terminalRows);

}  // namespace vendol
