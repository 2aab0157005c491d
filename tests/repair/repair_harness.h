#pragma once
// A base on disk, a headless status screen and the run's results, ready for one or
// more checks; the file system underneath can be told to fail chosen operations.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/run_options.h"
#include "core/run_results.h"
#include "fixture/bbs_fixture.h"
#include "fixture/capturing_console.h"
#include "pack/base_files.h"
#include "platform/files/forwarding_file_system.h"
#include "platform/files/io_status.h"
#include "platform/terminal/console.h"
#include "repair/check_and_repair.h"
#include "screen/colour_table.h"
#include "screen/status_screen.h"

namespace vendol::repair_test {

enum class Op { Open, Read, Write, Size, Truncate, Close };

// Forwards to the host file system, failing what it is told to fail with EIO, and
// counts the writes per file. Unlike a failure by operation count, a bad spot
// fails the same record however the file layer buffers its reads.
class BadSpotFileSystem final : public ForwardingFileSystem {
 public:
  // Fails the nth (from 1) operation of this kind on a path ending in suffix, or
  // every such operation when nth is 0.
  void FailOp(Op op, const std::string& suffix, int nth = 0) { rules_.push_back({op, suffix, nth, 0}); }
  // A bad spot in a file: a read starting at or past the byte fails, a read that
  // runs into it stops short before it.
  void FailReadsFrom(const std::string& suffix, int64_t offset) {
    badSpotSuffix_ = suffix;
    badSpot_ = offset;
  }
  int WritesTo(const std::string& suffix) const {
    int count = 0;
    for (const auto& [path, writes] : writes_) {
      if (EndsWith(path, suffix)) count += writes;
    }
    return count;
  }

  IoResult Open(const std::string& path, OpenKind kind, int* fd) override {
    *fd = -1;
    if (Hit(Op::Open, path)) return Eio("open", path);
    const IoResult opened = inner().Open(path, kind, fd);
    if (opened) paths_[*fd] = path;
    return opened;
  }
  IoResult ReadAt(int fd, void* buffer, size_t n, int64_t offset, int64_t* got) override {
    *got = 0;
    if (Hit(Op::Read, paths_[fd])) return Eio("read");
    if (badSpot_ >= 0 && EndsWith(paths_[fd], badSpotSuffix_)) {
      if (offset >= badSpot_) return Eio("read");
      if (offset + static_cast<int64_t>(n) > badSpot_) n = static_cast<size_t>(badSpot_ - offset);
    }
    return inner().ReadAt(fd, buffer, n, offset, got);
  }
  IoResult WriteAt(int fd, const void* buffer, size_t n, int64_t offset) override {
    if (Hit(Op::Write, paths_[fd])) return Eio("write");
    ++writes_[paths_[fd]];
    return inner().WriteAt(fd, buffer, n, offset);
  }
  IoResult Size(int fd, int64_t* size) override {
    *size = -1;
    return Hit(Op::Size, paths_[fd]) ? Eio("stat") : inner().Size(fd, size);
  }
  IoResult Truncate(int fd, int64_t length) override {
    return Hit(Op::Truncate, paths_[fd]) ? Eio("truncate") : inner().Truncate(fd, length);
  }
  IoResult Close(int fd) override {
    const std::string path = paths_[fd];
    paths_.erase(fd);
    const IoResult closed = inner().Close(fd);  // the descriptor is gone either way
    if (Hit(Op::Close, path)) return Eio("close");
    return closed;
  }

 private:
  struct Rule {
    Op op;
    std::string suffix;
    int nth;
    int seen;
  };
  static bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
  }
  static IoResult Eio(const char* operation, const std::string& path = "") {
    return IoResult::System(operation, path, EIO);
  }
  bool Hit(Op op, const std::string& path) {
    for (Rule& rule : rules_) {
      if (rule.op != op || !EndsWith(path, rule.suffix)) continue;
      ++rule.seen;
      if (rule.nth == 0 || rule.seen == rule.nth) return true;
    }
    return false;
  }

  std::vector<Rule> rules_;
  std::map<int, std::string> paths_;
  std::map<std::string, int> writes_;
  std::string badSpotSuffix_;
  int64_t badSpot_ = -1;
};

inline constexpr int kBase = 3;
inline constexpr size_t kStatusByte = 24;

class RepairTest : public ::testing::Test {
 protected:
  RepairTest() {
    BaseSelection selection;
    selection.set(kBase);
    screen.DrawMainScreen(selection, false, false, true, "");
    screen.ShowBase(1, "General");
    results.currentBase = kBase;
  }

  // Writes the base's files (packed: each header followed by its text) and
  // points the check at them.
  void WriteBase(const std::vector<fixture::Message>& messages) {
    fixture::Base base;
    base.fileName = "GENERAL";
    base.messages = messages;
    fixture::WriteBase(dir.path(), base);
    files.SetPaths(dir.path() + "/", base.fileName);
  }

  bool Check() {
    RepairContext context{results, options, results.Current(), screen, files};
    return CheckAndRepairBase(context);
  }

  std::string IndexBytes() const { return fixture::ReadFile(files.indexPath); }
  std::string TextBytes() const { return fixture::ReadFile(files.textPath); }
  static std::string Record(const std::string& index, size_t k) { return index.substr(k * kIndexRecordSize, kIndexRecordSize); }
  static uint8_t StatusOf(const std::string& index, size_t k) {
    return static_cast<uint8_t>(index.at(k * kIndexRecordSize + kStatusByte));
  }
  static std::string WithoutStatus(const std::string& record) { return record.substr(0, kStatusByte); }

  // Screen fields: the Fixing bar's message area, the last-error field, the bottom row.
  std::string FixingBarText() { return Trimmed(screen.screen().RowText(18, 13, 42)); }
  std::string LastErrorText() { return Trimmed(screen.screen().RowText(22, 16, 52)); }
  std::string BottomRow() { return Trimmed(screen.screen().RowText(25)); }

  BaseResult& base() { return results.Base(kBase); }

  static std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  fixture::TempDir dir;
  std::string consoleLines;
  std::unique_ptr<Console> console = MakeCapturingConsole(&consoleLines);
  ColourTable colours;
  StatusScreen screen{*console, colours};
  RunResults results;
  RunOptions options;
  BadSpotFileSystem fs;
  BaseFiles files{fs};
};

}  // namespace vendol::repair_test
