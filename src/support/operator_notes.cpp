#include "support/operator_notes.h"

#include "platform/dos_path.h"
#include "platform/io_status.h"

namespace vendol {

void NoteCause(FileSystem& fs, Console& console, const std::string& fallback) {
  IoCause cause = TakeIoCause();
  if (cause.empty()) {
    console.Note(fallback);
    return;
  }
  if (!cause.path.empty()) cause.path = FullPath(fs, cause.path);
  console.Note(cause.Text());
}

void NoteDriveHint(FileSystem& fs, Console& console, const std::string& what, const std::string& dosPath) {
  const std::string variable = UnsetDriveVariable(fs, dosPath);
  if (variable.empty()) return;
  console.Note("hint: " + what + " \"" + dosPath + "\" names drive " + dosPath.substr(0, 2) + ", but " + variable +
               " is not set, so it was taken from the root; set " + variable + " to the directory that stands for " +
               dosPath.substr(0, 2));
}

}  // namespace vendol
