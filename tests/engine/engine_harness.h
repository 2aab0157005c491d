#pragma once
// What the engine's tests stand on: a headless status screen, a platform with a
// budget and keyboard of the test's choosing, and a base written to a temporary
// directory and opened the way the base loop opens it.
#include <memory>
#include <string>

#include "core/run_results.h"
#include "engine/base_files.h"
#include "engine/index_table.h"
#include "engine/pack_context.h"
#include "engine/pack_session.h"
#include "engine/pack_writers.h"
#include "fixture/bbs_fixture.h"
#include "fixture/fixed_clock.h"
#include "fixture/scripted_keyboard.h"
#include "platform/platform.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "screen/colour_table.h"
#include "screen/status_screen.h"

namespace vendol::enginetest {

// The fields of the status panel, as text with trailing spaces removed.
std::string ScreenField(const ScreenBuffer& screen, int row, int fromColumn, int toColumn);

constexpr int kPackingRow = 20;
constexpr int kWritingRow = 21;

struct ScreenView {
  explicit ScreenView(StatusScreen& screen) : buffer(screen.screen()) {}
  std::string BarMessage(int row) const { return ScreenField(buffer, row, 13, 42); }
  std::string Counter(int row) const { return ScreenField(buffer, row, 53, 77); }
  std::string LastError() const { return ScreenField(buffer, 22, 16, 52); }
  std::string Activity() const { return ScreenField(buffer, 17, 14, 46); }
  std::string BottomRow() const { return ScreenField(buffer, 25, 1, 41); }
  const ScreenBuffer& buffer;
};

// A status screen drawn as at the start of a run, on a console that shows nothing.
class HeadlessScreen {
 public:
  HeadlessScreen();
  StatusScreen& screen() { return screen_; }
  Console& console() { return *console_; }
  ScreenView view() { return ScreenView(screen_); }

 private:
  std::string sink_;
  std::unique_ptr<Console> console_;
  ColourTable colours_;
  StatusScreen screen_;
};

struct HarnessOptions {
  size_t memoryBytes = MemoryBudget::kDefaultBytes;
  Keyboard* keyboard = nullptr;  // none: a keyboard without keys
  FileSystem* fs = nullptr;      // none: the POSIX file system
};

// One base on disk, its four files open and its index read into a table, as the
// base loop leaves them before index processing.
class PackHarness {
 public:
  explicit PackHarness(const fixture::Base& base, HarnessOptions options = {});

  // Runs index processing on the table.
  bool Process();
  // Each writes the table out, ends the pack as the pack does when the writer did
  // not finish, and applies the report to the base, as the base loop does.
  bool WriteLean() { return Applied(WritePackedBaseLean(context_, table_)) == WriterEnd::Done; }
  bool WriteFast() { return Applied(WritePackedBaseFast(context_, table_)) == WriterEnd::Done; }
  // Leaves only `bytes` of the budget free, by taking the rest as ballast.
  void LeaveFree(size_t bytes);

  std::string IndexPath() const { return dir_.Path(base_.fileName + ".MIX"); }
  std::string TextPath() const { return dir_.Path(base_.fileName + ".BRD"); }
  std::string TempIndexPath() const { return dir_.Path("TEMP$$$$.IDX"); }
  std::string TempTextPath() const { return dir_.Path("TEMP$$$$.MSG"); }
  std::string TempIndex() const { return fixture::ReadFile(TempIndexPath()); }
  std::string TempText() const { return fixture::ReadFile(TempTextPath()); }
  // Closes the four files so that what was written can be read back.
  void CloseFiles();

  IndexTable& table() { return table_; }
  RunResults& results() { return results_; }
  BaseResult& result() { return results_.Current(); }
  MemoryBudget& memory() { return memory_; }
  StatusScreen& screen() { return headless_.screen(); }
  ScreenView view() { return headless_.view(); }
  PackContext& context() { return context_; }
  BaseFiles& files() { return files_; }

 private:
  void ReadIndex();
  WriterEnd Applied(WriterEnd end);

  fixture::TempDir dir_;
  fixture::Base base_;
  HeadlessScreen headless_;
  ScriptedKeyboard noKeys_;
  FixedClock clock_{DateTime{}};
  MemoryBudget memory_;
  Platform platform_;
  RunResults results_;
  BaseFiles files_;
  BaseReport report_;
  PackContext context_;
  IndexTable table_;
};

}  // namespace vendol::enginetest
