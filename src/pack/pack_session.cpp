#include "pack/pack_session.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "pack/packed_size.h"
#include "platform/files/io_status.h"
#include "platform/process/run_signals.h"
#include "platform/terminal/keyboard.h"
#include "support/text_helpers.h"

namespace vendol {

bool DiscardTempFiles(PackContext& context) {
  BaseFiles& files = context.files;
  FileSystem& fs = context.platform.fs;
  bool ok = files.index.Close().ok();
  ok = files.text.Close() && ok;
  ok = files.tempIndex.Abandon() && ok;
  ok = files.tempText.Abandon() && ok;
  // A removal that fails shows as CloseFailed alone: the base's cause stays the
  // failure that led here.
  ok = fs.Remove(files.tempIndexPath).ok() && ok;
  return fs.Remove(files.tempTextPath).ok() && ok;
}

std::optional<PackOutcome> HaltAsked(PackContext& context) {
  if (StopRequested()) return PackOutcome::GaveWay;
  if (!EscPressed(context.platform.keyboard)) return std::nullopt;
  context.report.userAbort = true;
  return PackOutcome::Aborted;
}

namespace {

FailedOn FailedOnOf(WriteTarget target) {
  switch (target) {
    case WriteTarget::OldMessageFile: return FailedOn::BaseBytes;
    case WriteTarget::NewMessageFile:
    case WriteTarget::NewIndexFile: return FailedOn::NewFile;
    case WriteTarget::PastThePositions: break;
  }
  return FailedOn::Nothing;
}

}  // namespace

bool CheckWriteResult(PackContext& context, const IoResult& result, WriteTarget target, int32_t written,
                      int32_t total) {
  if (result) return true;
  // The damaged message file is shown first even when the new index is the file
  // that failed; the base keeps the error of the file that failed.
  const bool inIndex = target == WriteTarget::NewIndexFile;
  const BaseError error = inIndex ? BaseError::IndexDamaged : BaseError::MessageFileDamaged;
  FailBase(context, error, result.cause(), Activity::WritingBase, written, total, FailedOnOf(target));
  context.report.failure->file = inIndex ? FailedFile::Index : FailedFile::Text;
  if (inIndex) context.report.failure->shownBefore = BaseError::MessageFileDamaged;
  return false;
}

namespace {

// The surviving messages' share of the old index's.
double SurvivingShare(const BaseReport& report, int32_t surviving) {
  const int32_t removed = std::max(report.removed.value_or(0), 0);
  return surviving + removed > 0 ? static_cast<double>(surviving) / (surviving + removed) : 1.0;
}

}  // namespace

PackSession::PackSession(PackContext& context, IndexTable& table)
    : total(table.messageCount),
      context_(context),
      files_(context.files),
      space_(context.files.tempText, context.files.text, SurvivingShare(context.report, table.messageCount),
             PackedSizeOf(table)) {
  // The writer reads the old message file once, in the order of its messages.
  files_.text.DropBehindReads();
}

bool PackSession::Check(const IoResult& result, WriteTarget target) {
  return CheckWriteResult(context_, result, target, written, total);
}

bool PackSession::StopOrEscPressed() {
  if (const std::optional<PackOutcome> halt = HaltAsked(context_)) stop_ = *halt;
  return stop_ != PackOutcome::WriteFailed;
}

bool PackSession::FailForMemory() {
  // The base is left as it was: nothing the processing counted was removed
  // (core/base_failure.h).
  FailBase(context_, BaseError::NoMemory, {"", "", "the system refused memory for the packing buffers"},
           Activity::WritingBase, written, total);
  return false;
}

// A read that ends early is a message that reaches past the end of the message
// file: the file reports no failure of its own, so the cause says where it was.
bool PackSession::ReadOld(void* buffer, size_t bytes, const char* what) {
  RecordFile& old = files_.text;
  const int64_t at = old.Position();
  int64_t got = 0;
  IoResult read = old.ReadBlock(buffer, bytes, &got);
  if (read && got < static_cast<int64_t>(bytes)) {
    const std::string reason =
        std::string(what) + " at byte " + std::to_string(at) + " reaches past the end of the file";
    read = IoResult::Failure("read", old.HostPath(), reason.c_str());
  }
  return Check(read, WriteTarget::OldMessageFile);
}

bool PackSession::ReadHeader(const IndexRecord& record, MessageHeader& header) {
  RecordFile& old = files_.text;
  if (!Check(old.Seek(record.headerPos), WriteTarget::OldMessageFile)) return false;
  MessageHeaderBytes bytes{};
  if (!ReadOld(bytes.data(), bytes.size(), "a message header")) return false;
  header = DecodeMessageHeader(bytes);
  return Check(old.Seek(header.textPos), WriteTarget::OldMessageFile);
}

bool PackSession::ReadText(uint8_t* buffer, size_t bytes) { return ReadOld(buffer, bytes, "a message text"); }

bool PackSession::ReadRun(int64_t at, uint8_t* buffer, size_t bytes, int64_t* got) {
  return Check(files_.text.ReadStraight(at, buffer, bytes, got), WriteTarget::OldMessageFile);
}

int64_t PackSession::NewTextPosition() const { return files_.tempText.Position(); }

// Positions in the new files are signed 32-bit like in the old ones; a base that
// would outgrow them fails instead of being written with positions that wrap.
bool PackSession::AppendRecord(IndexRecord record, int64_t headerOffset, MessageHeader& header) {
  const bool fits = headerOffset + static_cast<int64_t>(kHeaderSize) <= std::numeric_limits<int32_t>::max();
  // No call failed: the base fails without a cause.
  if (!fits) return Check(IoResult::Failure("", "", ""), WriteTarget::PastThePositions);
  record.headerPos = static_cast<int32_t>(headerOffset);
  const IndexRecordBytes recordBytes = EncodeIndexRecord(record);
  if (!Check(files_.tempIndex.WriteRecord(recordBytes.data()), WriteTarget::NewIndexFile)) return false;
  header.textPos = record.headerPos + static_cast<int32_t>(kHeaderSize);
  return true;
}

bool PackSession::AppendRecordAndHeader(IndexRecord record, MessageHeader header) {
  if (!AppendRecord(record, NewTextPosition(), header)) return false;
  const MessageHeaderBytes headerBytes = EncodeMessageHeader(header);
  return AppendText(headerBytes.data(), headerBytes.size());
}

bool PackSession::AppendText(const uint8_t* text, size_t bytes) {
  const int64_t end = NewTextPosition() + static_cast<int64_t>(bytes);
  if (!Check(space_.MeasureOld(), WriteTarget::OldMessageFile)) return false;
  if (!Check(space_.Reserve(end), WriteTarget::NewMessageFile)) return false;
  return Check(files_.tempText.WriteBlock(text, bytes), WriteTarget::NewMessageFile);
}

void PackSession::ShowProgress() {
  context_.progress.ShowActivity(BaseError::None, Activity::WritingBase, written, total);
}

// The temporary files are written through user-space buffers; writing them out here
// lets a failure reach the base with the code of the file that failed.
bool PackSession::Finish() {
  if (!Check(files_.tempIndex.Flush(), WriteTarget::NewIndexFile)) return false;
  if (!Check(files_.tempText.Flush(), WriteTarget::NewMessageFile)) return false;
  if (!Check(space_.Trim(), WriteTarget::NewMessageFile)) return false;
  ShowProgress();
  context_.report.written = written;
  context_.progress.ShowBarMessage(Bar::Writing, "Wrote " + CountText(written, " message.", " messages."));
  return true;
}

}  // namespace vendol
