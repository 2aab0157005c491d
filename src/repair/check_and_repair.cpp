#include "repair/check_and_repair.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "core/base_failure.h"
#include "pack/base_records.h"
#include "platform/files/io_status.h"
#include "repair/message_validity.h"
#include "support/text_helpers.h"

namespace vendol {
namespace {

// A record number or count as the screen shows it.
int32_t Shown(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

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

  // The test of a file operation's result: true when it succeeded. Otherwise the
  // check has ended and outcome_ holds its result.
  bool IoOk(bool ok);
  bool IoOk(const IoResult& result) { return IoOk(result.ok()); }
  bool Truncate();
  bool TruncateIndexBeforeCurrent();
  bool FailWithIndexFinding();
  bool FailurePath();

  // The error the findings so far give the base (None: nothing found).
  BaseError Finding() const;
  // The cause recorded with finding: the first kept of the check's failures, taken
  // only when there is a finding to record it with.
  IoCause FindingCause(BaseError finding);
  void RecordFinding();
  void AddToMarkedBadCount();
  void ShowProgress(BaseError error, int64_t current, int64_t total);
  void Fail(BaseFailure failure);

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
  if (!IoOk(files.OpenBase(true))) return false;
  // Both are asked; one test covers them.
  int64_t records = -1, bytes = -1;
  const bool counted = files.index.SizeInRecords(&records).ok();
  const bool measured = files.text.SizeInBytes(&bytes).ok();
  if (!IoOk(counted && measured)) return false;
  recordCount_ = records;
  textFileSize_ = bytes;
  return true;
}

bool BaseCheck::CheckRecord() {
  IndexRecordBytes bytes{};
  if (!IoOk(context_.files.index.ReadRecord(bytes.data()))) return false;
  IndexRecord record = DecodeIndexRecord(bytes);
  if (IsIndexEntryValid(record.headerPos, record.refIndex, textFileSize_)) return CheckMessage(record);
  if (!Mark(record)) return false;
  ++bad_;
  indexFinding_ = true;
  return true;
}

bool BaseCheck::CheckMessage(IndexRecord& record) {
  RecordFile& text = context_.files.text;
  if (!IoOk(text.Seek(record.headerPos))) return false;
  MessageHeaderBytes bytes{};
  int64_t got = 0;
  if (!IoOk(text.ReadBlock(bytes.data(), bytes.size(), &got))) return false;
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
  if (!IoOk(index.Seek(current_))) return false;
  // Written through at once, so that a failing write is this record's and cannot
  // surface later against another.
  const IndexRecordBytes bytes = EncodeIndexRecord(record);
  return IoOk(index.WriteRecord(bytes.data()) && index.Flush());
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
  if (!IoOk(context_.files.index.Close())) return false;
  return IoOk(context_.files.text.Close());
}

BaseError BaseCheck::Finding() const {
  if (indexFinding_) return BaseError::InvalidIndexEntries;
  if (messageFinding_) return BaseError::MessageFileDamaged;
  return BaseError::None;
}

IoCause BaseCheck::FindingCause(BaseError finding) {
  return finding == BaseError::None ? IoCause{} : context_.files.io.TakeCause();
}

void BaseCheck::RecordFinding() {
  const BaseError finding = Finding();
  if (finding != BaseError::None) RecordBaseError(context_.base, finding, FindingCause(finding));
}

void BaseCheck::AddToMarkedBadCount() {
  // Starts at -1, so after the first check of a base it holds bad.
  int32_t& count = context_.base.markedBadCount;
  const int64_t sum = int64_t{count} + 1 + bad_;
  count = static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

void BaseCheck::ShowProgress(BaseError error, int64_t current, int64_t total) {
  context_.progress.ShowActivity(error, Activity::FixingBase, Shown(current), Shown(total));
}

void BaseCheck::Fail(BaseFailure failure) {
  ApplyBaseFailure(context_.results, context_.base, context_.progress, std::move(failure));
}

// The two ways a check ends after a failed file operation (ok false): cutting the
// index before the failing record (truncateOnError), or the failure path.
bool BaseCheck::IoOk(bool ok) {
  if (ok) return true;
  outcome_ = context_.options.truncateOnError ? Truncate() : FailurePath();
  return false;
}

bool BaseCheck::Truncate() {
  if (!TruncateIndexBeforeCurrent()) return FailWithIndexFinding();
  const int64_t kept = current_;
  bad_ += recordCount_ - kept;
  // A read or write error in the base, though the index cut before it packs: the
  // code of a damaged index, no error of the base's own, and the records kept shown
  // as checked.
  Fail({.code = ExitCodeFor(BaseError::IndexDamaged),
        .activity = Activity::FixingBase,
        .current = Shown(kept - 1),
        .total = Shown(kept - 1)});
  context_.progress.ShowBarMessage(Bar::Fixing, BadCountText(bad_));
  AddToMarkedBadCount();
  if (!context_.files.index.Close()) return FailWithIndexFinding();
  if (!context_.files.text.Close()) return FailWithIndexFinding();
  context_.progress.ShowAbortHint(true);
  return true;
}

// Keeps records 0 .. current_ - 1. An error while opening or closing, or at the
// first record, leaves no record before it to cut at.
bool BaseCheck::TruncateIndexBeforeCurrent() {
  if (stage_ != Stage::Records || current_ == 0) return false;
  RecordFile& index = context_.files.index;
  IndexRecordBytes record{};
  return index.Seek(current_ - 1) && index.ReadRecord(record.data()) && index.Truncate();
}

bool BaseCheck::FailWithIndexFinding() {
  indexFinding_ = true;
  return FailurePath();
}

bool BaseCheck::FailurePath() {
  // Both closes are attempted and their outcome dropped: the check has failed
  // already, and its first cause is kept.
  (void)context_.files.index.Close();
  (void)context_.files.text.Close();
  // The base keeps what the check found, shown and counted as a damaged index.
  const BaseError finding = Finding();
  IoCause cause = FindingCause(finding);
  // The check works on the base's bytes only (its files borrowed from the lock).
  const FailureAbout about{FailedOn::BaseBytes, MendOf(finding, FailedOn::BaseBytes, cause, BaseLeft::AsItWas)};
  Fail({.code = ExitCodeFor(BaseError::IndexDamaged),
        .error = finding,
        .cause = std::move(cause),
        .about = about,
        .shown = BaseError::IndexDamaged,
        .activity = Activity::FixingBase,
        .current = Shown(current_),
        .total = Shown(recordCount_)});
  context_.progress.ShowAbortHint(true);
  return false;
}

}  // namespace

bool CheckAndRepairBase(RepairContext& context) {
  BaseCheck check(context);
  const bool packable = check.Run();
  // A check the base comes through (its index cut before a failing record) leaves
  // nothing of its own for the pack after it: the failure it cut at is told by its
  // exit code alone, and its cause must not be taken for a later failure's.
  if (packable) (void)context.files.io.TakeCause();
  return packable;
}

std::string BadCountText(int64_t bad) {
  if (bad == 0) return "No bad messages found.";
  return CountText(bad, " bad message detected.", " bad messages detected.");
}

}  // namespace vendol
