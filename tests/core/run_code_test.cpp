// How the run's exit code follows from what was recorded: the first cause wins,
// whether a base's or the run's own; a base queued for a retry counts only once it
// is tried again; and an abort gives the run its own code.
#include <gtest/gtest.h>

#include <vector>

#include "core/run_results.h"

namespace vendol {
namespace {

// One thing that happens to the results of a run, as the base loop makes it happen.
struct RunStep {
  // The kind decides which other fields Apply reads: base and code for BaseFails, code alone for
  // RunFails, base alone for the two retry steps, abort alone for Abort.
  enum Kind { BaseFails, RunFails, QueueForRetry, StartRetry, Abort } kind;
  int base = 0;
  // Ok in a BaseFails step is a failure that brings no code: Fails(1, Ok) then Fails(2, NoMemory)
  // is expected to give NoMemory.
  ExitCode code = ExitCode::Ok;
  AbortState abort = AbortState::None;
};

// These helpers fill RunStep by position, so their values must keep the order of its fields.
// Fields left off the end take their defaults, which is why Aborted has to pass a base and a code
// just to reach abort.
RunStep Fails(int base, ExitCode code) { return {RunStep::BaseFails, base, code}; }
RunStep RunFails(ExitCode code) { return {RunStep::RunFails, 0, code}; }
RunStep Queued(int base) { return {RunStep::QueueForRetry, base}; }
RunStep Retried(int base) { return {RunStep::StartRetry, base}; }
RunStep Aborted(AbortState abort) { return {RunStep::Abort, 0, ExitCode::Ok, abort}; }

void Apply(RunResults& results, const RunStep& step) {
  switch (step.kind) {
    case RunStep::BaseFails: results.RecordBaseCode(results.Base(step.base), step.code); break;
    case RunStep::RunFails: results.RecordRunFailure(step.code); break;
    // Sets the flag and clears nothing, so the base's earlier failure must be passed over because
    // of the flag: Fails(1, OpenFailed), Queued(1) expects Ok.
    case RunStep::QueueForRetry: results.Base(step.base).retryQueued = true; break;
    // Replaces the whole entry, so the first try leaves nothing behind and a failure on the retry
    // is recorded as a new one, at its later place in the order.
    case RunStep::StartRetry: results.Base(step.base) = BaseResult{}; break;
    // Leaves the recorded failures alone, so Code() can still give the first cause while RunCode()
    // gives the abort's code.
    case RunStep::Abort: results.abort = step.abort; break;
  }
}

struct RunCodeCase {
  const char* what;
  std::vector<RunStep> steps;
  // Differs from runCode only in the rows with an Abort step.
  ExitCode firstCause;  // Code()
  ExitCode runCode;     // RunCode()
};

// Order means order of recording, not base number: the second row fails base 3 before base 1 and
// expects base 3's NoDiskSpace, where a scan by number would find FilesNotFound. Likewise, when
// base 4 fails between base 1's queueing and its failed retry, BaseIoError from base 4 is
// expected.
const RunCodeCase kRunCodeCases[] = {
    {"nothing failed", {}, ExitCode::Ok, ExitCode::Ok},
    {"the first base's failure wins over a later base's",
     {Fails(3, ExitCode::NoDiskSpace), Fails(1, ExitCode::FilesNotFound)},
     ExitCode::NoDiskSpace, ExitCode::NoDiskSpace},
    {"a base's first failure wins over its second",
     {Fails(2, ExitCode::BaseIoError), Fails(2, ExitCode::OpenFailed)},
     ExitCode::BaseIoError, ExitCode::BaseIoError},
    {"a failure without a code records none",
     {Fails(1, ExitCode::Ok), Fails(2, ExitCode::NoMemory)},
     ExitCode::NoMemory, ExitCode::NoMemory},
    {"the run's own failure before a base's wins",
     {RunFails(ExitCode::BadLogSize), Fails(0, ExitCode::FilesNotFound)},
     ExitCode::BadLogSize, ExitCode::BadLogSize},
    {"a base's failure before the run's own wins",
     {Fails(0, ExitCode::FilesNotFound), RunFails(ExitCode::BaseIoError)},
     ExitCode::FilesNotFound, ExitCode::FilesNotFound},
    {"the run's first own failure wins over its second",
     {RunFails(ExitCode::BadLogSize), RunFails(ExitCode::BaseIoError)},
     ExitCode::BadLogSize, ExitCode::BadLogSize},
    {"a bad BOARDS.DAT gives its code over the first cause",
     {Fails(0, ExitCode::FilesNotFound), Aborted(AbortState::BoardsError)},
     ExitCode::FilesNotFound, ExitCode::BoardsError},
    {"an abort by the user gives its code over the first cause",
     {RunFails(ExitCode::BadLogSize), Fails(1, ExitCode::NoMemory), Aborted(AbortState::UserAbort)},
     ExitCode::BadLogSize, ExitCode::UserAbort},
    {"an abort gives its code when nothing failed", {Aborted(AbortState::UserAbort)}, ExitCode::Ok,
     ExitCode::UserAbort},
    {"a base queued for a retry does not count", {Fails(1, ExitCode::OpenFailed), Queued(1)}, ExitCode::Ok,
     ExitCode::Ok},
    {"a later base wins over a base queued for a retry that never comes",
     {Fails(1, ExitCode::OpenFailed), Queued(1), Fails(4, ExitCode::BaseIoError)},
     ExitCode::BaseIoError, ExitCode::BaseIoError},
    {"an earlier base stays over a base queued for a retry",
     {Fails(0, ExitCode::NoMemory), Fails(1, ExitCode::OpenFailed), Queued(1)},
     ExitCode::NoMemory, ExitCode::NoMemory},
    {"a base free on its retry leaves no code",
     {Fails(1, ExitCode::OpenFailed), Queued(1), Retried(1)},
     ExitCode::Ok, ExitCode::Ok},
    {"a base in use on its retry too records its code then",
     {Fails(1, ExitCode::OpenFailed), Queued(1), Retried(1), Fails(1, ExitCode::OpenFailed)},
     ExitCode::OpenFailed, ExitCode::OpenFailed},
    {"a later base's failure before the retry wins over the retry's",
     {Fails(1, ExitCode::OpenFailed), Queued(1), Fails(4, ExitCode::BaseIoError), Retried(1),
      Fails(1, ExitCode::OpenFailed)},
     ExitCode::BaseIoError, ExitCode::BaseIoError},
    {"an earlier base's failure stays over the retry's",
     {Fails(0, ExitCode::NoMemory), Fails(1, ExitCode::OpenFailed), Queued(1), Retried(1),
      Fails(1, ExitCode::OpenFailed)},
     ExitCode::NoMemory, ExitCode::NoMemory},
    {"the retry's failure wins over the run's own failure after it",
     {Fails(1, ExitCode::OpenFailed), Queued(1), Retried(1), Fails(1, ExitCode::OpenFailed),
      RunFails(ExitCode::BaseIoError)},
     ExitCode::OpenFailed, ExitCode::OpenFailed},
    {"the run's own failure after a base free on its retry counts",
     {Fails(1, ExitCode::OpenFailed), Queued(1), Retried(1), RunFails(ExitCode::BaseIoError)},
     ExitCode::BaseIoError, ExitCode::BaseIoError},
    {"the run's own failure before a retry's stays",
     {RunFails(ExitCode::BadLogSize), Fails(1, ExitCode::OpenFailed), Queued(1), Retried(1),
      Fails(1, ExitCode::OpenFailed)},
     ExitCode::BadLogSize, ExitCode::BadLogSize},
};

class RunCodeTest : public ::testing::TestWithParam<RunCodeCase> {};

TEST_P(RunCodeTest, FollowsFromWhatWasRecorded) {
  const RunCodeCase& c = GetParam();
  // RunCodeCase has no printer here, so this text is what names the row when an expectation fails.
  SCOPED_TRACE(c.what);
  // Init is not called, so the rows also rely on new results being empty; the row without steps
  // checks just that.
  RunResults results;
  for (const RunStep& step : c.steps) Apply(results, step);
  EXPECT_EQ(results.Code(), c.firstCause);
  EXPECT_EQ(results.RunCode(), c.runCode);
}

// Tests are numbered by their place in the table, so a row put in the middle shifts the names of
// those after it.
INSTANTIATE_TEST_SUITE_P(Runs, RunCodeTest, ::testing::ValuesIn(kRunCodeCases));

// Sets a run failure, a base failure and an abort first, as each could give a code by itself if
// Init left it behind.
TEST(RunCodeInitTest, InitForgetsEveryCode) {
  RunResults results;
  results.RecordRunFailure(ExitCode::BadLogSize);
  results.RecordBaseCode(results.Base(2), ExitCode::NoMemory);
  results.abort = AbortState::UserAbort;
  results.Init();
  EXPECT_EQ(results.Code(), ExitCode::Ok);
  // An abort state that outlived Init would show here as UserAbort, even with Code() back at Ok.
  EXPECT_EQ(results.RunCode(), ExitCode::Ok);
  // Recording must work again after Init: a first cause still held from before would keep this
  // failure from counting.
  results.RecordBaseCode(results.Base(3), ExitCode::FilesNotFound);
  EXPECT_EQ(results.Code(), ExitCode::FilesNotFound);
}

}  // namespace
}  // namespace vendol
