#include "place/pack_base.h"

#include <utility>

#include "core/base_failure.h"
#include "pack/base_records.h"
#include "pack/pack_context.h"
#include "pack/pack_session.h"
#include "pack/pack_writers.h"
#include "pack/process_index.h"
#include "place/hold_base.h"
#include "place/replace_base_files.h"
#include "support/text_helpers.h"

namespace vendol {
namespace {

IoCause IndexDoesNotFit(int32_t count) {
  return {"", "", "the index of " + std::to_string(count) + " records does not fit in the memory left"};
}

// The largest index the 16-bit record positions can number.
constexpr int64_t kMaxIndexRecords = 65535;
// The fast writer is chosen only while this much memory is free in all.
constexpr size_t kFastWriterMemory = 150000;

}  // namespace

BasePack::BasePack(Platform& platform, Progress& progress, const std::string& messagePath,
                   const std::string& fileName)
    : platform_(platform), progress_(progress), files_(platform.fs), lock_(platform.fs, files_.io) {
  files_.SetPaths(messagePath, fileName);
}

// The files borrow the lock's descriptors: they are let go of first.
BasePack::~BasePack() {
  files_.index.CloseQuietly();
  files_.text.CloseQuietly();
  files_.held = nullptr;
}

PackResult BasePack::FailedEarly(BaseError error, IoCause cause, FailedFile file, FailedOn on) {
  PackResult result{PackOutcome::Failed, {}};
  PackContext context{platform_, progress_, files_, result.report};
  FailBaseEarly(context, error, std::move(cause), on);
  if (file != FailedFile::Other) result.report.failure->file = file;
  return result;
}

std::optional<PackResult> BasePack::Hold() {
  BaseReport report;
  PackContext context{platform_, progress_, files_, report};
  if (HoldBase(context, lock_)) return std::nullopt;
  const bool inUse = report.failure && report.failure->error == BaseError::BaseInUse;
  return PackResult{inUse ? PackOutcome::InUse : PackOutcome::Failed, std::move(report)};
}

PackResult BasePack::Pack(uint16_t messageLimit) {
  PackResult result = Steps(messageLimit);
  table_.reset();
  if (result.outcome != PackOutcome::Replaced && result.outcome != PackOutcome::StoppedHalfway) {
    PackContext context{platform_, progress_, files_, result.report};
    result.report.closeFailed = !DiscardTempFiles(context);
  }
  atFault_.Forget();
  return result;
}

// Each step ends the pack where it fails; the last one always ends it.
PackResult BasePack::Steps(uint16_t messageLimit) {
  SetFaultPlace("reading a message base index");
  if (std::optional<PackResult> ended = OpenFiles()) return std::move(*ended);
  int32_t count = 0;
  if (std::optional<PackResult> ended = CountRecords(count)) return std::move(*ended);
  if (std::optional<PackResult> ended = MakeTable(count, messageLimit)) return std::move(*ended);
  if (std::optional<PackResult> ended = ReadIndex(count)) return std::move(*ended);
  if (std::optional<PackResult> ended = Process(count)) return std::move(*ended);
  if (std::optional<PackResult> ended = Write()) return std::move(*ended);
  return Replace();
}

std::optional<PackResult> BasePack::OpenFiles() {
  // Named before they are made, so that a fault between the making and the naming
  // cannot leave them behind. Nothing else may hold these names: the run lock keeps
  // other runs out, and a replace an earlier run left behind was finished first.
  atFault_.Name(files_.tempIndexPath, files_.tempTextPath);
  // All four are attempted, in this order; the first that failed is the cause's.
  const bool base = files_.OpenBase(false);
  const bool index = files_.tempIndex.CreateExactly(files_.tempIndexPath).ok();
  const bool text = files_.tempText.CreateExactly(files_.tempTextPath).ok();
  // The base as the pack reads it, to be found again just before the replace.
  const bool snapshot = lock_.Snapshot();
  // Whatever did open is closed again, and a temporary file that was made removed,
  // as the pack ends.
  if (base && index && text && snapshot) return std::nullopt;
  const FailedOn on = !base ? FailedOn::OpeningBase : !index || !text ? FailedOn::NewFile : FailedOn::LookingAtBase;
  return FailedEarly(BaseError::TempFilesFailed, files_.io.TakeCause(), FailedFile::Other, on);
}

std::optional<PackResult> BasePack::CountRecords(int32_t& count) {
  int64_t records = -1;
  const IoResult sized = files_.index.SizeInRecords(&records);
  if (sized && records <= kMaxIndexRecords) {
    count = static_cast<int32_t>(records);
    return std::nullopt;
  }
  // Record positions are 16-bit: a larger index cannot be packed without losing
  // messages, so the base is left as it is.
  if (!sized) return FailedEarly(BaseError::IndexDamaged, sized.cause(), FailedFile::Index);
  PackResult tooLong =
      FailedEarly(BaseError::IndexDamaged, {"", files_.index.HostPath(), kIndexTooLong}, FailedFile::Index);
  tooLong.report.failure->about.mend = Mend::AfterFewerMessages;  // every night alike until then
  return tooLong;
}

std::optional<PackResult> BasePack::MakeTable(int32_t count, uint16_t messageLimit) {
  if (!files_.ReserveBuffers()) {
    return NoMemoryForIndex(count, {"", "", "the system refused memory for the file buffers"});
  }
  if (platform_.memory.TotalFree() < static_cast<size_t>(count) * kIndexRecordSize + 1024) {
    return NoMemoryForIndex(count, IndexDoesNotFit(count));
  }
  table_.emplace(platform_.memory, count, messageLimit);
  return std::nullopt;
}

std::optional<PackResult> BasePack::ReadIndex(int32_t count) {
  IndexRecordBytes raw{};
  BaseReport report;  // of the record that ends the pack
  PackContext context{platform_, progress_, files_, report};
  for (int32_t i = 1; i <= count; ++i) {
    const IoResult read = files_.index.ReadRecord(raw.data());
    // The operator's stop or Esc, asked between two records of the index.
    if (const std::optional<PackOutcome> halt = HaltAsked(context)) return PackResult{*halt, std::move(report)};
    if (!read) {
      FailBase(context, BaseError::IndexDamaged, read.cause(), Activity::ReadingIndex, i, count);
      report.failure->file = FailedFile::Index;
      // A base that has an error (one the check found) keeps it as its first.
      report.failure->slot = ErrorSlot::FirstUnlessRecorded;
      return PackResult{PackOutcome::IndexUnreadable, std::move(report)};
    }
    if (!table_->Add(DecodeIndexRecord(raw), static_cast<uint16_t>(i))) {
      return NoMemoryForIndex(count, IndexDoesNotFit(count));
    }
    if (i % 2 == 0) progress_.ShowActivity(BaseError::None, Activity::ReadingIndex, i, count);
  }
  progress_.ShowBarMessage(Bar::Reading, CountText(count, " message read.", " messages read."));
  return std::nullopt;
}

// The base is left as it was read (core/base_failure.h), its count the index's.
PackResult BasePack::NoMemoryForIndex(int32_t count, IoCause cause) {
  PackResult result = FailedEarly(BaseError::NoMemory, std::move(cause), FailedFile::Other, FailedOn::Nothing);
  result.report.written = count;
  return result;
}

std::optional<PackResult> BasePack::Process(int32_t count) {
  SetFaultPlace("processing a message base index");
  int32_t removed = -1;
  const IndexProcessing processed = ProcessIndex(*table_, removed, progress_);
  if (removed >= 0) removed_ = removed;
  switch (processed) {
    case IndexProcessing::NoMemory:
      return NoMemoryForIndex(count, {"", "", "the system refused memory for processing the index"});
    case IndexProcessing::AlreadyPacked: {
      PackResult packed{PackOutcome::AlreadyPacked, {}};
      packed.report.removed = removed_;
      packed.report.alreadyPacked = true;  // shown once the temporary files are gone
      packed.report.written = count;
      return packed;
    }
    case IndexProcessing::Packable:
      break;
  }
  return std::nullopt;
}

std::optional<PackResult> BasePack::Write() {
  SetFaultPlace("writing a packed message base");
  const MemoryBudget& memory = platform_.memory;
  const bool fast = memory.TotalFree() >= kFastWriterMemory && memory.LargestBlock() >= kWriterBlockBytes;
  // The writer reports into the pack's report so far.
  BaseReport report;
  report.removed = removed_;
  PackContext context{platform_, progress_, files_, report};
  const std::optional<PackOutcome> ended =
      fast ? WritePackedBaseFast(context, *table_) : WritePackedBaseLean(context, *table_);
  if (ended) return PackResult{*ended, std::move(report)};
  written_ = report.written;
  return std::nullopt;
}

PackResult BasePack::Replace() {
  SetFaultPlace("replacing a message base");
  PackResult replaced = ReplaceBaseFiles(platform_.fs, files_, lock_, atFault_);
  PackResult result{replaced.outcome, {}};
  BaseReport& report = result.report;
  report.removed = removed_;
  report.replaced = replaced.report.replaced;
  report.renamedWithoutLeases = replaced.report.renamedWithoutLeases;
  report.note = std::move(replaced.report.note);
  // The count written is the base's where the pack was put in place or stopped
  // halfway (its temporary message file may hold the only copy of this base's
  // texts, or a record on disk may still name it); a written pack that is not put
  // in place leaves the base's count as before the pack.
  const bool failed = replaced.report.failure.has_value();
  if (!failed || replaced.outcome == PackOutcome::StoppedHalfway) report.written = written_;
  if (failed) {
    report.failure = std::move(replaced.report.failure);
    report.failure->current = written_.value_or(kNoCount);  // shown at the count written
  }
  return result;
}

}  // namespace vendol
