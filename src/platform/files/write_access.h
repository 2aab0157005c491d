#pragma once
// Whether this process, as the user it runs as, may change a file or a directory,
// asked of the system without opening anything for writing: permission bits, access
// lists, a file system mounted read-only and an immutable file all count.
#include <string>

#include "platform/files/io_result.h"

namespace vendol {

// Success when the file at path (a host path) may be written; for a directory, when
// files may be made, renamed and removed in it. The failure gives the system's
// reason (Permission denied, Read-only file system).
IoResult WriteAccess(const std::string& path, bool directory);

}  // namespace vendol
