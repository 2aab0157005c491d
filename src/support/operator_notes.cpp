#include "support/operator_notes.h"

#include "platform/dos_path.h"

namespace vendol {

std::string CauseText(FileSystem& fs, IoCause cause) {
  if (!cause.path.empty()) cause.path = FullPath(fs, cause.path);
  return cause.Text();
}

void NoteCause(FileSystem& fs, Console& console, const std::string& fallback) {
  const IoCause cause = TakeIoCause();
  console.Note(cause.empty() ? fallback : CauseText(fs, cause));
}

void NoteDriveHint(FileSystem& fs, Console& console, const std::string& what, const std::string& dosPath) {
  const std::string variable = UnsetDriveVariable(fs, dosPath);
  if (variable.empty()) return;
  console.Note("hint: " + what + " \"" + dosPath + "\" names drive " + dosPath.substr(0, 2) + ", but " + variable +
               " is not set, so it was taken from the root; set " + variable + " to the directory that stands for " +
               dosPath.substr(0, 2));
}

}  // namespace vendol
