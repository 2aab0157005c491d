/*
 * Builds the name by upper-casing the drive letter: c gives VENDOL_DRIVE_C.
 */
#include "platform/drive_variable.h"

#include <cctype>

namespace vendol {

std::string DriveVariable(char drive) {
  return std::string("VENDOL_DRIVE_") + static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
}

}  // namespace vendol
