#include "engine/free_space.h"

#include "platform/dos_path.h"
#include "support/file_size_lookup.h"

namespace vendol {

// The sizes and the free space are 64-bit, so a base of more than 1 GiB cannot make
// its estimate wrap around into a pass. The file system is asked about the message
// directory itself; the current directory is never changed. Entries beyond the
// lookup's count hold nothing of this base, so they count as empty.
bool CheckFreeSpace(FileSystem& fs, const std::string& basePath) {
  FoundFiles found;
  FileSizeLookup(fs, basePath + ".*", found);
  const int64_t first = found.count >= 1 ? found.sizes[1] : 0;
  const int64_t second = found.count >= 2 ? found.sizes[2] : 0;
  const int64_t need = 2 * (first + second);
  int64_t free = -1;
  if (!fs.FreeBytes(DirectoryOf(HostPath(fs, basePath)), &free)) free = -1;
  return free > need;
}

}  // namespace vendol
