#include "platform/files/record_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "fixture/bbs_fixture.h"
#include "platform/files/io_status.h"
#include "platform/files/posix_file_system.h"

namespace vendol {
namespace {

// What a read of a block, or a size, gives: the count, or -1 when it failed.
int64_t BlockRead(RecordFile& file, void* buffer, size_t bytes) {
  int64_t got = 0;
  return file.ReadBlock(buffer, bytes, &got) ? got : -1;
}
int64_t RecordsIn(RecordFile& file) {
  int64_t records = 0;
  return file.SizeInRecords(&records) ? records : -1;
}
int64_t BytesIn(RecordFile& file) {
  int64_t bytes = 0;
  return file.SizeInBytes(&bytes) ? bytes : -1;
}

using fixture::ReadFile;
using fixture::TempDir;
using fixture::WriteFile;

class RecordFileTest : public ::testing::Test {
 protected:
  IoStatus io;
  TempDir dir;
  PosixFileSystem fs;
};

TEST_F(RecordFileTest, ReadsWholeRecordsAndFailsOnPartialOne) {
  WriteFile(dir.Path("a.mix"), std::string(60, 'x'));  // two records and 10 bytes
  RecordFile file(fs, 25, io);
  ASSERT_TRUE(file.OpenExisting(dir.Path("a.mix")));
  EXPECT_EQ(RecordsIn(file), 2);
  char record[25];
  EXPECT_TRUE(file.ReadRecord(record));
  EXPECT_TRUE(file.ReadRecord(record));
  EXPECT_FALSE(io.HasCause());
  EXPECT_FALSE(file.ReadRecord(record));
  EXPECT_FALSE(io.TakeCause().empty());
  EXPECT_FALSE(io.HasCause()) << "the test takes the kept cause";
}

TEST_F(RecordFileTest, PendingFailureSurvivesLaterSuccess) {
  RecordFile file(fs, 25, io);
  EXPECT_FALSE(file.OpenExisting(dir.Path("missing.mix")));
  WriteFile(dir.Path("b.mix"), std::string(25, 'y'));
  EXPECT_TRUE(file.OpenExisting(dir.Path("b.mix")));
  EXPECT_TRUE(io.HasCause());
}

TEST_F(RecordFileTest, BlockReadReportsShortCountWithoutFailure) {
  WriteFile(dir.Path("t.brd"), "0123456789");
  RecordFile file(fs, 1, io);
  ASSERT_TRUE(file.OpenExisting(dir.Path("t.brd")));
  ASSERT_TRUE(file.Seek(6));
  char buffer[344];
  EXPECT_EQ(BlockRead(file, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_FALSE(io.HasCause());
  ASSERT_TRUE(file.Seek(100));
  EXPECT_EQ(BlockRead(file, buffer, 10), 0);
  EXPECT_FALSE(file.Seek(-1));
  EXPECT_TRUE(io.HasCause());
}

TEST_F(RecordFileTest, BufferedWritesInterleavedWithSeeksAndReads) {
  RecordFile file(fs, 1, io);
  ASSERT_TRUE(file.Create(dir.Path("w.msg")));
  EXPECT_TRUE(file.WriteBlock("hello world", 11));
  ASSERT_TRUE(file.Seek(6));
  EXPECT_TRUE(file.WriteBlock("WORLD", 5));
  ASSERT_TRUE(file.Seek(0));
  char buffer[11];
  EXPECT_EQ(BlockRead(file, buffer, 11), 11);
  EXPECT_EQ(std::string(buffer, 11), "hello WORLD");
  ASSERT_TRUE(file.Seek(5));
  EXPECT_TRUE(file.Truncate());
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(io.HasCause());
  EXPECT_EQ(ReadFile(dir.Path("w.msg")), "hello");
}

TEST_F(RecordFileTest, LargeBlocksBypassTheBuffersIntact) {
  std::string big(700000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  RecordFile out(fs, 1, io);
  ASSERT_TRUE(out.Create(dir.Path("big")));
  ASSERT_TRUE(out.WriteBlock(big.data(), 1000));
  ASSERT_TRUE(out.WriteBlock(big.data() + 1000, big.size() - 1000));
  ASSERT_TRUE(out.Close());
  RecordFile in(fs, 1, io);
  ASSERT_TRUE(in.OpenForReading(dir.Path("big")));
  std::string back(big.size(), '\0');
  ASSERT_EQ(BlockRead(in, back.data(), 10), 10);
  ASSERT_EQ(BlockRead(in, back.data() + 10, back.size() - 10), static_cast<int64_t>(back.size() - 10));
  EXPECT_TRUE(back == big);
}

TEST_F(RecordFileTest, CreateReplacesASymbolicLinkInsteadOfFollowingIt) {
  WriteFile(dir.Path("victim"), "precious");
  ASSERT_EQ(::symlink(dir.Path("victim").c_str(), dir.Path("TEMP$$$$.IDX").c_str()), 0);
  RecordFile file(fs, 25, io);
  ASSERT_TRUE(file.Create(dir.Path("TEMP$$$$.IDX")));
  EXPECT_TRUE(file.WriteBlock("x", 1));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(dir.Path("victim")), "precious");
  EXPECT_EQ(ReadFile(dir.Path("TEMP$$$$.IDX")), "x");
}

TEST_F(RecordFileTest, OpeningAnOpenFileClosesItFirst) {
  WriteFile(dir.Path("one"), "1");
  WriteFile(dir.Path("two"), "22");
  RecordFile file(fs, 1, io);
  ASSERT_TRUE(file.OpenExisting(dir.Path("one")));
  ASSERT_TRUE(file.OpenExisting(dir.Path("two")));
  EXPECT_EQ(BytesIn(file), 2);
}

// A file about to be removed is closed without its buffered bytes going to disk:
// what was written out before stays, what the buffer held does not.
TEST_F(RecordFileTest, AnAbandonedFileKeepsOnlyWhatWasWrittenOut) {
  RecordFile file(fs, 1, io);
  ASSERT_TRUE(file.Create(dir.Path("gone")));
  ASSERT_TRUE(file.WriteBlock("kept", 4));
  ASSERT_TRUE(file.Flush());
  ASSERT_TRUE(file.WriteBlock("dropped", 7));
  EXPECT_TRUE(file.Abandon());
  EXPECT_EQ(ReadFile(dir.Path("gone")), "kept");
  EXPECT_TRUE(file.Abandon()) << "abandoning a closed file";
}

}  // namespace
}  // namespace vendol
