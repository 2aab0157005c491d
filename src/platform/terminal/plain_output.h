#pragma once
// Plain console lines with the PC console's geometry: the row is tracked, and a row
// that reaches 80 characters ends there, so a line break after it leaves an empty
// row on a terminal of any width and in a pipe alike.
#include <functional>
#include <string>
#include <string_view>

namespace vendol {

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
  // Characters already on the current row (0..79).
  int Column() const { return column_; }
  // Ends a started row, so that what follows begins at the left edge.
  void StartRow();
  // While held, output is kept back and goes out, in order, when released.
  void Hold(bool held);

 private:
  void Emit(const std::string& bytes);

  Sink sink_;
  bool unicode_;
  bool held_ = false;
  int column_ = 0;
  std::string heldBytes_;
};

// A sink that writes to a file descriptor, whole, retrying interrupted writes.
PlainOutput::Sink FdSink(int fd);

// Ends the program through the fault report (console output failed).
[[noreturn]] void ReportConsoleFailure();

}  // namespace vendol
