#include "pack/packed_size.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "fixture/faulty_file_system.h"
#include "fixture/pack_harness.h"
#include "platform/files/io_status.h"
#include "platform/files/posix_file_system.h"

namespace vendol {
namespace {

using fixture::Base;
using fixture::Placement;
using packtest::HarnessOptions;
using packtest::PackHarness;

constexpr int64_t kHeader = static_cast<int64_t>(kHeaderSize);

// A table of records at the given header positions, read in that order, those at
// the removed places then taken out as processing would.
struct TableCase {
  const char* name;
  std::vector<int32_t> positions;
  std::vector<size_t> removed;
  int64_t oldBytes;
  int64_t total;  // -1: not told
};

const TableCase kTables[] = {
    {"BackToBack", {0, 400, 1000}, {}, 1500, 1500},
    {"RemovedOnesStillTellWhereTheirNeighboursEnd", {0, 400, 1000}, {1}, 1500, 400 + 500},
    {"LastRemoved", {0, 400, 1000}, {2}, 1500, 1000},
    {"NoneLeft", {0, 400}, {0, 1}, 800, 0},
    {"HeaderOnlyMessages", {0, kHeader, 2 * kHeader}, {}, 3 * kHeader, 3 * kHeader},
    {"NextBeginsInsideAHeader", {0, 100, 1000}, {}, 1500, -1},
    {"NextBeginsBefore", {1000, 0, 400}, {}, 1500, -1},
    {"FurtherThanTheLongestMessage", {0, 70000}, {}, 70500, -1},
    {"OldFileEndsInsideTheLastHeader", {0, 400}, {}, 500, -1},
    {"OldFileEndsFurtherThanTheLongestMessage", {0, 400}, {}, 400 + kHeader + 65536, -1},
    {"AHeaderBeforeTheFileStart", {-400, 0}, {}, 400, -1},
};

class PackedSizeTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(PackedSizeTableTest, TellsThePackedSizeOnlyWhereEveryMessageLiesBackToBack) {
  const TableCase& c = GetParam();
  MemoryBudget memory;
  IndexTable table(memory, static_cast<int32_t>(c.positions.size()), 0);
  for (size_t i = 0; i < c.positions.size(); ++i) {
    IndexRecord record;
    record.headerPos = c.positions[i];
    ASSERT_TRUE(table.Add(record, static_cast<uint16_t>(i + 1)));
  }
  // Removed from the last place first, so that the places stay those of the reading.
  for (auto at = c.removed.rbegin(); at != c.removed.rend(); ++at) {
    IndexEntry* previous = nullptr;
    IndexEntry* entry = table.First();
    for (size_t i = 0; i < *at; ++i) {
      previous = entry;
      entry = table.Next(*entry);
    }
    (void)table.Remove(previous, *entry);
  }
  EXPECT_EQ(PackedSizeOf(table).Total(c.oldBytes), c.total);
}

INSTANTIATE_TEST_SUITE_P(Tables, PackedSizeTableTest, ::testing::ValuesIn(kTables),
                         [](const ::testing::TestParamInfo<TableCase>& param) { return std::string(param.param.name); });

// Records the space set aside for the new message file and the cuts of it.
class SpaceRecorder final : public ForwardingFileSystem {
 public:
  explicit SpaceRecorder(FileSystem& inner) : ForwardingFileSystem(inner) {}
  IoResult Preallocate(int fd, int64_t offset, int64_t length) override {
    asked.push_back(offset + length);
    return inner().Preallocate(fd, offset, length);
  }
  IoResult Truncate(int fd, int64_t length) override {
    ++cuts;
    return inner().Truncate(fd, length);
  }
  std::vector<int64_t> asked;  // the end of each reservation
  int cuts = 0;
};

Base LaidOut(Placement placement) {
  Base base;
  base.fileName = "SPACE";
  base.placement = placement;
  for (int i = 0; i < 40; ++i) {
    fixture::Message m;
    m.text = std::string(static_cast<size_t>(i * 997 % 5000), static_cast<char>('a' + i % 26));
    m.status = i % 3 == 1 ? fixture::kDeleted : 0;
    base.messages.push_back(m);
  }
  return base;
}

struct LayoutCase {
  const char* name;
  Placement placement;
  bool toTheByte;  // the only reservation is the packed file's size, and nothing is cut
};

class PackedSizeWriterTest : public ::testing::TestWithParam<std::tuple<LayoutCase, bool>> {};

// A base laid out back to back has its new message file's space set aside to the
// byte, so the writer cuts nothing; one laid out otherwise is set aside by its
// surviving share (or the writer's batch) and cut where that was more. Either way
// the file keeps no space past what was written.
TEST_P(PackedSizeWriterTest, SetsAsideThePackedSizeWhereTheIndexTellsIt) {
  const auto& [layout, lean] = GetParam();
  PosixFileSystem posix;
  SpaceRecorder fs(posix);
  PackHarness harness(LaidOut(layout.placement), HarnessOptions{.fs = &fs});
  ASSERT_TRUE(harness.Process());
  ASSERT_TRUE(lean ? harness.WriteLean() : harness.WriteFast());
  if (fs.asked.empty()) GTEST_SKIP() << "no space is set aside here";
  const auto size = static_cast<int64_t>(harness.TempText().size());
  if (layout.toTheByte) {
    EXPECT_EQ(fs.asked, std::vector<int64_t>{size});
    EXPECT_EQ(fs.cuts, 0);
  }
  // Nothing set aside is left past the end.
  struct stat info {};
  ASSERT_EQ(::stat(harness.TempTextPath().c_str(), &info), 0);
  EXPECT_LE(static_cast<int64_t>(info.st_blocks) * 512, (size + 4095) / 4096 * 4096);
  EXPECT_FALSE(harness.files().io.HasCause());
}

const LayoutCase kLayouts[] = {
    {"Packed", Placement::Packed, true},
    {"Gaps", Placement::Gaps, false},
    {"Reversed", Placement::Reversed, false},
    {"TextsFirst", Placement::TextsFirst, false},
};

INSTANTIATE_TEST_SUITE_P(Layouts, PackedSizeWriterTest, ::testing::Combine(::testing::ValuesIn(kLayouts), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<LayoutCase, bool>>& param) {
                           return std::string(std::get<0>(param.param).name) + (std::get<1>(param.param) ? "Lean" : "Fast");
                         });

}  // namespace
}  // namespace vendol
