#pragma once
// Directory search by a wildcard pattern in the last component ("*" and "?",
// matched without regard to ASCII case). Regular files only, in name order.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/file_system.h"

namespace vendol {

struct FoundEntry {
  std::string name;
  int64_t size = 0;
};

// False when the directory cannot be searched; an empty result is not a failure.
bool SearchFiles(FileSystem& fs, const std::string& pattern, std::vector<FoundEntry>* found);
bool WildcardMatch(const std::string& pattern, const std::string& name);

}  // namespace vendol
