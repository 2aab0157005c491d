#include "engine/free_space.h"

#include "platform/dos_path.h"
#include "support/file_size_lookup.h"

namespace vendol {
namespace {

// The host directory of a DOS or host path's last component, without a trailing
// separator ("." for none).
std::string HostDirectory(FileSystem& fs, const std::string& path) {
  const size_t cut = path.find_last_of("/\\:");
  if (cut == std::string::npos) return ".";
  const bool keepSeparator = cut == 0 || path[cut] == ':';  // the root, or a drive
  std::string host = HostPath(fs, path.substr(0, keepSeparator ? cut + 1 : cut));
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host.empty() ? "." : host;
}

}  // namespace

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
  // The directory exists (or the check fails anyway), so mapping it needs no listing,
  // unlike the base name without extension, which names no file.
  if (!fs.FreeBytes(HostDirectory(fs, basePath), &free)) free = -1;
  return free > need;
}

}  // namespace vendol
