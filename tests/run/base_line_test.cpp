// A failed base's line for each kind of failure: a damaged base told as such, the
// host's trouble told as the host's with what the base is left as, and the end that
// says what to do.
#include "run/base_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/files/posix_file_system.h"

namespace vendol {
namespace {

// One failure as recorded, with the exact text expected for it. The member with a default stands
// last so that a row may leave it out, as the first and last rows do, and then means BaseBytes.
struct LineCase {
  const char* name;
  BaseError error;
  IoCause cause;
  // Feeds both the middle of the line, which tells the state of the base, and the advice at its
  // end, through MendOf.
  BaseLeft left;
  std::string line;  // after `base #2 "Trade": `
  FailedOn on = FailedOn::BaseBytes;  // what the failing step acted on, as it said
};

class BaseLineTest : public ::testing::TestWithParam<LineCase> {
 protected:
  // Handed to FailedBaseLine. The paths under /m in the rows are only text for the line; the test
  // creates no such files.
  PosixFileSystem fs_;
};

TEST_P(BaseLineTest, TellsWhatFailedWhatIsLeftAndWhatToDo) {
  const LineCase& row = GetParam();
  BaseResult base;
  // The name and the number 2 passed below make up the prefix that each row leaves out of its
  // expected text.
  base.name = "Trade";
  // As the failure recorded it: what it acted on, and the mend that follows.
  RecordBaseError(base, row.error, row.cause, {row.on, MendOf(row.error, row.on, row.cause, row.left)});
  // The same value went to MendOf above, so the recorded mend and the state on the result cannot
  // disagree within a row.
  base.left = row.left;
  EXPECT_EQ(FailedBaseLine(fs_, RunOptions{}, 2, base), "base #2 \"Trade\": " + row.line);
}

// Derives the reason text and the number from one errno value, so EIO gives both "Input/output
// error" and the number itself. A reason without an errno has to be built as an IoCause directly,
// with 0 as its number.
IoCause Cause(const char* operation, const char* path, int errorNumber) {
  return {operation, path, ErrorText(errorNumber), errorNumber};
}

// The first and third rows share IndexDamaged and EIO and differ in what the step acted on. For
// BaseBytes the line opens with the index message itself; for PuttingInPlace it opens with the
// failed step and the disk's error, and quotes the index message only as what the screen and log
// say. The NoDiskSpace row has a default cause, so its line has no bracketed path and reason.
// Lines are compared whole, so the space ending each literal piece counts.
INSTANTIATE_TEST_SUITE_P(
    Failures, BaseLineTest,
    ::testing::Values(
        LineCase{"AnIndexThatDoesNotRead", BaseError::IndexDamaged, Cause("read", "/m/TRADE.MIX", EIO),
                 BaseLeft::AsItWas,
                 "Index file is damaged. (/m/TRADE.MIX: read: Input/output error); this will not mend itself: see "
                 "Troubleshooting in the README (man vendol)"},
        LineCase{"ARecordThatCouldNotBeRemoved", BaseError::MessageFileDamaged,
                 Cause("remove", "/m/TEMP$$$$.RPL", EROFS), BaseLeft::RecordLeft,
                 "removing the replace record failed: the file system became read-only: check `dmesg` "
                 "(/m/TEMP$$$$.RPL: remove: Read-only file system); the screen and the log say \"Message file is "
                 "damaged.\", but the base is left as it was, with its replace record; this will not mend itself: "
                 "mend the file system and mount it read-write again; then the next run settles what the replace "
                 "left before it starts any base",
                 FailedOn::RemovingRecord},
        LineCase{"ASwapBackOfTheIndex", BaseError::IndexDamaged, Cause("swap back", "/m/TRADE.MIX", EIO),
                 BaseLeft::HalfReplaced,
                 "putting the packed base in place failed: an I/O error from the disk (/m/TRADE.MIX: swap back: "
                 "Input/output error); the screen and the log say \"Index file is damaged.\", but the base is a new "
                 ".MIX over the old .BRD until the next run settles it from the replace record; check the disk "
                 "(`dmesg`); then the next run settles what the replace left before it starts any base",
                 FailedOn::PuttingInPlace},
        LineCase{"AnOpenOfTheBaseRefusedForOpenFiles", BaseError::TempFilesFailed,
                 Cause("open", "/m/TRADE.MIX", EMFILE), BaseLeft::AsItWas,
                 "opening the base's file failed: too many open files (/m/TRADE.MIX: open: Too many open files); the "
                 "screen and the log say \"Unable to create temporary files.\", but the base is left as it was; "
                 "raise the run's open-file limit (ulimit -n), or close files elsewhere; then the next run packs it",
                 FailedOn::OpeningBase},
        LineCase{"AReasonTheSystemDidNotName", BaseError::MessageFileDamaged,
                 IoCause{"rename", "/m/TEMP$$$$.MSG", "no longer the file the pack wrote", 0}, BaseLeft::AsItWas,
                 "writing the packed base failed (/m/TEMP$$$$.MSG: rename: no longer the file the pack wrote); the "
                 "screen and the log say \"Message file is damaged.\", but the base is left as it was; the next run "
                 "packs it; should it fail the same way, see Troubleshooting in the README (man vendol)",
                 FailedOn::NewFile},
        LineCase{"NoDiskSpace", BaseError::NoDiskSpace, IoCause{}, BaseLeft::AsItWas,
                 "Insufficient space on disk to pack.; the base is left as it was; make room on that file system (a "
                 "pack needs twice the base's size free); then the next run packs it"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vendol
