#include "repair/check_and_repair.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/base_records.h"
#include "platform/files/io_status.h"
#include "repair/message_validity.h"
#include "support/text_helpers.h"

namespace vendol {
namespace {

// One run of the bad-message check over one base. Every file operation is followed
// by the I/O check, which either lets the check go on or ends it through the
// truncation (truncateOnError) or the failure path.
class BaseCheck final {
 public:
  explicit BaseCheck(RepairContext& context) : context_(context) {}
  BaseCheck(const BaseCheck&) = delete;
  BaseCheck& operator=(const BaseCheck&) = delete;

  bool Run();

 private:
  // Where the check stands; only an error while checking a record after the first
  // has a record before it at which the index can be cut.
  enum class Stage { Opening, Records, Closing };

  bool OpenFiles();
  bool CheckRecord();
  bool CheckMessage(IndexRecord& record);
  bool Mark(IndexRecord& record);
  void ReportFindings();
  bool CloseFiles();

  // The I/O check: true when no file operation since the last check failed.
  // Otherwise the check has ended and outcome_ holds its result.
  bool IoOk();
  bool Truncate();
  bool TruncateIndexBeforeCurrent();
  bool FailWithIndexFinding();
  bool FailurePath();

  void RecordFinding();
  void AddToMarkedBadCount();
  void ShowProgress(BaseError error, int64_t current, int64_t total);

