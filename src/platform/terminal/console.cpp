#include "platform/terminal/console.h"

#include <unistd.h>

#include <string>

#include "platform/process/standard_streams.h"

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

}  // namespace vendol
