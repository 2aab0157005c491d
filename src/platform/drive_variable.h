#pragma once
// The environment variable that names the host directory of a DOS drive. The
// operator sets it; the file system reads it and the start-up hints name it.
#include <string>

namespace vendol {

// "VENDOL_DRIVE_X" for drive letter x or X.
std::string DriveVariable(char drive);

}  // namespace vendol
