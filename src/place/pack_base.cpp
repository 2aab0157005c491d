#include "place/pack_base.h"

#include <optional>
#include <utility>

#include "core/base_failure.h"
#include "pack/base_records.h"
#include "pack/index_table.h"
#include "pack/pack_session.h"
#include "pack/pack_writers.h"
#include "pack/process_index.h"
#include "place/replace_base_files.h"
#include "platform/files/dos_path.h"
#include "platform/files/io_status.h"
#include "platform/process/fault_trap.h"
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

class BasePack {
 public:
  BasePack(PackContext& context, BaseLock& lock)
      : context_(context), lock_(lock), files_(context.files), report_(context.report) {}

  // The pack's outcome; what it did to the base is in context_.report.
  PackOutcome Run(uint16_t messageLimit);

 private:
  // The steps in order, each ending the pack where it fails: open, read the index,
  // process, write, put in place.
  PackOutcome Steps(uint16_t messageLimit);
  bool OpenFiles();
  // The index's record count; false when the base's work ends here.
  bool CountRecords(int32_t& count);
  // False when the base's work ends here; outcome_ then says how.
  bool ReadIndex(IndexTable& table, int32_t count);
  // The operator's stop or Esc, asked between two records of the index; outcome_
  // says which.
  bool Halted();
  void IndexReadFailed(IoCause cause, int32_t position, int32_t count);
  void NoMemoryForIndex(int32_t count, IoCause cause);
  PackOutcome Process(IndexTable& table, int32_t count);
  PackOutcome Write(IndexTable& table);
  PackOutcome Replace();

  PackContext& context_;
  BaseLock& lock_;
  BaseFiles& files_;
  // Until the replace record answers for them, a fault that ends the run removes the
  // temporary files; their discard at the pack's end leaves nothing for it to remove.
  TempFilesAtFault atFault_;
  BaseReport& report_;  // context_.report: what the pack did to the base
  PackOutcome outcome_ = PackOutcome::Failed;
};

// The temporary files are the pack's: whatever way it ends, they are removed here
// (and the base's files closed), unless the replace put them in place or its
// record answers for them.
PackOutcome BasePack::Run(uint16_t messageLimit) {
  const PackOutcome outcome = Steps(messageLimit);
  if (outcome != PackOutcome::Replaced && outcome != PackOutcome::StoppedHalfway) {
    report_.closeFailed = !DiscardTempFiles(context_);
  }
  return outcome;
}

PackOutcome BasePack::Steps(uint16_t messageLimit) {
  SetFaultPlace("reading a message base index");
  if (!OpenFiles()) {
    // Every opening was attempted: the cause is the first of them the files kept.
    FailBaseEarly(context_, BaseError::TempFilesFailed, files_.io.TakeCause());
    return outcome_;
  }
  int32_t count = 0;
  if (!CountRecords(count)) return outcome_;
  if (!files_.ReserveBuffers()) {
    NoMemoryForIndex(count, {"", "", "the system refused memory for the file buffers"});
    return outcome_;
  }
  if (context_.platform.memory.TotalFree() < static_cast<size_t>(count) * kIndexRecordSize + 1024) {
    NoMemoryForIndex(count, IndexDoesNotFit(count));
    return outcome_;
  }
  IndexTable table(context_.platform.memory, count, messageLimit);
  if (!ReadIndex(table, count)) return outcome_;
  context_.progress.ShowBarMessage(Bar::Reading, CountText(count, " message read.", " messages read."));
  return Process(table, count);
}

bool BasePack::OpenFiles() {
  // Named before they are made, so that a fault between the making and the naming
  // cannot leave them behind. Nothing else may hold these names: the run lock keeps
  // other runs out, and a replace an earlier run left behind was finished first.
  atFault_.Name(files_.tempIndexPath, files_.tempTextPath);
  // All four are attempted; one test covers them.
  bool opened = files_.OpenBase(false);
  opened = files_.tempIndex.CreateExactly(files_.tempIndexPath) && opened;
  opened = files_.tempText.CreateExactly(files_.tempTextPath) && opened;
  // The base as the pack reads it, to be found again just before the replace.
  const bool snapshot = lock_.Snapshot();
  // Whatever did open is closed again, and a temporary file that was made removed,
  // as the pack ends.
  return opened && snapshot;
}

