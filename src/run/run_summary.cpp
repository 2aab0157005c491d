/*
 * Turns the collected results into log text. The base numbers are walked in ascending order, those
 * without a written count or an error are skipped, and each of the rest gets a block ending in an
 * empty line. An abort line follows the blocks, and the log is closed last because every earlier
 * step still writes to it.
 */
#include "run/run_summary.h"

#include <string>

#include "support/text_helpers.h"

namespace vendol {
namespace {

// Minutes are not folded into hours: 65 seconds gives "1:05" and 3725 gives "62:05".
std::string TookLine(int32_t seconds) {
  const int32_t minutes = seconds / 60;
  const int32_t rest = seconds - 60 * minutes;
  return " Took " + std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest) + " minutes.";
}

// A written count of 0 is still work done; only -1 means that no count was set, and then an error
// is needed for the base to appear.
bool WorkedOn(const BaseResult& base) {
  return base.writtenCount != -1 || base.firstError != BaseError::None || base.secondError != BaseError::None;
}

void WriteBaseBlock(int number, const BaseResult& base, ActivityLog& log) {
  log.WriteLine("Base #" + NumberText(static_cast<int16_t>(number)) + ":  \"" + base.name + "\"");
  if (base.alreadyPacked) {
    log.WriteLine(" Message base is already packed.");
    log.WriteLine("");
    return;
  }
  // A first error alone does not end the block, so the counts below can still follow it; a second
  // error does end it.
  if (base.firstError != BaseError::None) {
    log.WriteLine(" Error:  " + std::string(BaseErrorText(base.firstError)));
  }
  if (base.secondError != BaseError::None) {
    log.WriteLine(" Second error:  " + std::string(BaseErrorText(base.secondError)));
    log.WriteLine(" Aborted processing of this message base.");
    log.WriteLine("");
    return;
  }
  // Zero bad messages print nothing, whereas the removed and written counts do print a zero and
  // are left out only when negative.
  if (base.markedBadCount > 0) {
    log.WriteLine(" Marked " + CountText(base.markedBadCount, " bad message.", " bad messages."));
  }
  if (base.removedCount >= 0) {
    log.WriteLine(" Removed " + CountText(base.removedCount, " message.", " messages."));
  }
  if (base.writtenCount >= 0) {
    log.WriteLine(" " + CountText(base.writtenCount, " message ", " messages ") + "written to disk.");
  }
  if (base.elapsedSeconds >= 0) log.WriteLine(TookLine(base.elapsedSeconds));
  log.WriteLine("");
}

void WriteAbortLines(AbortState abort, ActivityLog& log) {
  if (abort == AbortState::BoardsError) {
    log.WriteLine("Error reading BOARDS.DAT!  Program aborted.");
    log.WriteLine("");
  } else if (abort == AbortState::UserAbort) {
    log.WriteLine("User aborted program!");
    log.WriteLine("");
  }
}

}  // namespace

void WriteRunSummary(const RunResults& results, ActivityLog& log, StatusScreen& screen) {
  screen.ShowActivity(BaseError::None, Activity::WritingLog, 0, 0);
  for (int number = 0; number < kBaseCount; ++number) {
    const BaseResult& base = results.Base(number);
    if (WorkedOn(base)) WriteBaseBlock(number, base, log);
  }
  WriteAbortLines(results.abort, log);
  log.Close();
}

}  // namespace vendol
