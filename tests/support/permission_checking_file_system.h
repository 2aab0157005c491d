#pragma once
// A file system that checks write permission as the system does for an ordinary user.
#include <cerrno>
#include <string>

#include "platform/files/forwarding_file_system.h"

namespace vendol::testing_support {

using vendol::ForwardingFileSystem;

// Refuses to open a file for writing when none of its write permission bits is set,
// as the system does for an ordinary user, also when the tests run as root.
class PermissionCheckingFileSystem final : public ForwardingFileSystem {
 public:
  IoResult Open(const std::string& path, OpenKind kind, int* fd) override {
    FileInfo info;
    if (kind == OpenKind::ReadWrite && inner().Stat(path, &info) && info.exists && (info.mode & 0222) == 0) {
      *fd = -1;
      return IoResult::System("open", path, EACCES);
    }
    return inner().Open(path, kind, fd);
  }
};

}  // namespace vendol::testing_support
