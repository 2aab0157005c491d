/*
 * Runs the survey as a chain of steps that share one result: open and size both files, fill the
 * table from the index, run the optional check, count, process, then measure the messages left. A
 * step that fails stores its error and cause and ends the run, so the result keeps the figures
 * gathered up to then. Both files report to one IoStatus, from which the causes of failed file
 * calls are taken.
 */
#include "pack/base_survey.h"

#include <string>
#include <utility>

#include "pack/base_records.h"
#include "pack/process_index.h"

namespace vendol {
namespace {

// The largest index the 16-bit record positions can number, as the pack has it.
constexpr int64_t kMaxSurveyRecords = 65535;

// The survey shows nothing while it works.
class NoProgress final : public Progress {
 public:
  void ShowActivity(BaseError, Activity, int32_t, int32_t) override {}
  void ShowBarMessage(Bar, std::string_view) override {}
  void ShowAbortHint(bool) override {}
};

class Survey final {
 public:
  Survey(FileSystem& fs, MemoryBudget& memory)
      : memory_(memory), index_(fs, kIndexRecordSize, io_), text_(fs, 1, io_) {}

  BaseSurvey Run(const std::string& indexPath, const std::string& textPath, uint16_t messageLimit,
                 const TableCheck* check);

 private:
  // Returns false so that a failing step can store its error and leave in one statement; figures
  // already in result_ stay.
  bool Fail(BaseError error, IoCause cause) {
    result_.error = error;
    result_.cause = std::move(cause);
    return false;
  }
  bool Open(const std::string& indexPath, const std::string& textPath);
  bool Read(IndexTable& table);
  void Count(IndexTable& table);
  bool Process(IndexTable& table);
  // The packed message file's size: every survivor's header and text, as the
  // writer would copy them; false where the writer would fail.
  bool MeasureSurvivors(IndexTable& table);

