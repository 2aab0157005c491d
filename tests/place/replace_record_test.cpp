// The replace record's own steps keep the cause of the step that failed, so that
// the operator reads which one it was.
#include "place/replace_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "fixture/bbs_fixture.h"
#include "fixture/faulty_file_system.h"
#include "platform/files/dos_path.h"
#include "platform/files/io_status.h"
#include "platform/files/posix_file_system.h"
#include "place/file_digest.h"

namespace vendol {
namespace {

using fixture::FsOp;

struct StepCase {
  const char* name;
  FsOp failing;
  bool removing;  // RemoveReplaceRecord; else WriteReplaceRecord
  const char* operation;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class RecordStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(RecordStepTest, FailureKeepsTheCauseOfItsOwnStep) {
  fixture::TempDir dir;
  fixture::FaultyFileSystem fs;
  const ReplaceRecord record{"/bbs/MSGS/A.MIX", "/bbs/MSGS/A.BRD", {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  IoStatus io;
  if (GetParam().removing) {
    ASSERT_TRUE(WriteReplaceRecord(fs, io, dir.path(), record));
  }
  fs.AddFault({GetParam().failing, ""});

  const bool ok =
      GetParam().removing ? RemoveReplaceRecord(fs, io, dir.path()) : WriteReplaceRecord(fs, io, dir.path(), record);

  EXPECT_FALSE(ok);
  const IoCause cause = io.TakeCause();
  EXPECT_EQ(cause.operation, GetParam().operation) << cause.Text();
  const bool ofDirectory = GetParam().failing == FsOp::SyncDirectory;
  EXPECT_EQ(cause.path, ofDirectory ? dir.path() : PathIn(dir.path(), kReplaceRecordName));
}

INSTANTIATE_TEST_SUITE_P(Steps, RecordStepTest,
                         ::testing::Values(StepCase{"WriteThenSyncOfTheDirectory", FsOp::SyncDirectory, false, "sync"},
                                           StepCase{"RemoveThenSyncOfTheDirectory", FsOp::SyncDirectory, true, "sync"},
                                           StepCase{"RemoveItself", FsOp::Remove, true, "remove"}),
                         [](const auto& test) { return std::string(test.param.name); });

// A record names each file by size, device, inode and birth time; one written by a
// run that kept no birth times (three numbers a line) is read with them unknown.
TEST(ReplaceRecordTest, IdentitiesKeepTheirBirthTimesAndOlderRecordsStillRead) {
  fixture::TempDir dir;
  PosixFileSystem fs;
  IoStatus io;
  const ReplaceRecord written{"/bbs/MSGS/A.MIX", "/bbs/MSGS/A.BRD", {1, 2, 3, 40}, {4, 5, 6, 0}, {7, 8, 9, 41},
                              {10, 11, 12, 42}};
  ASSERT_TRUE(WriteReplaceRecord(fs, io, dir.path(), written));
  ReplaceRecord read;
  ASSERT_EQ(ReadReplaceRecord(fs, io, dir.path(), &read), RecordState::Complete);
  EXPECT_EQ(read.newIndex.bornNs, 40u);
  EXPECT_EQ(read.newText.bornNs, 0u);
  EXPECT_EQ(read.oldText.bornNs, 42u);
  EXPECT_EQ(read.oldText.inode, 12u);

  fixture::WriteFile(PathIn(dir.path(), kReplaceRecordName),
                     "VENDOL REPLACE 3\n/bbs/MSGS/A.MIX\n/bbs/MSGS/A.BRD\n1 2 3\n4 5 6\n7 8 9\n10 11 12\nEND\n");
  ASSERT_EQ(ReadReplaceRecord(fs, io, dir.path(), &read), RecordState::Complete);
  EXPECT_EQ(read.oldIndex.inode, 9u);
  EXPECT_EQ(read.oldIndex.bornNs, 0u);
  for (const char* line : {"1 2", "1 2 3 4 5", "1  2 3", "1 2 x"}) {
    fixture::WriteFile(PathIn(dir.path(), kReplaceRecordName),
                       std::string("VENDOL REPLACE 3\n/bbs/MSGS/A.MIX\n/bbs/MSGS/A.BRD\n") + line +
                           "\n4 5 6\n7 8 9\n10 11 12\nEND\n");
    EXPECT_EQ(ReadReplaceRecord(fs, io, dir.path(), &read), RecordState::Unreadable) << line;
  }
}

// Where the file system keeps no birth time, a file's digest is kept with it: the
// largest digest too.
TEST(ReplaceRecordTest, DigestsAreKeptWhereNoBirthTimeIs) {
  fixture::TempDir dir;
  PosixFileSystem fs;
  IoStatus io;
  const ReplaceRecord written{"/bbs/MSGS/A.MIX", "/bbs/MSGS/A.BRD", {1, 2, 3, 0, true, UINT64_MAX},
                              {4, 5, 6, 0, true, 7}, {7, 8, 9, 41, false, 0}, {10, 11, 12, 0, true, 0}};
  ASSERT_TRUE(WriteReplaceRecord(fs, io, dir.path(), written));
  ReplaceRecord read;
  ASSERT_EQ(ReadReplaceRecord(fs, io, dir.path(), &read), RecordState::Complete);
  EXPECT_TRUE(read.newIndex.digested);
  EXPECT_EQ(read.newIndex.digest, UINT64_MAX);
  EXPECT_EQ(read.newText.digest, 7u);
  EXPECT_FALSE(read.oldIndex.digested);
  EXPECT_TRUE(read.oldText.digested);
  EXPECT_EQ(read.oldText.digest, 0u);
  // A digest beside a birth time, or one that does not fit, is not this program's.
  for (const char* line : {"1 2 3 4 5", "1 2 3 0 18446744073709551616"}) {
    fixture::WriteFile(PathIn(dir.path(), kReplaceRecordName),
                       std::string("VENDOL REPLACE 4\n/bbs/MSGS/A.MIX\n/bbs/MSGS/A.BRD\n") + line +
                           "\n4 5 6\n7 8 9\n10 11 12\nEND\n");
    EXPECT_EQ(ReadReplaceRecord(fs, io, dir.path(), &read), RecordState::Unreadable) << line;
  }
}

// The indexes' digests leave out what nodes change in place; a record of the
// version before, whose digests cover every byte, is read as such.
TEST(ReplaceRecordTest, IndexDigestsLeaveOutWhatNodesChangeFromThisVersionOn) {
  fixture::TempDir dir;
  PosixFileSystem fs;
  IoStatus io;
  const std::string digested = "\n40 1 2 0 7\n50 1 3 0 8\n60 1 4 0 9\n70 1 5 0 10\nEND\n";
  ReplaceRecord read;
  fixture::WriteFile(PathIn(dir.path(), kReplaceRecordName),
                     "VENDOL REPLACE 5\n/bbs/MSGS/A.MIX\n/bbs/MSGS/A.BRD" + digested);
  ASSERT_EQ(ReadReplaceRecord(fs, io, dir.path(), &read), RecordState::Complete);
  EXPECT_EQ(read.newIndex.digestOf, DigestOf::IndexRecords);
  EXPECT_EQ(read.oldIndex.digestOf, DigestOf::IndexRecords);
  EXPECT_EQ(read.newText.digestOf, DigestOf::Bytes);
  EXPECT_EQ(read.oldText.digestOf, DigestOf::Bytes);
  fixture::WriteFile(PathIn(dir.path(), kReplaceRecordName),
                     "VENDOL REPLACE 4\n/bbs/MSGS/A.MIX\n/bbs/MSGS/A.BRD" + digested);
  ASSERT_EQ(ReadReplaceRecord(fs, io, dir.path(), &read), RecordState::Complete);
  EXPECT_EQ(read.newIndex.digestOf, DigestOf::Bytes);
  EXPECT_EQ(read.oldIndex.digest, 9u);
  EXPECT_EQ(read.oldIndex.digestOf, DigestOf::Bytes);
}

// An index's digest is the same after a node marked a record deleted or counted a
// reply to it, and another where a record's other bytes changed.
TEST(ReplaceRecordTest, AnIndexDigestKeepsThroughANodesMarksOnly) {
  fixture::TempDir dir;
  PosixFileSystem fs;
  const std::string path = dir.Path("A.MIX");
  const std::string index = fixture::IndexRecordBytes(0, -1, {}, 0, {}, 0) +
                            fixture::IndexRecordBytes(400, 0, {}, 0, {}, 0);
  const auto digest = [&](const std::string& bytes, DigestOf what) {
    fixture::WriteFile(path, bytes);
    uint64_t sum = 0;
    bool found = false;
    EXPECT_TRUE(DigestFile(fs, path, static_cast<int64_t>(index.size()), what, &sum, &found).ok());
    EXPECT_TRUE(found);
    return sum;
  };
  std::string marked = index;
  marked[25 + 24] = 1;   // deleted
  marked[12] = 1;        // a reply counted
  std::string moved = index;
  moved[25] = 1;  // another header position
  const uint64_t asWritten = digest(index, DigestOf::IndexRecords);
  EXPECT_EQ(digest(marked, DigestOf::IndexRecords), asWritten);
  EXPECT_NE(digest(moved, DigestOf::IndexRecords), asWritten);
  EXPECT_NE(digest(marked, DigestOf::Bytes), digest(index, DigestOf::Bytes));
}

// A file under the recorded device and inode is the recorded one only where the
// birth times agree, when both are known: an inode number freed and given to a new
// file does not make it the old one.
TEST(ReplaceRecordTest, AnInodeGivenToANewFileIsAnotherFile) {
  FileInfo info;
  info.exists = true;
  info.device = 2;
  info.inode = 3;
  info.size = 10;
  info.bornNs = 500;
  EXPECT_TRUE((FileIdentity{10, 2, 3, 500}).SameFile(info));
  EXPECT_FALSE((FileIdentity{10, 2, 3, 499}).SameFile(info));
  EXPECT_TRUE((FileIdentity{10, 2, 3, 0}).SameFile(info)) << "a record without birth times";
  info.bornNs = 0;
  EXPECT_TRUE((FileIdentity{10, 2, 3, 499}).SameFile(info)) << "a file system without birth times";
  EXPECT_FALSE((FileIdentity{10, 2, 4, 0}).SameFile(info));
}

// The host gives a file's birth time where its file system keeps one, and the
// identity taken from it tells the file from one made later under the same name.
TEST(ReplaceRecordTest, TheHostGivesBirthTimesWhereItCan) {
  fixture::TempDir dir;
  PosixFileSystem fs;
  const std::string path = dir.Path("file");
  fixture::WriteFile(path, "first");
  FileInfo first;
  ASSERT_TRUE(fs.Stat(path, &first));
  if (first.bornNs == 0) GTEST_SKIP() << "this file system keeps no birth times";
  int fd = -1;
  ASSERT_TRUE(fs.Open(path, OpenKind::ReadOnly, &fd));
  ASSERT_GE(fd, 0);
  FileInfo open;
  ASSERT_TRUE(fs.StatOpen(fd, &open));
  (void)fs.Close(fd);
  EXPECT_EQ(open.bornNs, first.bornNs);
  EXPECT_TRUE(FileIdentity::Of(first).SameFile(open));
}

}  // namespace
}  // namespace vendol
