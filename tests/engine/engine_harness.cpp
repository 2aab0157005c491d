/*
 * Puts a base on disk and opens it so that a test can run index processing and a writer without a
 * real terminal. The constructor writes the base, opens its four files and loads the index into
 * the table. Process is then run on that table before a writer, and each writer's result goes
 * through Applied, which moves the shared report into the run's results. CloseFiles comes last,
 * before the written files are read back.
 */
#include "engine_harness.h"

#include <stdexcept>
#include <utility>

#include "engine/base_records.h"
#include "engine/process_index.h"
#include "fixture/capturing_console.h"
#include "platform/files/io_status.h"
#include "platform/files/posix_file_system.h"

namespace vendol::enginetest {

std::string ScreenField(const ScreenBuffer& screen, int row, int fromColumn, int toColumn) {
  std::string text = screen.RowText(row, fromColumn, toColumn);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

HeadlessScreen::HeadlessScreen()
    : console_(MakeCapturingConsole(&sink_)), screen_(*console_, colours_) {
  BaseSelection selection;
  selection.set(1);
  screen_.DrawMainScreen(selection, false, false, false, "");
}

// Members are initialised in the order the class declares them, not the order here: memory_ and
// headless_ must stay declared before platform_, and platform_ before files_ and context_.
PackHarness::PackHarness(const fixture::Base& base, HarnessOptions options)
    : base_(base),
      memory_(options.memoryBytes),
      platform_{options.fs != nullptr ? *options.fs : DefaultFileSystem(), clock_, memory_,
                options.keyboard != nullptr ? *options.keyboard : noKeys_, headless_.console()},
      files_(platform_.fs),
      context_{platform_, headless_.screen(), files_, report_},
      table_(memory_, 0, base.messageLimit) {
  fixture::WriteBase(dir_.path(), base_);
  results_.currentBase = 1;
  files_.SetPaths(dir_.path() + "/", base_.fileName);
  // Every file is tried, as a run would.
  bool opened = files_.index.OpenExisting(files_.indexPath).ok();
  opened = files_.text.OpenExisting(files_.textPath) && opened;
  opened = files_.tempIndex.Create(files_.tempIndexPath) && opened;
  opened = files_.tempText.Create(files_.tempTextPath) && opened;
  if (!opened) throw std::runtime_error("cannot open the base's files");
  ReadIndex();
}

void PackHarness::ReadIndex() {
  int64_t count = 0;
  if (!files_.index.SizeInRecords(&count)) throw std::runtime_error("cannot read the index");
  table_.messageCount = static_cast<int32_t>(count);
  IndexRecordBytes raw{};
  // Records are read one after another from the start of the file and numbered from 1.
  for (int64_t i = 1; i <= count; ++i) {
    if (!files_.index.ReadRecord(raw.data())) throw std::runtime_error("cannot read the index");
    if (!table_.Add(DecodeIndexRecord(raw), static_cast<uint16_t>(i))) {
      throw std::runtime_error("no memory for the index");
    }
  }
}

bool PackHarness::Process() {
  int32_t& removed = results_.Base(1).removedCount;
  const bool packable = ProcessIndex(table_, removed, headless_.screen()) == IndexProcessing::Packable;
  // A negative count is not a number of removed messages and stays out of the report.
  if (removed >= 0) report_.removed = removed;
  return packable;
}

WriterEnd PackHarness::Applied(WriterEnd end) {
  // A writer that did not finish ends the pack, and with it the table and the
  // temporary files.
  if (end != WriterEnd::Done) {
    table_.Free();
    DiscardTempFiles(context_);
  }
  // The exchange leaves an empty report behind, so a second writer on the same harness does not
  // apply the first one's figures again.
  ApplyBaseReport(results_, results_.Base(1), headless_.screen(), std::exchange(report_, BaseReport{}));
  return end;
}

void PackHarness::LeaveFree(size_t bytes) {
  // With 1000 bytes free and 300 asked for, 700 are taken; with 300 or fewer free, nothing is.
  if (memory_.TotalFree() > bytes) memory_.Take(memory_.TotalFree() - bytes);
}

void PackHarness::CloseFiles() {
  bool closed = files_.index.Close().ok();
  closed = files_.text.Close() && closed;
  closed = files_.tempIndex.Close() && closed;
  closed = files_.tempText.Close() && closed;
  if (!closed) throw std::runtime_error("cannot close the base's files");
}

}  // namespace vendol::enginetest