  RepairContext& context_;
  Stage stage_ = Stage::Opening;
  bool outcome_ = false;
  int64_t bad_ = 0;
  int64_t recordCount_ = 0;   // whole records in the .MIX file; a cut-off tail is not one
  int64_t textFileSize_ = 0;  // bytes in the .BRD file, the bound every header and text must lie within
  int64_t current_ = 0;       // the record being checked, from 0 in file order
  // Findings cover every record checked so far; the index finding wins.
  bool indexFinding_ = false;
  bool messageFinding_ = false;
};

bool BaseCheck::Run() {
  // The keyboard is not looked at while the check runs.
  context_.progress.ShowAbortHint(false);
  if (!OpenFiles()) return outcome_;
  stage_ = Stage::Records;
  for (int64_t record = 0; record < recordCount_; ++record) {
    current_ = record;
    if (!CheckRecord()) return outcome_;
  }
  ReportFindings();
  if (!CloseFiles()) return outcome_;
  AddToMarkedBadCount();
  context_.progress.ShowAbortHint(true);
  return true;
}

bool BaseCheck::OpenFiles() {
  BaseFiles& files = context_.files;
  // The message file is only ever read here.
  files.OpenBase(true);
  if (!IoOk()) return false;
  const int64_t records = files.index.SizeInRecords();
  const int64_t bytes = files.text.SizeInBytes();
  if (!IoOk()) return false;
  recordCount_ = records;
  textFileSize_ = bytes;
  return true;
}

bool BaseCheck::CheckRecord() {
  IndexRecordBytes bytes{};
  context_.files.index.ReadRecord(bytes.data());
  if (!IoOk()) return false;
  IndexRecord record = DecodeIndexRecord(bytes);
  if (IsIndexEntryValid(record.headerPos, record.refIndex, textFileSize_)) return CheckMessage(record);
  if (!Mark(record)) return false;
  ++bad_;
  indexFinding_ = true;
  return true;
}

bool BaseCheck::CheckMessage(IndexRecord& record) {
  RecordFile& text = context_.files.text;
  text.Seek(record.headerPos);
  if (!IoOk()) return false;
  MessageHeaderBytes bytes{};
  const int64_t got = text.ReadBlock(bytes.data(), bytes.size());
  if (!IoOk()) return false;
  const MessageHeader header = DecodeMessageHeader(bytes);
  if (!IsMessageValid(header.textPos, header.textLength, got, textFileSize_)) {
    if (!Mark(record)) return false;
    ++bad_;
    messageFinding_ = true;
  }
  if (current_ % 2 == 0) ShowProgress(BaseError::None, current_, recordCount_);
  return true;
}

// Everything but the status goes back as it was read.
bool BaseCheck::Mark(IndexRecord& record) {
  if (!MarkDeleted(record)) return true;
  RecordFile& index = context_.files.index;
  index.Seek(current_);
  if (!IoOk()) return false;
  // Written through at once, so that the check after the write tests this write
  // and a failing one cannot surface later against another record.
  const IndexRecordBytes bytes = EncodeIndexRecord(record);
  if (index.WriteRecord(bytes.data())) index.Flush();
  return IoOk();
}

void BaseCheck::ReportFindings() {
  Progress& progress = context_.progress;
  if (bad_ == 0) {
    progress.ShowBarMessage(Bar::Fixing, BadCountText(0));
    return;
  }
  // Under repairOnError the failure that led here is already recorded.
  if (!context_.options.repairOnError) RecordFinding();
  ShowProgress(BaseError::InvalidIndexEntries, recordCount_ - 1, recordCount_);
  progress.ShowBarMessage(Bar::Fixing, BadCountText(bad_));
}

bool BaseCheck::CloseFiles() {
  stage_ = Stage::Closing;
  context_.files.index.Close();
  if (!IoOk()) return false;
  context_.files.text.Close();
  return IoOk();
}

void BaseCheck::RecordFinding() {
  if (indexFinding_) {
    RecordBaseError(context_.base, BaseError::InvalidIndexEntries, context_.files.io.TakeCause());
  } else if (messageFinding_) {
    RecordBaseError(context_.base, BaseError::MessageFileDamaged, context_.files.io.TakeCause());
  }
}

void BaseCheck::AddToMarkedBadCount() {
  // Starts at -1, so after the first check of a base it holds bad.
  int32_t& count = context_.base.markedBadCount;
  const int64_t sum = int64_t{count} + 1 + bad_;
  count = static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

void BaseCheck::ShowProgress(BaseError error, int64_t current, int64_t total) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  context_.progress.ShowActivity(error, Activity::FixingBase,
                                 static_cast<int32_t>(std::clamp<int64_t>(current, 0, kMax)),
                                 static_cast<int32_t>(std::clamp<int64_t>(total, 0, kMax)));
}

// The two ways a check ends after a failed file operation: cutting the index
// before the failing record (truncateOnError), or the failure path.
bool BaseCheck::IoOk() {
  if (!context_.files.io.LastIoFailed()) return true;
  outcome_ = context_.options.truncateOnError ? Truncate() : FailurePath();
  return false;
}

bool BaseCheck::Truncate() {
  // A read or write error in the base, though the index cut before it packs.
  context_.results.RecordExitCode(ExitCodeFor(BaseError::IndexDamaged));
  if (!TruncateIndexBeforeCurrent()) return FailWithIndexFinding();
  const int64_t kept = current_;
  bad_ += recordCount_ - kept;
  ShowProgress(BaseError::None, kept - 1, kept - 1);
  context_.progress.ShowBarMessage(Bar::Fixing, BadCountText(bad_));
  AddToMarkedBadCount();
  context_.files.index.Close();
  if (context_.files.io.LastIoFailed()) return FailWithIndexFinding();
  context_.files.text.Close();
  if (context_.files.io.LastIoFailed()) return FailWithIndexFinding();
  context_.progress.ShowAbortHint(true);
  return true;
}

// Keeps records 0 .. current_ - 1. An error while opening or closing, or at the
// first record, leaves no record before it to cut at.
bool BaseCheck::TruncateIndexBeforeCurrent() {
  if (stage_ != Stage::Records || current_ == 0) return false;
  RecordFile& index = context_.files.index;
  IndexRecordBytes record{};
  index.Seek(current_ - 1);
  if (context_.files.io.LastIoFailed()) return false;
  index.ReadRecord(record.data());
  if (context_.files.io.LastIoFailed()) return false;
  index.Truncate();
  return !context_.files.io.LastIoFailed();
}

bool BaseCheck::FailWithIndexFinding() {
  indexFinding_ = true;
  return FailurePath();
}

bool BaseCheck::FailurePath() {
  // Both closes are attempted and their outcome dropped, tested and all: the check
  // has failed already, and nothing may be left pending for the pack after it.
  context_.files.index.Close();
  context_.files.text.Close();
  (void)context_.files.io.LastIoFailed();
  context_.results.RecordExitCode(ExitCodeFor(BaseError::IndexDamaged));
  RecordFinding();
  ShowProgress(BaseError::IndexDamaged, current_, recordCount_);
  context_.progress.ShowAbortHint(true);
  return false;
}

}  // namespace

bool CheckAndRepairBase(RepairContext& context) {
  BaseCheck check(context);
  return check.Run();
}

std::string BadCountText(int64_t bad) {
  if (bad == 0) return "No bad messages found.";
  return CountText(bad, " bad message detected.", " bad messages detected.");
}

}  // namespace vendol
