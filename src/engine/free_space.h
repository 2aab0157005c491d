#pragma once
// Whether the file system of the message directory has room to pack a base.
#include <string>

#include "platform/file_system.h"

namespace vendol {

// basePath is the message directory followed by the base's file name, without an
// extension. The pack needs twice the combined size of the first two files that
// match basePath + ".*"; true when strictly more bytes than that are free. Free
// space that cannot be read counts as -1 bytes. Records nothing.
bool CheckFreeSpace(FileSystem& fs, const std::string& basePath);

}  // namespace vendol
