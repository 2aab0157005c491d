/*
 * Sorts a path into missing, regular or other; a failed query counts as missing too.
 */
#include "platform/file_kind.h"

#include "platform/dos_path.h"

namespace vendol {

FileKind KindOf(FileSystem& fs, const std::string& path) {
  FileInfo info;
  if (!fs.Stat(HostPath(fs, path), &info) || !info.exists) return FileKind::Missing;
  return info.isRegular ? FileKind::Regular : FileKind::Other;
}

}  // namespace vendol
