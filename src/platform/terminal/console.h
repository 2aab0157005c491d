#pragma once
// The text console. Before and after the full-screen display the program writes
// plain lines (start-up messages, the help text, the exit line); while the display
// is up it draws into the ScreenBuffer, which the backend shows.
//
// Plain lines keep the PC console's geometry: a row of exactly 80 characters ends
// its row, so a line break after it leaves an empty row.
#include <string>
#include <string_view>

#include "platform/terminal/screen_buffer.h"

namespace vendol {

class Console {
 public:
  virtual ~Console() = default;
  // Plain console output at the cursor.
  virtual void Write(std::string_view text) = 0;
  virtual void NewLine() = 0;
  void WriteLine(std::string_view text) {
    Write(text);
    NewLine();
  }
  // The full-screen display.
  virtual ScreenBuffer& Screen() = 0;
  virtual void BeginFullScreen() = 0;
  // Restores the start-up text mode: the display is gone, plain output follows.
  virtual void EndFullScreen() = 0;
  // Shows the screen buffer; throttled unless forced.
  virtual void Refresh(bool force) = 0;
  virtual void SleepMilliseconds(int ms) = 0;
  // True when output reaches a real terminal (false: headless, e.g. cron or tests).
  virtual bool IsTerminal() const = 0;
  // A line for the operator beside what the program shows: why something failed,
  // what to do. It goes to standard error as "vendol: <line>", apart from standard
  // output, so that cron mails it even when standard output is thrown away. Only
  // written while no full screen is up. A line that cannot be written is lost.
  // Control bytes in the line (a base name from BOARDS.DAT may hold ESC or BEL)
  // are written as \xHH, so a note never drives the terminal.
  virtual void Note(std::string_view line);
};

// The text with control bytes (0x00..0x1F, 0x7F, and C1 controls encoded in UTF-8)
// written as \xHH; all other bytes, UTF-8 and code page 437 alike, unchanged.
std::string EscapeControlBytes(std::string_view text);

}  // namespace vendol
