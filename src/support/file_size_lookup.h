#pragma once
// Sizes of the files that match a wildcard pattern, for the free-space check and the
// log size reduction. The caller owns its FoundFiles and reads the entries it needs
// right after its own lookup.
#include <array>
#include <cstdint>
#include <string>

#include "platform/files/file_system.h"

namespace vendol {

struct FoundFiles {
  static constexpr uint8_t kMaxFiles = 80;
  uint8_t count = 0;  // files found by the last lookup
  // Entries 1..count, in search order; entry 0 is unused. Entries above count keep
  // what earlier lookups stored there.
  std::array<int32_t, kMaxFiles + 1> sizes{};
};

// Searches for regular files matching pattern (a DOS or host path whose last
// component may hold "*" and "?") and records up to 80 sizes. True when at least one
// file was found. A size beyond 2^31-1 bytes is recorded as 2^31-1.
bool FileSizeLookup(FileSystem& fs, const std::string& pattern, FoundFiles& found);

}  // namespace vendol
