#pragma once
#include <string>

#include "platform/file_system.h"

namespace vendol {

// What a DOS or host path leads to, links followed.
enum class FileKind { Missing, Regular, Other };  // Other: a directory, a FIFO, a device...

FileKind KindOf(FileSystem& fs, const std::string& path);
// True when a regular file (not a directory) exists at the DOS or host path.
inline bool IsRegularFile(FileSystem& fs, const std::string& path) { return KindOf(fs, path) == FileKind::Regular; }

}  // namespace vendol
