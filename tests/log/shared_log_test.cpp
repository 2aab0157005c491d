// Several runs append to one log. Each write goes to the log's end as it is at
// that moment and to the file its name leads to then; lines that would follow
// another run's text begin the run's record again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "fixture/bbs_fixture.h"
#include "fixture/faulty_file_system.h"
#include "fixture/fixed_clock.h"
#include "log/activity_log.h"
#include "log/log_test_support.h"

namespace vendol {
namespace {

using fixture::ReadFile;
using fixture::TempDir;
using fixture::WriteFile;
using testing_support::kCurrentRecord;
using testing_support::kEndLine;
using testing_support::kRunEnd;
using testing_support::kRunStart;

struct MeanwhileCase {
  const char* name;
  // What happens to the log between the run's opening and its closing.
  std::function<void(const std::string& path)> meanwhile;
  // What the log holds at the end (kCurrentRecord is this run's separator and
  // start line, kEndLine its end line).
  std::string expected;
};

const std::string kOld = "old\r\n";
const std::string kOther = "other run\r\n";
const std::string kLine = " Base #1:  \"General\"\r\n";

// A log that holds one line of an earlier run.
class SharedLogFixture : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(path_, kOld); }
  fixture::FaultyFileSystem fs_;  // without faults, the host's file system
  FixedClock clock_{kRunStart};
  TempDir dir_;
  const std::string path_ = dir_.Path("pack.log");
  ActivityLog log_{fs_, clock_};
};

class SharedLogTest : public SharedLogFixture, public ::testing::WithParamInterface<MeanwhileCase> {};

TEST_P(SharedLogTest, LinesGoWhereTheLogIsNow) {
  ASSERT_TRUE(log_.Open("Vendol v1.1", path_));
  log_.LetGo();
  GetParam().meanwhile(path_);
  log_.WriteLine("Base #1:  \"General\"");
  clock_.Set(kRunEnd);
  log_.Close();
  EXPECT_EQ(ReadFile(path_), GetParam().expected);
  EXPECT_FALSE(log_.Io().HasCause());
}

void AppendTo(const std::string& path, const std::string& text) { WriteFile(path, ReadFile(path) + text); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedLogTest,
    ::testing::Values(
        MeanwhileCase{"Nothing", [](const std::string&) {}, kOld + kCurrentRecord + kLine + kEndLine},
        MeanwhileCase{"AnotherRunAppends", [](const std::string& path) { AppendTo(path, kOther); },
                      kOld + kCurrentRecord + kOther + kCurrentRecord + kLine + kEndLine},
        // As another run's reduction does: a shortened copy renamed over the log.
        MeanwhileCase{"ReplacedByACopy",
                      [](const std::string& path) {
                        WriteFile(path + ".copy", kOther);
                        std::filesystem::rename(path + ".copy", path);
                      },
                      kOther + kCurrentRecord + kLine + kEndLine},
        MeanwhileCase{"MovedAway",
                      [](const std::string& path) { std::filesystem::rename(path, path + ".1"); },
                      kCurrentRecord + kLine + kEndLine}),
    [](const auto& test) { return std::string(test.param.name); });

// A log this run cannot lock is not written to: another run may be at its end.
TEST_F(SharedLogFixture, ALogThatCannotBeLockedIsLeftAsItWas) {
  fs_.AddFault({fixture::FsOp::WaitForFileLock, "", 0, -1});
  EXPECT_FALSE(log_.Open("Vendol v1.1", path_));
  EXPECT_EQ(ReadFile(path_), kOld);
  EXPECT_EQ(log_.Io().TakeCause().operation, "lock");
}

}  // namespace
}  // namespace vendol
