#include "platform/files/write_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vendol {

IoResult WriteAccess(const std::string& path, bool directory) {
  // The effective identity decides, as it decides every open of the run.
  const int wanted = directory ? (W_OK | X_OK) : W_OK;
  if (::faccessat(AT_FDCWD, path.c_str(), wanted, AT_EACCESS) == 0) return {};
  return IoResult::System("write", path, errno);
}

}  // namespace vendol
