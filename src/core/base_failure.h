#pragma once
// The one way a failure is applied to a base: the base's error with its cause, the
// exit code of the failure and the base's line on the screen, all in one call, for
// the pack and the bad-message check alike; and the one way what a step of a base's
// work reports (its hold, its pack) is applied to the base's result.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/progress.h"
#include "core/run_results.h"
#include "platform/files/io_status.h"

namespace vendol {

// The file a failure concerns: one of the base's two (the error is that file's), or
// something else the pack made or synced (the replace record, a directory); None
// where no file failed.
enum class FailedFile : uint8_t { None, Index, Text, Other };

// Where a failure's error goes among the base's two.
enum class ErrorSlot : uint8_t {
  Next,   // its first, or its second when the base has a first (RecordBaseError)
  Early,  // a failure before anything of the base was read: its first, also on a
          // second try (RecordEarlyBaseError); the base has no count unless the
          // report gives one
  FirstUnlessRecorded,  // its first; a base that has an error keeps it, and the
                        // failure is only shown and coded (an unreadable index)
};

struct BaseFailure {
  ExitCode code = ExitCode::Ok;        // recorded for the base unless it has one
  BaseError error = BaseError::None;   // the base's error (None: the base records none)
  ErrorSlot slot = ErrorSlot::Next;
  IoCause cause{};                     // why, recorded with error
  FailedFile file = FailedFile::None;  // the base file whose error it is
  BaseLeft left = BaseLeft::AsItWas;   // what the failure left of the base's files
  // What the failing step acted on and whether the next run mends it, as the step
  // that failed knows them; recorded with error.
  FailureAbout about{};
  BaseError shown = BaseError::None;   // the error on the base's line
  BaseError shownBefore = BaseError::None;  // an error shown on the line just before
                                            // (None: none), at the same point
  Activity activity = Activity::Preparing;
  int32_t current = 0;                 // how far the activity went, of total
  int32_t total = 0;
};

// The failure of error as most are: the base records it with its cause, its own
// exit code is recorded, and it is shown at activity, current of total. `on` is what
// the failing step acted on, `left` what it left of the base; the mend follows from
// them (MendOf).
BaseFailure FailureOf(BaseError error, IoCause cause, Activity activity, int32_t current, int32_t total,
                      FailedOn on = FailedOn::BaseBytes, BaseLeft left = BaseLeft::AsItWas);

// base is one of results' bases; progress shows the base's line.
void ApplyBaseFailure(RunResults& results, BaseResult& base, Progress& progress, BaseFailure failure);

// What a step of a base's work did to the base, as one value: the hold and the pack
// report, and the base loop applies (ApplyBaseReport); neither writes the results
// itself. (The repair applies its failures through ApplyBaseFailure and records its
// findings; the minimum-gain survey and the dry run record what they find.)
struct BaseReport {
  std::optional<BaseFailure> failure;  // the base failed: applied by ApplyBaseFailure
  std::optional<int32_t> written;      // the base's count of messages written (kNoCount:
                                       // worked on without one); unset: as it was
  std::optional<int32_t> removed;      // the base's count of messages removed; unset: as it was
  bool alreadyPacked = false;  // shown as such, at the processing of written of written
  bool replaced = false;
  bool userAbort = false;  // the operator pressed Esc: the run is to stop
  // Closing the base's files or removing the temporary files failed as the pack
  // ended: shown before the rest.
  bool closeFailed = false;
  // A failure whose error (with its cause and what it says of itself) is recorded
  // beside the failure's, shown nowhere and with no code (GivenUpAfter).
  std::optional<BaseFailure> recordedAgain;
  // A line for the sysop on standard error (empty: none): replaced by renames, with
  // an old file opened by another program as it lost its name
  // (place/rename_base_files.h), what that program writes there is lost.
  std::string note;
  // Replaced by renames without leases: nothing made an opener wait meanwhile, and
  // the run tells the sysop once.
  bool renamedWithoutLeases = false;
};

// Applies report to base, one of results' bases; progress shows a failure's line.
// What follows from the failure is applied with it: an early failure leaves the base
// without a count, unless the report gives one; insufficient memory leaves it as it
// was read, with none of the processing's removals.
void ApplyBaseReport(RunResults& results, BaseResult& base, Progress& progress, const BaseReport& report);

// A base given up after the failure of `failed` (an unreadable index that no
// repair made readable): the error once more as the base's next, with its cause,
// and no count; nothing shown and no code recorded again.
BaseReport GivenUpAfter(const BaseReport& failed);

}  // namespace vendol
