#include "run/operator_report.h"

#include <string>

#include "support/operator_notes.h"

namespace vendol {
namespace {

std::string ErrorWithCause(BaseError error, const std::string& cause) {
  std::string text(BaseErrorText(error));
  if (!cause.empty()) text += " (" + cause + ")";
  return text;
}

// `base #3 "Trade Talk": Message file is damaged. (MSGS/TRADE.BRD: write: No space left on device)`
std::string FailedBaseLine(int number, const BaseResult& base) {
  std::string line = "base #" + std::to_string(number) + " \"" + base.name + "\": " +
                     ErrorWithCause(base.firstError, base.firstCause);
  if (base.secondError != BaseError::None) line += "; then " + ErrorWithCause(base.secondError, base.secondCause);
  return line;
}

// Bad messages that the check found and marked are its findings, not a failure:
// the base was packed without them, and the log lists them.
bool Failed(const BaseResult& base) {
  if (base.firstError == BaseError::None) return false;
  return base.firstError != BaseError::InvalidIndexEntries || base.secondError != BaseError::None;
}

}  // namespace

void ReportToOperator(RunState& run) {
  Console& console = run.platform.console;
  if (!run.results.leaseRefusal.empty()) {
    console.Note("bases were held without leases, so a program that keeps a base open without locking it is not "
                 "seen (" + run.results.leaseRefusal + "); run Vendol as the BBS's user or as root");
  }
  bool filesMissing = false;
  for (int number = 0; number <= 255; ++number) {
    const BaseResult& base = run.results.Base(number);
    if (!Failed(base)) continue;
    console.Note(FailedBaseLine(number, base));
    filesMissing = filesMissing || base.firstError == BaseError::FilesNotFound;
  }
  if (filesMissing) NoteDriveHint(run.platform.fs, console, "STATUS.DAT's message path", run.status.messagePath);
  const IoCause& boards = run.boards.LastFailure();
  if (run.results.abort == AbortState::BoardsError && !boards.empty()) {
    console.Note("reading a base's record of BOARDS.DAT failed, so no further base was started (" +
                 CauseText(run.platform.fs, boards) + ")");
  }
  if (run.results.abort == AbortState::None && run.selection.none()) {
    console.Note("no message base was selected, so nothing was packed");
  }
}

}  // namespace vendol
