/*
 * Checks buffered access to files made of records of a fixed size: reading, writing, seeking,
 * cutting and closing, over real files in a temporary directory. Seek, Position and SizeInRecords
 * count in records, so most tests use a record size of 1 to work in bytes. The cause of a failure
 * goes to the IoStatus given to the file and stays there until it is taken. The last tests put a
 * recording file system in between, to see which ranges a long read lets go of from memory.
 */
#include "platform/files/record_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "fixture/bbs_fixture.h"
#include "platform/files/forwarding_file_system.h"
#include "platform/files/io_status.h"
#include "platform/files/posix_file_system.h"

namespace vendol {
namespace {

// What a read of a block, or a size, gives: the count, or -1 when it failed.
int64_t BlockRead(RecordFile& file, void* buffer, size_t bytes) {
  // A count is never negative, so -1 cannot be taken for one; 0 stays free to mean the end of the
  // file.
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

// Each test makes its RecordFile as a local, which is destroyed before these members, so the
// status and file system it was built on outlive it.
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
  // 60 / 25 = 2: the 10 bytes left over are not counted as a record.
  EXPECT_EQ(RecordsIn(file), 2);
  char record[25];
  EXPECT_TRUE(file.ReadRecord(record));
  EXPECT_TRUE(file.ReadRecord(record));
  EXPECT_FALSE(io.HasCause());
  // Only 10 of 25 bytes are left. A partial record is a failure with a cause, not an end of file
  // passed over in silence.
  EXPECT_FALSE(file.ReadRecord(record));
  EXPECT_FALSE(io.TakeCause().empty());
  EXPECT_FALSE(io.HasCause()) << "the test takes the kept cause";
}

TEST_F(RecordFileTest, PendingFailureSurvivesLaterSuccess) {
  RecordFile file(fs, 25, io);
  EXPECT_FALSE(file.OpenExisting(dir.Path("missing.mix")));
  WriteFile(dir.Path("b.mix"), std::string(25, 'y'));
  EXPECT_TRUE(file.OpenExisting(dir.Path("b.mix")));
  // The second open succeeded, yet the cause of the first stays, so a caller may run several steps
  // and look once at the end.
  EXPECT_TRUE(io.HasCause());
}

TEST_F(RecordFileTest, BlockReadReportsShortCountWithoutFailure) {
  WriteFile(dir.Path("t.brd"), "0123456789");
  RecordFile file(fs, 1, io);
  ASSERT_TRUE(file.OpenExisting(dir.Path("t.brd")));
  // From byte 6 of 10 only 4 are left. Unlike ReadRecord, ReadBlock returns the short count and
  // leaves no cause.
  ASSERT_TRUE(file.Seek(6));
  char buffer[344];
  EXPECT_EQ(BlockRead(file, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_FALSE(io.HasCause());
  // Seeking past the end is allowed and the read there gives 0 bytes; only a negative position is
  // refused.
  ASSERT_TRUE(file.Seek(100));
  EXPECT_EQ(BlockRead(file, buffer, 10), 0);
  EXPECT_FALSE(file.Seek(-1));
  EXPECT_TRUE(io.HasCause());
}

// A straight read leaves the windows as they were: a read through them after it
// still gives the file's bytes, and it is short at the end without failing.
TEST_F(RecordFileTest, AStraightReadGoesToTheBufferAndLeavesTheWindowsAlone) {
  WriteFile(dir.Path("s.brd"), "0123456789abcdef");
  RecordFile file(fs, 1, io);
  ASSERT_TRUE(file.OpenExisting(dir.Path("s.brd")));
  char buffer[16] = {};
  ASSERT_TRUE(file.Seek(2));
  EXPECT_EQ(BlockRead(file, buffer, 3), 3);  // the window now holds the file from byte 2
  int64_t got = -1;
  ASSERT_TRUE(file.ReadStraight(10, buffer, 4, &got));
  EXPECT_EQ(got, 4);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  // 10 + 4: a straight read moves the position as well, so a caller that wants to go on elsewhere
  // has to seek.
  EXPECT_EQ(file.Position(), 14);
  // The buffer takes 16 bytes, but from 12 only 16 - 12 = 4 are left.
  ASSERT_TRUE(file.ReadStraight(12, buffer, sizeof buffer, &got));
  EXPECT_EQ(got, 4);
  EXPECT_EQ(std::string(buffer, 4), "cdef");
  // Bytes 5 to 10 overlap what the window held before the straight reads; a window filled with
  // their bytes would show here.
  ASSERT_TRUE(file.Seek(5));
  EXPECT_EQ(BlockRead(file, buffer, 6), 6);
  EXPECT_EQ(std::string(buffer, 6), "56789a");
  EXPECT_FALSE(io.HasCause());
  EXPECT_FALSE(file.ReadStraight(-1, buffer, 1, &got));
  // A refused read sets the count to 0, so the 4 from the read before cannot be taken for its
  // result.
  EXPECT_EQ(got, 0);
  EXPECT_TRUE(io.HasCause());
}

TEST_F(RecordFileTest, BufferedWritesInterleavedWithSeeksAndReads) {
  RecordFile file(fs, 1, io);
  ASSERT_TRUE(file.Create(dir.Path("w.msg")));
  EXPECT_TRUE(file.WriteBlock("hello world", 11));
  // Goes back over bytes just written: the new ones have to replace "world", and the read from 0
  // has to see both writes.
  ASSERT_TRUE(file.Seek(6));
  EXPECT_TRUE(file.WriteBlock("WORLD", 5));
  ASSERT_TRUE(file.Seek(0));
  char buffer[11];
  EXPECT_EQ(BlockRead(file, buffer, 11), 11);
  EXPECT_EQ(std::string(buffer, 11), "hello WORLD");
  // Truncate cuts at the current position, so this seek decides the length: 5 bytes, "hello".
  ASSERT_TRUE(file.Seek(5));
  EXPECT_TRUE(file.Truncate());
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(io.HasCause());
  EXPECT_EQ(ReadFile(dir.Path("w.msg")), "hello");
}

TEST_F(RecordFileTest, LargeBlocksBypassTheBuffersIntact) {
  std::string big(700000, '\0');
  // The pattern repeats every 251 bytes, a prime, so a block put at the wrong multiple of a power
  // of two does not match by chance.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  RecordFile out(fs, 1, io);
  ASSERT_TRUE(out.Create(dir.Path("big")));
  ASSERT_TRUE(out.WriteBlock(big.data(), 1000));
  // The first 1000 bytes may still be buffered when this large block arrives; they have to reach
  // the file before it.
  ASSERT_TRUE(out.WriteBlock(big.data() + 1000, big.size() - 1000));
  ASSERT_TRUE(out.Close());
  RecordFile in(fs, 1, io);
  ASSERT_TRUE(in.OpenForReading(dir.Path("big")));
  std::string back(big.size(), '\0');
  ASSERT_EQ(BlockRead(in, back.data(), 10), 10);
  ASSERT_EQ(BlockRead(in, back.data() + 10, back.size() - 10), static_cast<int64_t>(back.size() - 10));
  // Compared inside EXPECT_TRUE so that a failure does not print 700000 bytes.
  EXPECT_TRUE(back == big);
}

TEST_F(RecordFileTest, CreateReplacesASymbolicLinkInsteadOfFollowingIt) {
  WriteFile(dir.Path("victim"), "precious");
  // The link waits under the name that Create is about to use. Opening through it would empty
  // "victim"; Create has to put a new file in the place of the link.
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
  // Two bytes, the size of "two": the object now stands for the second file.
  EXPECT_EQ(BytesIn(file), 2);
}

// A file about to be removed is closed without its buffered bytes going to disk:
// what was written out before stays, what the buffer held does not.
TEST_F(RecordFileTest, AnAbandonedFileKeepsOnlyWhatWasWrittenOut) {
  RecordFile file(fs, 1, io);
  ASSERT_TRUE(file.Create(dir.Path("gone")));
  ASSERT_TRUE(file.WriteBlock("kept", 4));
  // The flush is the dividing line: "kept" is on disk, while the 7 bytes written next are still in
  // the buffer when the file is abandoned.
  ASSERT_TRUE(file.Flush());
  ASSERT_TRUE(file.WriteBlock("dropped", 7));
  EXPECT_TRUE(file.Abandon());
  EXPECT_EQ(ReadFile(dir.Path("gone")), "kept");
  EXPECT_TRUE(file.Abandon()) << "abandoning a closed file";
}

// Records what a file asks to let go of from memory: never what its next read
// reads.
class DropRecorder final : public ForwardingFileSystem {
 public:
  explicit DropRecorder(FileSystem& inner) : ForwardingFileSystem(inner) {}
  // Compares the end of the last drop with the start of this read: a drop up to 8000 followed by a
  // read at 7000 fails.
  IoResult ReadAt(int fd, void* buffer, size_t n, int64_t offset, int64_t* got) override {
    if (droppedUpTo_ >= 0) {
      EXPECT_LE(droppedUpTo_, offset) << "let go of what is read next";
    }
    // Cleared after one read, since a reader may later go back on purpose to what it let go of.
    droppedUpTo_ = -1;
    return inner().ReadAt(fd, buffer, n, offset, got);
  }
  void DropCache(int fd, int64_t offset, int64_t length) override {
    drops.emplace_back(offset, length);
    droppedUpTo_ = offset + length;
    inner().DropCache(fd, offset, length);
  }
  std::vector<std::pair<int64_t, int64_t>> drops;

 private:
  // The end of the range dropped since the last read, or -1 when there was none.
  int64_t droppedUpTo_ = -1;
};

// Reads the file from `from` to its end in blocks of `block` bytes; the bytes read.
std::string ReadToEnd(RecordFile& file, int64_t from, size_t block) {
  std::string all;
  std::string buffer(block, '\0');
  EXPECT_TRUE(file.Seek(from));
  // Starts at 1 only to enter the loop; a read of 0 bytes at the end of the file stops it. A
  // failed read returns an empty string, which the callers' comparisons then catch.
  for (int64_t got = 1; got > 0;) {
    if (!file.ReadBlock(buffer.data(), block, &got)) return "";
    all.append(buffer.data(), static_cast<size_t>(got));
  }
  return all;
}

TEST_F(RecordFileTest, AReaderThatMovesForwardLetsGoOfWhatItLeftBehindInSteps) {
  constexpr int64_t kMiB = int64_t{1} << 20;
  std::string bytes(static_cast<size_t>(20 * kMiB), 'b');
  // A varying letter every 4099 bytes. The distance is no multiple of a page, so a block read from
  // the wrong place shows in the comparison.
  for (size_t i = 0; i < bytes.size(); i += 4099) bytes[i] = static_cast<char>('a' + i % 26);
  WriteFile(dir.Path("OLD.BRD"), bytes);
  for (size_t block : {size_t{300}, size_t{1} << 20}) {  // through the windows, and past them
    SCOPED_TRACE(block);
    DropRecorder recorder(fs);
    RecordFile file(recorder, 1, io);
    ASSERT_TRUE(file.OpenForReading(dir.Path("OLD.BRD")));
    file.DropBehindReads();
    EXPECT_TRUE(ReadToEnd(file, 0, block) == bytes);
    // Two drops for 20 MiB: the first starts at 0 and covers at least 8 MiB, the second starts
    // where it ended. So nothing is skipped and there is no call for each block of 300 bytes.
    ASSERT_EQ(recorder.drops.size(), 2u);
    EXPECT_EQ(recorder.drops[0].first, 0);
    EXPECT_EQ(recorder.drops[1].first, recorder.drops[0].second);
    EXPECT_GE(recorder.drops[0].second, 8 * kMiB);
    // Gone back to the start, it reads the same bytes, from the disk.
    recorder.drops.clear();
    EXPECT_TRUE(ReadToEnd(file, 0, block) == bytes);
    // The second pass does not drop again what the first let go of: a new drop, if there is one,
    // starts at 16 MiB or later.
    EXPECT_TRUE(recorder.drops.empty() || recorder.drops.front().first >= 16 * kMiB);
  }
}

TEST_F(RecordFileTest, AFileNotToldToLetGoKeepsEverything) {
  WriteFile(dir.Path("OLD.BRD"), std::string(size_t{20} << 20, 'k'));
  DropRecorder recorder(fs);
  RecordFile file(recorder, 1, io);
  ASSERT_TRUE(file.OpenForReading(dir.Path("OLD.BRD")));
  // The full size shows that the whole file was read, so the empty list of drops does not come
  // from a read that stopped early.
  EXPECT_EQ(ReadToEnd(file, 0, size_t{1} << 20).size(), size_t{20} << 20);
  EXPECT_TRUE(recorder.drops.empty());
}

}  // namespace
}  // namespace vendol
