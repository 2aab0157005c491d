#pragma once
// The steps both writers share: reading a message from the old .BRD file, appending
// it to the temporary files, the Esc test, progress, and the ways a writer ends.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "pack/base_records.h"
#include "pack/index_table.h"
#include "pack/new_file_space.h"
#include "pack/pack_context.h"
#include "pack/pack_result.h"

namespace vendol {

// The end of a pack that is not put in place, made once by the pack as it ends:
// closes the .MIX, the .BRD and both temporary files (what their buffers hold is
// dropped, not written), then deletes the temporary files, attempting every step.
// False when one failed: the pack's report then shows CloseFailed (closeFailed).
bool DiscardTempFiles(PackContext& context);

// What the operator asked of a pack between two of its steps, as the way the pack
// ends: a stop from the terminal that waits comes first (GaveWay), then a key
// waiting that is Esc (Aborted, the report's userAbort set; any other key is
// consumed). Nothing: the pack goes on.
std::optional<PackOutcome> HaltAsked(PackContext& context);

// Which file a writer's operation worked on; PastThePositions: none, the new message
// file would outgrow the positions a record can hold (the message file's error, as
// the base's own size, which no later run changes).
enum class WriteTarget { OldMessageFile, NewMessageFile, NewIndexFile, PastThePositions };

// The test of the result of every file operation of a writer. On failure:
// MessageFileDamaged reported for the base (IndexDamaged when the new index could
// not be written), with exit code 10 and the result's cause; returns false.
bool CheckWriteResult(PackContext& context, const IoResult& result, WriteTarget target, int32_t written,
                      int32_t total);

// The block a writer wants for one message's text: the longest text a header's
// 16-bit length can give. The fast writer is chosen, and loads a message, only while
// a block this large is free; the lean writer's copy buffer is at most this large.
constexpr size_t kWriterBlockBytes = 65535;

class PackSession final {
 public:
  PackSession(PackContext& context, IndexTable& table);

  // True when the writer is to stop (HaltAsked); it then returns false.
  bool StopOrEscPressed();
  // How the writer ended, from its result (nothing: every message was written) and
  // what its stop test saw: a writer that stopped for none failed (WriteFailed, its
  // error and exit code reported).
  std::optional<PackOutcome> End(bool allWritten) const {
    if (allWritten) return std::nullopt;
    return stop_;
  }
  // Reports NoMemory (exit code 9) for a writer that cannot get the least memory it
  // needs (no file failed: the cause is the writer's own). Returns false.
  bool FailForMemory();

  // Positions at the record's header, reads all 344 bytes, positions at the text.
  bool ReadHeader(const IndexRecord& record, MessageHeader& header);
  // Reads exactly bytes bytes of text at the current position of the old file.
  bool ReadText(uint8_t* buffer, size_t bytes);
  // Reads up to bytes bytes of the old file from byte at straight into buffer; *got
  // is how many (fewer at the end of the file, which is not a failure).
  bool ReadRun(int64_t at, uint8_t* buffer, size_t bytes, int64_t* got);
  // Where the next byte appended to the new message file goes.
  int64_t NewTextPosition() const;
  // Gives the record and its header the positions of a header at headerOffset in
  // the new message file and appends the record to the new index file.
  bool AppendRecord(IndexRecord record, int64_t headerOffset, MessageHeader& header);
  // The record with its new header position, then the header with its new text
  // position; the index record goes first.
  bool AppendRecordAndHeader(IndexRecord record, MessageHeader header);
  bool AppendText(const uint8_t* text, size_t bytes);

  void ShowProgress();
  // Writes out the temporary files' buffers, shows the result and stores the count.
  bool Finish();

  int32_t written = 0;
  const int32_t total;

 private:
  bool Check(const IoResult& result, WriteTarget target);
  // Reads from the old message file (record size 1: positions are bytes); `what`
  // names the part of a message read, for the cause of a read past the end.
  bool ReadOld(void* buffer, size_t bytes, const char* what);

  PackContext& context_;
  BaseFiles& files_;
  NewFileSpace space_;
  PackOutcome stop_ = PackOutcome::WriteFailed;
};

}  // namespace vendol
