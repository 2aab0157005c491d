// The colour file VENDOL.CLR with arbitrary bytes. The input is written as the file
// in the scratch directory, loaded with LoadColours and read once more line by line
// with ReadConfigLine; both are held against the file read the plain way: split at
// CR LF, CR or LF up to a byte 26, lines kept to 255 characters, cut at ";" and
// trimmed, empty ones skipped.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/run_results.h"
#include "fixture/bbs_fixture.h"
#include "fixture/capturing_console.h"
#include "platform/files/file_system.h"
#include "platform/files/io_status.h"
#include "platform/files/posix_file_system.h"
#include "platform/files/text_file.h"
#include "platform/terminal/console.h"
#include "scratch_dir.h"
#include "screen/colour_file.h"
#include "screen/colour_table.h"
#include "support/text_helpers.h"

namespace vendol::fuzz {
namespace {

// The same bytes are read by a plain model and by the program, and the two must agree.
// MeaningfulLines makes one list of lines for both checks: CheckLoad turns it through LoadTheModel
// into the expected result, error line and colours, and CheckConfigLines compares it with what
// repeated ReadConfigLine calls return. The file has to be in the scratch directory before either
// check opens it.
constexpr size_t kMaxLine = 255;
constexpr char kEndOfFile = 26;
// A line with this value is accepted although it lies above kMaxColour; it uses up its slot and
// leaves the colour there unchanged.
constexpr int32_t kKeepDefault = 99;
constexpr int32_t kMaxColour = 31;
constexpr int32_t kMaxBackground = 7;

bool BackgroundChecked(int slot) {
  static constexpr int kSlots[] = {2,  4,  6,  8,  10, 11, 13, 15, 17, 19, 21, 23, 25, 27,
                                   28, 30, 34, 36, 38, 42, 44, 48, 50, 54, 56, 58, 60, 64,
                                   66, 68, 70, 74, 76, 78, 80, 84, 86, 88, 90, 92};
  for (int s : kSlots) {
    if (s == slot) return true;
  }
  return false;
}

// The meaningful lines of the file, in order.
std::vector<std::string> MeaningfulLines(const std::string& file) {
  const std::string content = file.substr(0, file.find(kEndOfFile));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find_first_of("\r\n", start);
    if (end == std::string::npos) end = content.size();
    // The cut to 255 comes before the search for ";", so a later ";" has no effect, and the
    // characters cut off are dropped rather than starting another line.
    std::string line = content.substr(start, end - start).substr(0, kMaxLine);
    line = TrimSpaces(line.substr(0, line.find(';')));
    if (!line.empty()) lines.push_back(line);
    // CR LF counts as one break: in "7\r\n15" end is 1 and start becomes 3. After a last line
    // without a break, start goes one past the size, which ends the loop.
    start = end + (content.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

struct ModelLoad {
  ColourLoad result = ColourLoad::Loaded;
  std::string message;  // the error line, without its line break
  ColourTable table;
};

std::string SlotText(int slot) {
  std::string number = std::to_string(slot);
  // Slot 7 gives "Color #  7". The subtraction is unsigned, so the slot may have at most three
  // digits.
  return "Color #" + std::string(3 - number.size(), ' ') + number;
}

ModelLoad LoadTheModel(const std::vector<std::string>& lines) {
  ModelLoad model;
  for (size_t i = 0; i < lines.size() && i < ColourTable::kSlots; ++i) {
    const int slot = static_cast<int>(i) + 1;
    int32_t value = 0;
    if (!ParseWholeNumber(lines[i], value) || value < 0 || (value > kMaxColour && value != kKeepDefault)) {
      model.result = ColourLoad::BadValue;
      model.message = SlotText(slot) + " Error:  invalid value!";
      return model;
    }
    if (value == kKeepDefault) continue;
    // For slot 2 a value of 20 ends here and 40 already ended above as an invalid value, so the
    // order of the two tests decides the message. Slot 1 accepts 20.
    if (BackgroundChecked(slot) && value > kMaxBackground) {
      model.result = ColourLoad::BadValue;
      model.message = SlotText(slot) + " Error:  value out of range for a background color!";
      return model;
    }
    model.table.Set(slot, static_cast<uint8_t>(value));
  }
  return model;
}

[[noreturn]] void Fail(const char* what, size_t size) {
  std::fprintf(stderr, "colour file: %s (file of %zu bytes)\n", what, size);
  std::abort();
}

void CheckLoad(const std::string& file, const std::vector<std::string>& lines) {
  std::string sink;
  std::unique_ptr<Console> console = MakeCapturingConsole(&sink);
  ColourTable table;
  const ColourLoad result = LoadColours(DefaultFileSystem(), *console, table);
  const ModelLoad model = LoadTheModel(lines);
  if (result != model.result) Fail("LoadColours result differs", file.size());
  // The message must stand at the very start of the output; what follows it, such as the line
  // break, is not compared.
  if (model.result != ColourLoad::Loaded && sink.find(model.message) != 0) Fail("wrong error line", file.size());
  if (model.result == ColourLoad::Loaded && !sink.empty()) Fail("output without an error", file.size());
  // Slots are compared after a bad value too: the colours from lines before it must be set, and
  // the later slots untouched.
  for (int slot = 1; slot <= ColourTable::kSlots; ++slot) {
    if (table[slot] != model.table[slot]) Fail("a slot differs", file.size());
  }
}

void CheckConfigLines(const std::string& file, const std::vector<std::string>& lines) {
  IoStatus io;
  TextReader reader(DefaultFileSystem(), io);
  if (!reader.Open(kColourFileName)) Fail("cannot open the file", file.size());
  std::vector<std::string> read;
  // Each call consumes at least one line, so the file's size bounds the calls.
  for (size_t calls = 0; !reader.AtEnd(); ++calls) {
    if (calls > file.size()) Fail("ReadConfigLine does not reach the end", file.size());
    const std::string line = ReadConfigLine(reader);
    if (!line.empty()) read.push_back(line);
  }
  // Close runs on its own line so that a failed read, which would cut the condition below short,
  // cannot skip it.
  const bool closed = reader.Close().ok();
  if (reader.ReadFailed() || !closed) Fail("reading failed", file.size());
  if (read != lines) Fail("ReadConfigLine lines differ", file.size());
}

}  // namespace
}  // namespace vendol::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vendol::fuzz;
  const InScratchDir scratch;
  const std::string file(reinterpret_cast<const char*>(data), size);
  vendol::fixture::WriteFile(vendol::kColourFileName, file);
  const std::vector<std::string> lines = MeaningfulLines(file);
  CheckLoad(file, lines);
  CheckConfigLines(file, lines);
  return 0;
}
