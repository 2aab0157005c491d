/*
 * Turns a wildcard search's entries into a count and a table of sizes clamped to 32 bits.
 */
#include "support/file_size_lookup.h"

#include <limits>
#include <vector>

#include "platform/files/file_search.h"

namespace vendol {
namespace {

int32_t ClampedSize(int64_t size) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  if (size > kMax) return static_cast<int32_t>(kMax);
  if (size < 0) return 0;
  return static_cast<int32_t>(size);
}

}  // namespace

bool FileSizeLookup(FileSystem& fs, const std::string& pattern, FoundFiles& found) {
  // Reset before the search, so that a failed one leaves no files counted.
  found.count = 0;
  std::vector<FoundEntry> entries;
  if (!SearchFiles(fs, pattern, &entries)) return false;
  for (const FoundEntry& entry : entries) {
    // Tested before the increment, so the last index written is 80, the end of the 81-entry array.
    if (found.count == FoundFiles::kMaxFiles) break;
    ++found.count;
    found.sizes[found.count] = ClampedSize(entry.size);
  }
  return found.count > 0;
}

}  // namespace vendol