bool BasePack::CountRecords(int32_t& count) {
  int64_t records = -1;
  const IoResult sized = files_.index.SizeInRecords(&records);
  if (sized && records <= kMaxIndexRecords) {
    count = static_cast<int32_t>(records);
    return true;
  }
  // Record positions are 16-bit: a larger index cannot be packed without losing
  // messages, so the base is left as it is.
  if (!sized) {
    FailBaseEarly(context_, BaseError::IndexDamaged, sized.cause());
  } else {
    FailBaseEarly(context_, BaseError::IndexDamaged, {"", files_.index.HostPath(), kIndexTooLong});
  }
  report_.failure->file = FailedFile::Index;
  return false;
}

bool BasePack::ReadIndex(IndexTable& table, int32_t count) {
  IndexRecordBytes raw{};
  for (int32_t i = 1; i <= count; ++i) {
    const IoResult read = files_.index.ReadRecord(raw.data());
    if (Halted()) return false;
    if (!read) {
      IndexReadFailed(read.cause(), i, count);
      return false;
    }
    if (!table.Add(DecodeIndexRecord(raw), static_cast<uint16_t>(i))) {
      NoMemoryForIndex(count, IndexDoesNotFit(count));
      return false;
    }
    if (i % 2 == 0) context_.progress.ShowActivity(BaseError::None, Activity::ReadingIndex, i, count);
  }
  return true;
}

bool BasePack::Halted() {
  const std::optional<PackOutcome> halt = HaltAsked(context_);
  if (halt) outcome_ = *halt;
  return halt.has_value();
}

void BasePack::IndexReadFailed(IoCause cause, int32_t position, int32_t count) {
  outcome_ = PackOutcome::IndexUnreadable;
  FailBase(context_, BaseError::IndexDamaged, std::move(cause), Activity::ReadingIndex, position, count);
  report_.failure->file = FailedFile::Index;
  // A base that has an error (one the check found) keeps it as its first.
  report_.failure->slot = ErrorSlot::FirstUnlessRecorded;
}

// The base is left as it was read (core/base_failure.h), its count the index's.
void BasePack::NoMemoryForIndex(int32_t count, IoCause cause) {
  outcome_ = PackOutcome::Failed;
  FailBaseEarly(context_, BaseError::NoMemory, std::move(cause));
  report_.written = count;
}

PackOutcome BasePack::Process(IndexTable& table, int32_t count) {
  SetFaultPlace("processing a message base index");
  int32_t removed = -1;
  const IndexProcessing processed = ProcessIndex(table, removed, context_.progress);
  if (removed >= 0) report_.removed = removed;
  switch (processed) {
    case IndexProcessing::NoMemory:
      NoMemoryForIndex(count, {"", "", "the system refused memory for processing the index"});
      return PackOutcome::Failed;
    case IndexProcessing::AlreadyPacked:
      report_.alreadyPacked = true;  // shown once the temporary files are gone
      report_.written = count;
      return PackOutcome::AlreadyPacked;
    case IndexProcessing::Packable:
      break;
  }
  return Write(table);
}

PackOutcome BasePack::Write(IndexTable& table) {
  SetFaultPlace("writing a packed message base");
  const MemoryBudget& memory = context_.platform.memory;
  const bool fast = memory.TotalFree() >= kFastWriterMemory && memory.LargestBlock() >= kWriterBlockBytes;
  const std::optional<PackOutcome> ended =
      fast ? WritePackedBaseFast(context_, table) : WritePackedBaseLean(context_, table);
  return ended ? *ended : Replace();
}

PackOutcome BasePack::Replace() {
  SetFaultPlace("replacing a message base");
  PackResult replaced = ReplaceBaseFiles(context_.platform.fs, files_, lock_, atFault_);
  report_.replaced = replaced.report.replaced;
  report_.renamedWithoutLeases = replaced.report.renamedWithoutLeases;
  report_.note = std::move(replaced.report.note);
  if (replaced.report.failure) {
    // Shown at the count of messages written. A written pack that is not put in
    // place leaves the base's count as before the pack; one stopped halfway may
    // hold the only copy of this base's texts in its temporary message file, or a
    // record on disk may still name this base.
    report_.failure = std::move(replaced.report.failure);
    report_.failure->current = report_.written.value_or(kNoCount);
    if (replaced.outcome != PackOutcome::StoppedHalfway) report_.written.reset();
  }
  return replaced.outcome;
}

}  // namespace

PackResult PackBase(PackContext& context, BaseLock& lock, uint16_t messageLimit) {
  PackResult result;
  result.outcome = BasePack(context, lock).Run(messageLimit);
  result.report = std::exchange(context.report, BaseReport{});
  return result;
}

}  // namespace vendol
