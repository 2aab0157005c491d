#include "engine/pack_writer.h"

#include "platform/io_status.h"

namespace vendol {

bool CheckWriteResult(PackContext& context, IndexTable& table, bool operationOk, WriteTarget target,
                      int32_t written, int32_t total) {
  const bool pendingFailure = LastIoFailed();
  if (operationOk && !pendingFailure) return true;
  RunResults& results = context.results;
  results.RecordExitCode(ExitCode::BaseIoError);
  FreeIndexTable(table);
  DiscardTempFiles(context);
  results.RecordBaseError(BaseError::MessageFileDamaged);
  context.progress.ShowActivity(BaseError::MessageFileDamaged, Activity::WritingBase, written, total);
  if (target == WriteTarget::NewIndexFile) {
    BaseResult& base = results.Current();
    BaseError& field = base.secondError == BaseError::None ? base.firstError : base.secondError;
    field = BaseError::IndexDamaged;
    context.progress.ShowActivity(BaseError::IndexDamaged, Activity::WritingBase, written, total);
  }
  return false;
}

}  // namespace vendol
