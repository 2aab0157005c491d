#pragma once
// The colour file VENDOL.CLR: one value per meaningful line for slots 1..92.
#include <cstdint>
#include <string>

#include "platform/files/file_system.h"
#include "platform/files/text_file.h"
#include "platform/terminal/console.h"
#include "screen/colour_table.h"

namespace vendol {

inline constexpr char kColourFileName[] = "VENDOL.CLR";
enum class ColourLoad : uint8_t {
  Loaded,      // the file's values, or the defaults when there is no file
  BadValue,    // the error line of the first bad value is written; slots before it
               // keep their new values
  Unreadable,  // the file exists but cannot be opened, read or closed: an unexpected
               // fault, not a colour error
};

// Reads VENDOL.CLR from the current directory into `table`; without the file the
// table keeps its defaults.
ColourLoad LoadColours(FileSystem& fs, Console& console, ColourTable& table);

// The next line that is not a comment line, cut at its first ";" and trimmed of
// spaces; empty when it holds nothing else or the file ended on comments.
std::string ReadConfigLine(TextReader& file);

}  // namespace vendol
