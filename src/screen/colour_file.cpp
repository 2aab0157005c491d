#include "screen/colour_file.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/run_results.h"
#include "platform/files/dos_path.h"
#include "platform/files/io_status.h"
#include "support/text_helpers.h"

namespace vendol {
namespace {

constexpr int32_t kKeepDefault = 99;
constexpr int32_t kMaxColour = 31;
constexpr int32_t kMaxBackground = 7;

// Slots used as backgrounds whose values are range-checked. Slots 40 and 46 colour
// backgrounds too but take any colour, which the console reduces modulo 8.
constexpr std::array<int, 40> kBackgroundSlots = {2,  4,  6,  8,  10, 11, 13, 15, 17, 19, 21, 23, 25, 27,
                                                  28, 30, 34, 36, 38, 42, 44, 48, 50, 54, 56, 58, 60, 64,
                                                  66, 68, 70, 74, 76, 78, 80, 84, 86, 88, 90, 92};

bool IsBackgroundSlot(int slot) {
  return std::find(kBackgroundSlots.begin(), kBackgroundSlots.end(), slot) != kBackgroundSlots.end();
}

bool IsCommentLine(const std::string& line) { return !line.empty() && line.front() == ';'; }

std::string SlotText(int slot) {
  std::string number = std::to_string(slot);
  if (number.size() < 3) number.insert(0, 3 - number.size(), ' ');
  return "Color #" + number;
}

ColourLoad ColourError(Console& console, int slot, const char* what) {
  console.WriteLine(SlotText(slot) + " Error:  " + what);
  console.Note(std::string(kColourFileName) + ": colour " + std::to_string(slot) + ": " + what +
               " Mend the value or remove the file; nothing was packed");
  return ColourLoad::BadValue;
}

// Applies one meaningful line to `slot`.
ColourLoad ApplyValue(const std::string& line, int slot, Console& console, ColourTable& table) {
  int32_t value = 0;
  if (!ParseWholeNumber(line, value) || value < 0 || (value > kMaxColour && value != kKeepDefault)) {
    return ColourError(console, slot, "invalid value!");
  }
  if (value == kKeepDefault) return ColourLoad::Loaded;
  if (IsBackgroundSlot(slot) && value > kMaxBackground) {
    return ColourError(console, slot, "value out of range for a background color!");
  }
  table.Set(slot, static_cast<uint8_t>(value));
  return ColourLoad::Loaded;
}

// Reads meaningful lines into slots 1..92; a 93rd is not looked at.
ColourLoad ReadValues(TextReader& file, Console& console, ColourTable& table) {
  int slot = 0;
  while (!file.AtEnd()) {
    const std::string line = ReadConfigLine(file);
    if (file.ReadFailed()) return ColourLoad::Unreadable;
    if (line.empty()) continue;
    if (++slot > ColourTable::kSlots) break;
    const ColourLoad result = ApplyValue(line, slot, console, table);
    if (result != ColourLoad::Loaded) return result;
  }
  return file.ReadFailed() ? ColourLoad::Unreadable : ColourLoad::Loaded;
}

}  // namespace

std::string ReadConfigLine(TextReader& file) {
  std::string line;
  do {
    if (!file.ReadLine(&line)) return "";
  } while (IsCommentLine(line) && !file.AtEnd());
  return TrimSpaces(line.substr(0, line.find(';')));
}

ColourLoad LoadColours(FileSystem& fs, Console& console, ColourTable& table) {
  const std::string path = HostPath(fs, kColourFileName);
  FileInfo info;
  if (!fs.Stat(path, &info)) return ColourLoad::Unreadable;
  if (!info.exists || info.isDirectory) return ColourLoad::Loaded;  // a directory search would not list it
  if (!info.isRegular) return ColourLoad::Unreadable;     // e.g. a link to nothing

  // Every step is judged by its own result; an unreadable file ends the program
  // with its own fault, and no cause is shown.
  IoStatus io;
  TextReader file(fs, io);
  if (!file.Open(path)) return ColourLoad::Unreadable;
  const ColourLoad result = ReadValues(file, console, table);
  const bool closed = file.Close().ok();
  if (result != ColourLoad::Loaded) return result;
  return closed ? ColourLoad::Loaded : ColourLoad::Unreadable;
}

}  // namespace vendol
