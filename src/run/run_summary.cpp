#include "run/run_summary.h"

#include <string>

#include "support/text_helpers.h"

namespace vendol {
namespace {

std::string TookLine(int32_t seconds) {
  const int32_t minutes = seconds / 60;
  const int32_t rest = seconds - 60 * minutes;
  return " Took " + std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest) + " minutes.";
}

bool WorkedOn(const BaseResult& base) {
  return base.writtenCount != -1 || base.firstError != BaseError::None || base.secondError != BaseError::None;
}

void WriteBaseBlock(int number, const BaseResult& base, ActivityLog& log) {
  WriteLogLine(log, "Base #" + NumberText(static_cast<int16_t>(number)) + ":  \"" + base.name + "\"");
  if (base.alreadyPacked) {
    WriteLogLine(log, " Message base is already packed.");
    WriteLogLine(log, "");
    return;
  }
  if (base.firstError != BaseError::None) {
    WriteLogLine(log, " Error:  " + std::string(BaseErrorText(base.firstError)));
  }
  if (base.secondError != BaseError::None) {
    WriteLogLine(log, " Second error:  " + std::string(BaseErrorText(base.secondError)));
    WriteLogLine(log, " Aborted processing of this message base.");
    WriteLogLine(log, "");
    return;
  }
  if (base.markedBadCount > 0) {
    WriteLogLine(log, " Marked " + CountText(base.markedBadCount, " bad message.", " bad messages."));
  }
  if (base.removedCount >= 0) {
    WriteLogLine(log, " Removed " + CountText(base.removedCount, " message.", " messages."));
  }
  if (base.writtenCount >= 0) {
    WriteLogLine(log, " " + CountText(base.writtenCount, " message ", " messages ") + "written to disk.");
  }
  if (base.elapsedSeconds >= 0) WriteLogLine(log, TookLine(base.elapsedSeconds));
  WriteLogLine(log, "");
}

void WriteAbortLines(AbortState abort, ActivityLog& log) {
  if (abort == AbortState::BoardsError) {
    WriteLogLine(log, "Error reading BOARDS.DAT!  Program aborted.");
    WriteLogLine(log, "");
  } else if (abort == AbortState::UserAbort) {
    WriteLogLine(log, "User aborted program!");
    WriteLogLine(log, "");
  }
}

}  // namespace

void WriteRunSummary(const RunResults& results, ActivityLog& log, StatusScreen& screen) {
  screen.ShowActivity(BaseError::None, Activity::WritingLog, 0, 0);
  for (int number = 0; number <= 255; ++number) {
    const BaseResult& base = results.Base(number);
    if (WorkedOn(base)) WriteBaseBlock(number, base, log);
  }
  WriteAbortLines(results.abort, log);
  CloseActivityLog(log);
}

}  // namespace vendol
