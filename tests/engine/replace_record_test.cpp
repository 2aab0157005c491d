// The replace record's own steps keep the cause of the step that failed, so that
// the operator reads which one it was.
#include "engine/replace_record.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fixture/bbs_fixture.h"
#include "fixture/faulty_file_system.h"
#include "platform/files/dos_path.h"
#include "platform/files/io_status.h"

namespace vendol {
namespace {

using fixture::FsOp;

struct StepCase {
  const char* name;
  FsOp failing;
  bool removing;  // RemoveReplaceRecord; else WriteReplaceRecord
  const char* operation;
};

// Makes a failing test print the case's name instead of the raw bytes of the struct.
void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class RecordStepTest : public ::testing::TestWithParam<StepCase> {};

// Makes one file operation fail during a write or a removal, then checks that the kept cause names
// that operation and the path it worked on.
TEST_P(RecordStepTest, FailureKeepsTheCauseOfItsOwnStep) {
  fixture::TempDir dir;
  fixture::FaultyFileSystem fs;
  const ReplaceRecord record{"/bbs/MSGS/A.MIX", "/bbs/MSGS/A.BRD", {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  IoStatus io;
  if (GetParam().removing) {
    // A removal needs a record to remove, so one is written while the file system still works; the
    // fault is added only afterwards.
    ASSERT_TRUE(WriteReplaceRecord(fs, io, dir.path(), record));
  }
  fs.AddFault({GetParam().failing, ""});

  const bool ok =
      GetParam().removing ? RemoveReplaceRecord(fs, io, dir.path()) : WriteReplaceRecord(fs, io, dir.path(), record);

  EXPECT_FALSE(ok);
  const IoCause cause = io.TakeCause();
  EXPECT_EQ(cause.operation, GetParam().operation) << cause.Text();
  // A failed directory sync is reported against the directory, any other step against the record
  // file in it.
  const bool ofDirectory = GetParam().failing == FsOp::SyncDirectory;
  EXPECT_EQ(cause.path, ofDirectory ? dir.path() : PathIn(dir.path(), kReplaceRecordName));
}

// Writing and removing both end in a directory sync, so that fault is tried on each.
INSTANTIATE_TEST_SUITE_P(Steps, RecordStepTest,
                         ::testing::Values(StepCase{"WriteThenSyncOfTheDirectory", FsOp::SyncDirectory, false, "sync"},
                                           StepCase{"RemoveThenSyncOfTheDirectory", FsOp::SyncDirectory, true, "sync"},
                                           StepCase{"RemoveItself", FsOp::Remove, true, "remove"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vendol
