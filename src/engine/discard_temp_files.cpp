#include "engine/discard_temp_files.h"

#include "platform/dos_path.h"
#include "platform/fault_trap.h"
#include "platform/io_status.h"

namespace vendol {
namespace {

// The host name the file was created under, or the one its DOS name maps to when
// it never opened.
std::string HostNameOf(FileSystem& fs, const RecordFile& file, const std::string& dosPath) {
  return file.HostPath().empty() ? HostPath(fs, dosPath) : file.HostPath();
}

}  // namespace

bool DiscardTempFiles(PackContext& context) {
  BaseFiles& files = context.files;
  FileSystem& fs = context.platform.fs;
  bool ok = files.index.Close();
  ok = files.text.Close() && ok;
  ok = files.tempIndex.Close() && ok;
  ok = files.tempText.Close() && ok;
  ok = fs.Remove(HostNameOf(fs, files.tempIndex, files.tempIndexPath)) && ok;
  ok = fs.Remove(HostNameOf(fs, files.tempText, files.tempTextPath)) && ok;
  ForgetTempFilesAtFault();
  ok = !LastIoFailed() && ok;
  if (!ok) context.progress.ShowActivity(BaseError::CloseFailed, Activity::CloseFailed, 0, 0);
  return ok;
}

}  // namespace vendol
