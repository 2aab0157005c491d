#include "pack/base_files.h"

#include "platform/files/dos_path.h"

namespace vendol {

BasePaths MapBasePaths(FileSystem& fs, const std::string& messagePath, const std::string& fileName) {
  BasePaths paths;
  paths.index = HostPath(fs, messagePath + fileName + ".MIX");
  paths.text = HostPath(fs, messagePath + fileName + ".BRD");
  // The temporary files lie in the message directory, wherever the base's name
  // (which may carry a directory of its own) leads.
  const std::string mapped = messagePath.empty() ? "." : HostPath(fs, messagePath);
  if (!fs.ResolvePath(mapped.empty() ? "." : mapped, &paths.directory)) paths.directory = mapped;
  paths.tempIndex = PathIn(paths.directory, kTempIndexName);
  paths.tempText = PathIn(paths.directory, kTempTextName);
  paths.record = PathIn(paths.directory, kReplaceRecordName);
  return paths;
}

}  // namespace vendol
