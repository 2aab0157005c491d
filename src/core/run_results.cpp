#include "core/run_results.h"

#include <utility>

#include "platform/io_status.h"

namespace vendol {

std::string_view BaseErrorText(int code) {
  switch (code) {
    case 1: return "Message base files not found.";
    case 2: return "Insufficient space on disk to pack.";
    case 3: return "Insufficient memory to process index.";
    case 4: return "Index file has invalid entries.";
    case 5: return "Index file is damaged.";
    case 6: return "Message file is damaged.";
    case 7: return "Unable to create temporary files.";
    case 8: return "Message base is already packed.";
    case 9: return "Unable to close data files.";
    case 10: return "Message base is in use.";
    default: return "";
  }
}

void RunResults::Init() {
  bases_.fill(BaseResult{});
  exitCode_ = ExitCode::Ok;
  abort = AbortState::None;
  currentBase = 0;
}

void RunResults::RecordExitCode(ExitCode code) {
  if (exitCode_ == ExitCode::Ok) exitCode_ = code;
}

void RecordBaseError(BaseResult& base, BaseError code) { RecordBaseError(base, code, TakeIoCause().Text()); }

void RecordBaseError(BaseResult& base, BaseError code, std::string cause) {
  if (base.firstError == BaseError::None) {
    RecordEarlyBaseError(base, code, std::move(cause));
  } else {
    base.secondError = code;
    base.secondCause = std::move(cause);
  }
}

void RecordEarlyBaseError(BaseResult& base, BaseError code, std::string cause) {
  base.firstError = code;
  base.firstCause = std::move(cause);
}

}  // namespace vendol
