#pragma once
// The colour file VENDOL.CLR: one value per meaningful line for slots 1..92.
#include <string>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/text_file.h"
#include "screen/colour_table.h"

namespace vendol {

inline constexpr char kColourFileName[] = "VENDOL.CLR";
// LoadColours' result when the file exists but cannot be opened, read or closed:
// an unexpected fault, not a colour error.
inline constexpr int kColourFileFault = -1;

// Reads VENDOL.CLR from the current directory into `table`; without the file the
// table keeps its defaults. Returns 0, or 14 after writing the error line of the
// first bad value (slots before it keep their new values), or kColourFileFault.
int LoadColours(FileSystem& fs, Console& console, ColourTable& table);

// The next line that is not a comment line, cut at its first ";" and trimmed of
// spaces; empty when it holds nothing else or the file ended on comments.
std::string ReadConfigLine(TextReader& file);

}  // namespace vendol
