#include "platform/process/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

namespace vendol {
namespace {

// Ends the child with 0 when every standard descriptor is open again, the next
// file opened gets a number above them, and one that was open is left as it was.
[[noreturn]] void CloseOccupyAndCheck(const std::vector<int>& closed) {
  const int keptFlags = ::fcntl(STDOUT_FILENO, F_GETFL);
  for (int fd : closed) ::close(fd);
  OccupyClosedStandardStreams();
  bool ok = true;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ok = ok && ::fcntl(fd, F_GETFD) != -1;
  const int next = ::open("/dev/null", O_RDONLY);
  ok = ok && next > STDERR_FILENO;
  if (closed.size() == 1 && closed[0] != STDOUT_FILENO) ok = ok && ::fcntl(STDOUT_FILENO, F_GETFL) == keptFlags;
  _exit(ok ? 0 : 1);
}

class StandardStreamsTest : public ::testing::TestWithParam<std::vector<int>> {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(StandardStreamsTest, ClosedOnesAreTakenBeforeAnyFileCanBe) {
  EXPECT_EXIT(CloseOccupyAndCheck(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Closed, StandardStreamsTest,
                         ::testing::Values(std::vector<int>{STDIN_FILENO}, std::vector<int>{STDOUT_FILENO},
                                           std::vector<int>{STDERR_FILENO},
                                           std::vector<int>{STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}));

}  // namespace
}  // namespace vendol
