#pragma once
// The text console. Before and after the full-screen display the program writes
// plain lines (start-up messages, the help text, the exit line); while the display
// is up it draws into the ScreenBuffer, which the backend shows.
//
// Plain lines keep the PC console's geometry: a row of exactly 80 characters ends
// its row, so a line break after it leaves an empty row.
//
// Here: the console itself, the plain lines every kind writes, and the headless
// kind. The terminal kind and the choice between the two are in terminal.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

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
  // A line of a report meant for pipes as much as for eyes (a dry run's line a
  // base): written whole, however long, and ended, from the start of a row. Where
  // the console keeps the PC's rows it does not break the line into them.
  virtual void WriteWholeLine(std::string_view line) { WriteLine(line); }
};

// The text with control bytes (0x00..0x1F, 0x7F, and C1 controls encoded in UTF-8)
// written as \xHH; all other bytes, UTF-8 and code page 437 alike, unchanged.
std::string EscapeControlBytes(std::string_view text);

// Plain console lines with the PC console's geometry: the row is tracked, and a row
// that reaches 80 characters ends there, so a line break after it leaves an empty
// row on a terminal of any width and in a pipe alike.
class PlainOutput final {
 public:
  static constexpr int kRowWidth = 80;
  // Receives the finished bytes; returns false when they could not be written.
  using Sink = std::function<bool(std::string_view)>;

  // `unicode`: bytes of 128 and above go out as their code page 437 characters in
  // UTF-8 (for terminals); otherwise bytes go out unchanged.
  PlainOutput(Sink sink, bool unicode);

  void Write(std::string_view text);
  void NewLine();
  // The text and a line break, from the start of a row, not broken at 80.
  void WriteWholeLine(std::string_view text);
  // Characters already on the current row (0..79).
  int Column() const { return column_; }
  // Ends a started row, so that what follows begins at the left edge.
  void StartRow();
  // While held, output is kept back and goes out, in order, when released.
  void Hold(bool held);

 private:
  // One byte of text as the output carries it.
  void Append(char c, std::string& bytes) const;
  void Emit(const std::string& bytes);

  Sink sink_;
  bool unicode_;
  bool held_ = false;
  bool lost_ = false;  // the output failed after the run was asked to end
  int column_ = 0;
  std::string heldBytes_;
};

// A sink that writes to a file descriptor, whole, retrying interrupted writes.
PlainOutput::Sink FdSink(int fd);

// Ends the program through the fault report (console output failed).
[[noreturn]] void ReportConsoleFailure();

// The console without a terminal: plain lines only, the screen drawn in memory.
// Nothing is drawn: the full screen lives only in the buffer, and there is nobody
// to wait for, so pauses are skipped.
class HeadlessConsole : public Console {
 public:
  explicit HeadlessConsole(PlainOutput::Sink sink) : plain_(std::move(sink), false) {}

  void Write(std::string_view text) override { plain_.Write(text); }
  void NewLine() override { plain_.NewLine(); }
  void WriteWholeLine(std::string_view line) override { plain_.WriteWholeLine(line); }
  ScreenBuffer& Screen() override { return screen_; }
  void BeginFullScreen() override;
  // The buffer keeps the last picture; plain lines go on from the left edge.
  void EndFullScreen() override;
  void Refresh(bool) override {}
  void SleepMilliseconds(int) override {}
  bool IsTerminal() const override { return false; }

 private:
  PlainOutput plain_;

  ScreenBuffer screen_;
  bool fullScreen_ = false;
  uint8_t startShape_ = 1;
};

// Plain lines to `outputFd`; the full screen is kept in memory only.
std::unique_ptr<Console> MakeHeadlessConsole(int outputFd);

}  // namespace vendol
