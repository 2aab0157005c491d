/*
 * Checks reading and writing of text files whose lines end in CR LF and which may carry a 0x1A
 * end-of-file mark. TextReader and TextWriter work through a FileSystem, either the real one or
 * one with injected faults, and leave the cause of a failure in the IoStatus they were given. A
 * test takes that cause before going on, so that the next failure is judged by its own.
 */
#include "platform/files/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/bbs_fixture.h"
#include "fixture/faulty_file_system.h"
#include "platform/files/io_status.h"
#include "platform/files/posix_file_system.h"

namespace vendol {
namespace {

using fixture::FaultyFileSystem;
using fixture::FsOp;
using fixture::ReadFile;
using fixture::TempDir;
using fixture::WriteFile;

std::vector<std::string> ReadAllLines(FileSystem& fs, const std::string& path) {
  IoStatus io;
  TextReader reader(fs, io);
  EXPECT_TRUE(reader.Open(path));
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(&line)) lines.push_back(line);
  return lines;
}

TEST(TextReaderTest, LineEndsAndEndOfFileMark) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // CR, LF and CR LF each end one line, so CR CR LF after a gives a and an empty line. Text after
  // the mark is not read. The literals are split after \x1A because a following c or a would be
  // read as another hex digit.
  const std::vector<Case> cases = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"a\r\nb\x1A" "c\r\n", {"a", "b"}},
      {"\x1A" "a\r\n", {}},
      {"a\r\r\nb", {"a", "", "b"}},
  };
  TempDir dir;
  PosixFileSystem fs;
  for (const Case& c : cases) {
    WriteFile(dir.Path("t.txt"), c.bytes);
    EXPECT_EQ(ReadAllLines(fs, dir.Path("t.txt")), c.lines) << "bytes: " << c.bytes;
  }
}

TEST(TextReaderTest, LongLinesAreCutAt255) {
  TempDir dir;
  PosixFileSystem fs;
  // The 45 characters beyond the limit are dropped up to the line end; they do not come back as a
  // line of their own.
  WriteFile(dir.Path("t.txt"), std::string(300, 'x') + "\r\nnext\r\n");
  const auto lines = ReadAllLines(fs, dir.Path("t.txt"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "next");
}

TEST(TextWriterTest, AppendReplacesEndOfFileMarkInLast128Bytes) {
  IoStatus io;
  TempDir dir;
  PosixFileSystem fs;
  struct Case {
    std::string before;
    std::string after;
  };
  // With 200 bytes behind it, the mark sits at offset 0 of a 201-byte file, while the last 128
  // bytes begin at offset 73. A mark inside that range is cut off together with everything after
  // it.
  const std::string far(200, 'f');
  const std::vector<Case> cases = {
      {"old\r\n", "old\r\nnew\r\n"},
      {"old", "oldnew\r\n"},
      {"old\r\n\x1A", "old\r\nnew\r\n"},
      {"old\x1A junk", "oldnew\r\n"},
      {"\x1A" + far, "\x1A" + far + "new\r\n"},  // a mark further back is text
  };
  for (const Case& c : cases) {
    WriteFile(dir.Path("log"), c.before);
    TextWriter writer(fs, io);
    ASSERT_TRUE(writer.OpenAppend(dir.Path("log")));
    EXPECT_TRUE(writer.WriteLine("new"));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(ReadFile(dir.Path("log")), c.after);
  }
  // The same IoStatus served all the cases, so this covers every one of them.
  EXPECT_FALSE(io.HasCause());
}

TEST(TextWriterTest, CreateAndAppendFailures) {
  IoStatus io;
  TempDir dir;
  PosixFileSystem fs;
  TextWriter writer(fs, io);
  // Appending does not create a missing file; only Create does.
  EXPECT_FALSE(writer.OpenAppend(dir.Path("missing")));
  EXPECT_FALSE(io.TakeCause().empty());
  EXPECT_FALSE(writer.Create(dir.Path("no/such/dir/log")));
  EXPECT_FALSE(io.TakeCause().empty());
  ASSERT_TRUE(writer.Create(dir.Path("fresh")));
  EXPECT_TRUE(writer.WriteLine(""));
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(ReadFile(dir.Path("fresh")), "\r\n");
}

// Reporting by result: a failure is told by the result and its kept cause, and
// nothing is left behind for whoever tests next once the cause is taken.
class TextFileByResultTest : public ::testing::Test {
 protected:
  void ExpectCauseOnly(const std::string& operation, const std::string& name) {
    EXPECT_TRUE(io.HasCause());
    const IoCause cause = io.TakeCause();
    EXPECT_EQ(cause.operation, operation);
    EXPECT_EQ(cause.path, dir_.Path(name));
  }

  IoStatus io;
  TempDir dir_;
  FaultyFileSystem fs_;
};

TEST_F(TextFileByResultTest, FailedWriteKeepsItsCauseOnly) {
  TextWriter writer(fs_, io);
  ASSERT_TRUE(writer.Create(dir_.Path("out.txt")));
  // Added after Create so that the opening succeeds and only later writes fail.
  fs_.AddFault({FsOp::Write, "", 0, -1});
  // The line only reaches the buffer, so success here does not mean it is on disk. The error comes
  // out when Close writes the buffer, which is why the result of Close has to be checked.
  EXPECT_TRUE(writer.WriteLine("kept in the buffer"));
  EXPECT_FALSE(writer.Close());
  ExpectCauseOnly("write", "out.txt");
  EXPECT_FALSE(writer.Write("after the close"));
}

TEST_F(TextFileByResultTest, FailedReadIsToldFromTheEnd) {
  WriteFile(dir_.Path("in.txt"), "one\r\n");
  TextReader reader(fs_, io);
  ASSERT_TRUE(reader.Open(dir_.Path("in.txt")));
  fs_.AddFault({FsOp::Read, "", 0, -1});
  std::string line;
  // ReadLine returns false at the end of the file too; only ReadFailed tells the two apart.
  EXPECT_FALSE(reader.ReadLine(&line));
  EXPECT_TRUE(reader.ReadFailed());
  ExpectCauseOnly("read", "in.txt");
  ASSERT_TRUE(reader.Open(dir_.Path("in.txt")));
  EXPECT_FALSE(reader.ReadFailed());  // a fresh open starts clean
}

TEST_F(TextFileByResultTest, AppendThatCannotReadTheEndFailsWithACause) {
  WriteFile(dir_.Path("log.txt"), "old\r\n");
  TextWriter writer(fs_, io);
  // Appending has to read the tail of the file to look for the mark, so a read fault stops it
  // before anything is written.
  fs_.AddFault({FsOp::Read, "", 0, -1});
  EXPECT_FALSE(writer.OpenAppend(dir_.Path("log.txt")));
  EXPECT_FALSE(writer.IsOpen());
  ExpectCauseOnly("read", "log.txt");
}

}  // namespace
}  // namespace vendol
