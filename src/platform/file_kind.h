#pragma once
#include <string>

#include "platform/file_system.h"

namespace vendol {

// True when a regular file (not a directory) exists at the DOS or host path.
bool IsRegularFile(FileSystem& fs, const std::string& path);

}  // namespace vendol
