#include "platform/file_kind.h"

#include "platform/dos_path.h"

namespace vendol {

bool IsRegularFile(FileSystem& fs, const std::string& path) {
  FileInfo info;
  return fs.Stat(HostPath(fs, path), &info) && info.exists && info.isRegular;
}

}  // namespace vendol
