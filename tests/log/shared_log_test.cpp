// Several runs append to one log. Each write goes to the log's end as it is at
// that moment and to the file its name leads to then; lines that would follow
// another run's text begin the run's record again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "fixture/bbs_fixture.h"
#include "fixture/fixed_clock.h"
#include "log/activity_log.h"
#include "log/log_test_support.h"
#include "platform/files/posix_file_system.h"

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

class SharedLogTest : public ::testing::TestWithParam<MeanwhileCase> {};

TEST_P(SharedLogTest, LinesGoWhereTheLogIsNow) {
  PosixFileSystem fs;
  FixedClock clock(kRunStart);
  TempDir dir;
  const std::string path = dir.Path("pack.log");
  WriteFile(path, kOld);
  ActivityLog log(fs, clock);
  ASSERT_TRUE(log.Open("Vendol v1.1", path));
  log.LetGo();
  GetParam().meanwhile(path);
  log.WriteLine("Base #1:  \"General\"");
  clock.Set(kRunEnd);
  log.Close();
  EXPECT_EQ(ReadFile(path), GetParam().expected);
  EXPECT_FALSE(log.Io().HasCause());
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

}  // namespace
}  // namespace vendol
