#include "platform/terminal/console.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/process/fault_trap.h"
#include "platform/process/run_signals.h"
#include "platform/process/standard_streams.h"
#include "platform/terminal/screen_buffer.h"

namespace vendol {

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0x0F]);
}

}  // namespace

std::string EscapeControlBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
    if (byte == 0xC2 && (next & 0xE0) == 0x80) {  // a C1 control in UTF-8, as good as ESC [ to a terminal
      AppendEscaped(out, byte);
      AppendEscaped(out, next);
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendEscaped(out, byte);
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

void Console::Note(std::string_view line) {
  const std::string text = "vendol: " + EscapeControlBytes(line) + "\n";
  WriteAll(STDERR_FILENO, text);  // nobody to tell when it fails: the line is lost, the run goes on
}

// A console that cannot be written leaves the operator blind: the run ends as an
// unexpected fault.
void ReportConsoleFailure() { ReportFault(kFaultConsole, "console output failed"); }

PlainOutput::Sink FdSink(int fd) {
  return [fd](std::string_view bytes) { return WriteAll(fd, bytes); };
}

PlainOutput::PlainOutput(Sink sink, bool unicode) : sink_(std::move(sink)), unicode_(unicode) {}

void PlainOutput::Append(char c, std::string& bytes) const {
  const auto ch = static_cast<uint8_t>(c);
  if (unicode_ && ch >= 128) {
    AppendUtf8(Cp437ToUnicode(ch), &bytes);
  } else {
    bytes.push_back(c);
  }
}

void PlainOutput::Write(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + 2);
  for (char c : text) {
    Append(c, bytes);
    if (c == '\n' || c == '\r') {
      column_ = 0;
    } else if (++column_ == kRowWidth) {
      bytes.push_back('\n');
      column_ = 0;
    }
  }
  Emit(bytes);
}

void PlainOutput::WriteWholeLine(std::string_view text) {
  StartRow();
  std::string bytes;
  bytes.reserve(text.size() + 1);
  for (char c : text) Append(c, bytes);
  bytes.push_back('\n');
  column_ = 0;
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
    bytes.swap(heldBytes_);
    Emit(bytes);
  }
}

// An output that fails after the run was asked to end (a terminal that closed sends
// SIGHUP first) is the end of the job, not a fault: the run ends as the abort it
// was asked for, its output lost.
void PlainOutput::Emit(const std::string& bytes) {
  if (bytes.empty() || lost_) return;
  if (held_) {
    heldBytes_ += bytes;
    return;
  }
  if (sink_(bytes)) return;
  if (!TerminationArrived()) ReportConsoleFailure();
  lost_ = true;
}

void HeadlessConsole::BeginFullScreen() {
  if (fullScreen_) return;
  fullScreen_ = true;
  startShape_ = screen_.CursorShape();
}

void HeadlessConsole::EndFullScreen() {
  if (!fullScreen_) return;
  fullScreen_ = false;
  screen_.SetCursorShape(startShape_);
  plain_.StartRow();
}

std::unique_ptr<Console> MakeHeadlessConsole(int outputFd) {
  return std::make_unique<HeadlessConsole>(FdSink(outputFd));
}

}  // namespace vendol
