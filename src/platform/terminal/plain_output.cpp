/*
 * Turns text into console bytes while tracking the current column, then hands them to the sink.
 * Write and NewLine both go through Emit, which appends to the held bytes or calls the sink, so a
 * hold keeps everything in order. A sink that returns false ends the program.
 */
#include "platform/terminal/plain_output.h"

#include <utility>

#include "platform/process/fault_trap.h"
#include "platform/process/standard_streams.h"
#include "platform/terminal/cp437.h"

namespace vendol {

// A console that cannot be written leaves the operator blind: the run ends as an
// unexpected fault.
void ReportConsoleFailure() { ReportFault(kFaultConsole, "console output failed"); }

PlainOutput::Sink FdSink(int fd) {
  return [fd](std::string_view bytes) { return WriteAll(fd, bytes); };
}

PlainOutput::PlainOutput(Sink sink, bool unicode) : sink_(std::move(sink)), unicode_(unicode) {}

void PlainOutput::Write(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + 2);
  for (char c : text) {
    const auto ch = static_cast<uint8_t>(c);
    if (unicode_ && ch >= 128) {
      AppendUtf8(Cp437ToUnicode(ch), &bytes);
    } else {
      bytes.push_back(c);
    }
    // Columns count input characters, not the bytes sent: a glyph of three UTF-8 bytes still takes
    // one column.
    if (c == '\n' || c == '\r') {
      column_ = 0;
    } else if (++column_ == kRowWidth) {
      bytes.push_back('\n');
      column_ = 0;
    }
  }
  Emit(bytes);
}

void PlainOutput::NewLine() {
  column_ = 0;
  Emit("\n");
}

void PlainOutput::StartRow() {
  if (column_ != 0) NewLine();
}

void PlainOutput::Hold(bool held) {
  held_ = held;
  if (!held_ && !heldBytes_.empty()) {
    std::string bytes;
    // Emptied before Emit so that the released bytes are not kept for a second release.
    bytes.swap(heldBytes_);
    Emit(bytes);
  }
}

void PlainOutput::Emit(const std::string& bytes) {
  if (bytes.empty()) return;
  if (held_) {
    heldBytes_ += bytes;
    return;
  }
  if (!sink_(bytes)) ReportConsoleFailure();
}

}  // namespace vendol
