/*
 * Closes and deletes in a fixed order, folding each result into one flag.
 */
#include "engine/discard_temp_files.h"

#include "platform/fault_trap.h"
#include "platform/io_status.h"

namespace vendol {

bool DiscardTempFiles(PackContext& context) {
  BaseFiles& files = context.files;
  FileSystem& fs = context.platform.fs;
  bool ok = files.index.Close();
  // The call stands left of && so that an earlier failure cannot skip it.
  ok = files.text.Close() && ok;
  ok = files.tempIndex.Close() && ok;
  ok = files.tempText.Close() && ok;
  ok = fs.Remove(files.tempIndexPath) && ok;
  ok = fs.Remove(files.tempTextPath) && ok;
  ForgetTempFilesAtFault();
  // Also catches a failure still pending from before this call.
  ok = !LastIoFailed() && ok;
  if (!ok) context.progress.ShowActivity(BaseError::CloseFailed, Activity::CloseFailed, 0, 0);
  return ok;
}

}  // namespace vendol
