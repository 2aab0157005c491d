#include "engine/check_write_result.h"

#include "engine/discard_temp_files.h"
#include "platform/io_status.h"

namespace vendol {

bool CheckWriteResult(PackContext& context, IndexTable& table, bool operationOk, WriteTarget target,
                      int32_t written, int32_t total) {
  const bool pendingFailure = LastIoFailed();
  if (operationOk && !pendingFailure) return true;
  // The damaged message file is shown first even when the new index is the file
  // that failed; the base keeps the error of the file that failed.
  const bool inIndex = target == WriteTarget::NewIndexFile;
  const BaseError error = inIndex ? BaseError::IndexDamaged : BaseError::MessageFileDamaged;
  context.results.RecordExitCode(ExitCodeFor(error));
  table.Free();
  DiscardTempFiles(context);
  RecordBaseError(context.base, error, TakeIoCause());
  context.progress.ShowActivity(BaseError::MessageFileDamaged, Activity::WritingBase, written, total);
  if (inIndex) context.progress.ShowActivity(BaseError::IndexDamaged, Activity::WritingBase, written, total);
  return false;
}

}  // namespace vendol
