// What the sysop is told to do about each trouble of the host: "this will not mend
// itself" only where nothing but the sysop's change of the host clears it.
#include <gtest/gtest.h>

#include <string>

#include "support/operator_notes.h"

namespace vendol {
namespace {

struct TroubleCase {
  HostTrouble trouble;
  bool onlyTheSysopClears;  // read-only, a file-size limit, a mount point
};

class TroubleActionTest : public ::testing::TestWithParam<TroubleCase> {};

TEST_P(TroubleActionTest, SaysItWillNotMendOnlyWhereOnlyTheSysopClearsIt) {
  const TroubleCase& c = GetParam();
  const std::string action = TroubleAction(c.trouble);
  SCOPED_TRACE(TroubleText(c.trouble));
  EXPECT_EQ(action.rfind(kWillNotMendPrefix, 0) == 0, c.onlyTheSysopClears) << action;
  // Said once, at the start, or not at all.
  const size_t afterPrefix = c.onlyTheSysopClears ? std::string(kWillNotMendPrefix).size() : 0;
  EXPECT_EQ(action.find("will not mend", afterPrefix), std::string::npos) << action;
  EXPECT_EQ(action.empty(), c.trouble == HostTrouble::None);
  EXPECT_EQ(*TroubleText(c.trouble) == '\0', c.trouble == HostTrouble::None);
}

INSTANTIATE_TEST_SUITE_P(
    EveryTrouble, TroubleActionTest,
    ::testing::Values(TroubleCase{HostTrouble::None, false}, TroubleCase{HostTrouble::DiskFull, false},
                      TroubleCase{HostTrouble::ReadOnly, true}, TroubleCase{HostTrouble::FileSizeLimit, true},
                      TroubleCase{HostTrouble::TooManyOpenFiles, false}, TroubleCase{HostTrouble::DiskError, false},
                      TroubleCase{HostTrouble::NoMemory, false}, TroubleCase{HostTrouble::Busy, true}));

}  // namespace
}  // namespace vendol
