// The host's trouble an error number names, as the sysop is told of it.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/files/io_result.h"

namespace vendol {
namespace {

struct TroubleCase {
  int errorNumber;
  HostTrouble trouble;
};

class HostTroubleTest : public ::testing::TestWithParam<TroubleCase> {};

// The cause is built twice, once by hand and once through IoResult::System, so a number lost on
// the way into the result would show up as a different trouble.
TEST_P(HostTroubleTest, TheErrorNumberNamesTheTrouble) {
  const IoCause cause{"write", "MSGS/TEMP$$$$.MSG", ErrorText(GetParam().errorNumber), GetParam().errorNumber};
  EXPECT_EQ(cause.Trouble(), GetParam().trouble);
  EXPECT_EQ(IoResult::System("write", "MSGS/TEMP$$$$.MSG", GetParam().errorNumber).cause().Trouble(),
            GetParam().trouble);
}

// Several numbers share one trouble: a spent quota (EDQUOT) counts as a full disk, and EXDEV
// counts as busy like EBUSY. Refused access, a missing file and 0, which is no error, name none.
INSTANTIATE_TEST_SUITE_P(
    ErrorNumbers, HostTroubleTest,
    ::testing::Values(TroubleCase{ENOSPC, HostTrouble::DiskFull}, TroubleCase{EDQUOT, HostTrouble::DiskFull},
                      TroubleCase{EROFS, HostTrouble::ReadOnly}, TroubleCase{EFBIG, HostTrouble::FileSizeLimit},
                      TroubleCase{EMFILE, HostTrouble::TooManyOpenFiles},
                      TroubleCase{ENFILE, HostTrouble::TooManyOpenFiles}, TroubleCase{EIO, HostTrouble::DiskError},
                      TroubleCase{ENOMEM, HostTrouble::NoMemory}, TroubleCase{EBUSY, HostTrouble::Busy},
                      TroubleCase{EXDEV, HostTrouble::Busy}, TroubleCase{EACCES, HostTrouble::None},
                      TroubleCase{ENOENT, HostTrouble::None}, TroubleCase{0, HostTrouble::None}));

}  // namespace
}  // namespace vendol