  MemoryBudget& memory_;
  // Declared before the two files, which are constructed with it, as members are built in
  // declaration order.
  IoStatus io_;
  RecordFile index_, text_;
  BaseSurvey result_;
};

BaseSurvey Survey::Run(const std::string& indexPath, const std::string& textPath, uint16_t messageLimit,
                       const TableCheck* check) {
  if (!Open(indexPath, textPath)) return result_;
  IndexTable table(memory_, result_.messages, messageLimit);
  if (!Read(table)) return result_;
  // Runs before Count, so that messages the check marks deleted are counted as deleted and not as
  // over the limit.
  if (check != nullptr) {
    result_.bad = (*check)(table, text_, result_.textBytes);
    if (result_.bad < 0) {
      Fail(BaseError::IndexDamaged, io_.TakeCause());
      return result_;
    }
  }
  // Must come before Process, which takes entries out of the table.
  Count(table);
  if (Process(table)) MeasureSurvivors(table);
  return result_;
}

bool Survey::Open(const std::string& indexPath, const std::string& textPath) {
  bool opened = index_.OpenForReading(indexPath).ok();
  // The call stands before && so that the message file is tried even when the index did not open.
  opened = text_.OpenForReading(textPath).ok() && opened;
  if (!opened) return Fail(BaseError::TempFilesFailed, io_.TakeCause());
  int64_t records = 0;
  if (!index_.SizeInBytes(&result_.indexBytes) || !text_.SizeInBytes(&result_.textBytes) ||
      !index_.SizeInRecords(&records)) {
    return Fail(BaseError::IndexDamaged, io_.TakeCause());
  }
  if (records > kMaxSurveyRecords) return Fail(BaseError::IndexDamaged, {"", indexPath, "more than 65,535 records"});
  result_.messages = static_cast<int32_t>(records);
  // Asks for 25 bytes a record and 1,024 more before any record is read: 1,000 records need 26,024
  // free bytes.
  if (memory_.TotalFree() < static_cast<size_t>(records) * kIndexRecordSize + 1024) {
    return Fail(BaseError::NoMemory, {"", "", "the index does not fit in the memory left"});
  }
  return true;
}

bool Survey::Read(IndexTable& table) {
  IndexRecordBytes raw{};
  // Keys start at 1, as Find takes 0 for no entry; the limit of 65,535 checked in Open lets each
  // key fit 16 bits.
  for (int32_t key = 1; key <= result_.messages; ++key) {
    if (!index_.ReadRecord(raw.data())) return Fail(BaseError::IndexDamaged, io_.TakeCause());
    if (!table.Add(DecodeIndexRecord(raw), static_cast<uint16_t>(key))) {
      return Fail(BaseError::NoMemory, {"", "", "the index does not fit in the memory left"});
    }
  }
  return true;
}

void Survey::Count(IndexTable& table) {
  for (IndexEntry* entry = table.First(); entry != nullptr; entry = table.Next(*entry)) {
    const uint8_t status = entry->record.status;
    // Deleted is tested first: a status of 5 has both bits set and counts only as deleted.
    if ((status & kStatusDeleted) != 0) {
      ++result_.deleted;
    } else if ((status & kStatusProtected) != 0) {
      ++result_.protectedCount;
    }
  }
}

// False for a failure and also for a base already packed, which leaves no error; either way Run
// skips the measuring.
bool Survey::Process(IndexTable& table) {
  int32_t removed = -1;  // left so by an empty table
  NoProgress quiet;
  const IndexProcessing processed = ProcessIndex(table, removed, quiet);
  if (processed == IndexProcessing::NoMemory) {
    return Fail(BaseError::NoMemory, {"", "", "the system refused memory for processing the index"});
  }
  // The removals include the deleted messages: 12 removed with 9 deleted leaves 3 over the limit.
  result_.overLimit = removed < 0 ? 0 : removed - result_.deleted;
  result_.kept = table.messageCount;
  result_.packable = processed == IndexProcessing::Packable;
  // Starting from the present sizes gives a gain of 0 when the measuring fails later.
  result_.packedIndexBytes = result_.indexBytes;
  result_.packedTextBytes = result_.textBytes;
  return result_.packable;
}

bool Survey::MeasureSurvivors(IndexTable& table) {
  int64_t packed = 0;
  for (IndexEntry* entry = table.First(); entry != nullptr; entry = table.Next(*entry)) {
    MessageHeaderBytes bytes{};
    int64_t got = 0;
    const int32_t headerPos = entry->record.headerPos;
    if (!text_.Seek(headerPos) || !text_.ReadBlock(bytes.data(), bytes.size(), &got)) {
      return Fail(BaseError::MessageFileDamaged, io_.TakeCause());
    }
    const MessageHeader header = DecodeMessageHeader(bytes);
    // Added in 64 bits, as a position near the top of the 32-bit range plus the length could
    // overflow. A text may end exactly at the file's end: 900 + 100 passes in a file of 1,000
    // bytes.
    const int64_t textEnd = int64_t{header.textPos} + header.textLength;
    // Said as the writer says where it stops.
    std::string where;
    // The short read is tested first, because positions decoded from an incomplete header mean
    // nothing.
    if (got != static_cast<int64_t>(kHeaderSize)) {
      where = "a message header at byte " + std::to_string(headerPos) + " reaches past the end of the file";
    } else if (header.textPos < 0) {
      where = "a message text at byte " + std::to_string(header.textPos) + " lies before the start of the file";
    } else if (textEnd > result_.textBytes) {
      where = "a message text at byte " + std::to_string(header.textPos) + " reaches past the end of the file";
    }
    if (!where.empty()) return Fail(BaseError::MessageFileDamaged, {"read", text_.HostPath(), where});
    // Two survivors with texts of 100 and 50 bytes add up to 344 + 100 + 344 + 50 = 838.
    packed += static_cast<int64_t>(kHeaderSize) + header.textLength;
  }
  result_.packedIndexBytes = int64_t{result_.kept} * static_cast<int64_t>(kIndexRecordSize);
  result_.packedTextBytes = packed;
  return true;
}

}  // namespace

BaseSurvey SurveyBase(FileSystem& fs, MemoryBudget& memory, const std::string& indexPath, const std::string& textPath,
                      uint16_t messageLimit, const TableCheck* check) {
  return Survey(fs, memory).Run(indexPath, textPath, messageLimit, check);
}

}  // namespace vendol
