#pragma once
// The two writers of the packed base. Both write the same bytes: for every entry
// left in the index table, in chain order, the message's record goes to
// TEMP$$$$.IDX with its new header position, and its header and text go back to
// back to TEMP$$$$.MSG. The lean writer copies each text through one buffer of at
// most kWriterBlockBytes; the fast writer loads whole messages in batches while the
// memory budget allows and then writes them out.
//
// Preconditions: the table has been processed; the old .BRD is open, the two
// temporary files have just been created, and the old .MIX is open (not read).
//
// Nothing returned: every message was written, the table is drained, the four files
// are still open and the report's written count is set. Otherwise the outcome the
// pack ends with: WriteFailed (the base failed, its error and exit code reported),
// Aborted (the operator pressed Esc: the report's userAbort) or GaveWay (a stop from
// the terminal waits); with the pack end the table and the temporary files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "pack/index_table.h"
#include "pack/pack_context.h"
#include "pack/pack_result.h"
#include "pack/pack_session.h"

namespace vendol {

// The lean writer (pack_writer_lean.cpp).
std::optional<PackOutcome> WritePackedBaseLean(PackContext& context, IndexTable& table);

// The fast writer (pack_writer_fast.cpp): the same bytes, preconditions and results.
std::optional<PackOutcome> WritePackedBaseFast(PackContext& context, IndexTable& table);

// The bytes of the fast writer's batch in one block, laid out as they will be
// written. The block is kept from one batch to the next, so a large base does not
// allocate and fault in fresh memory for every batch; it grows to the largest batch.
class BatchBytes final {
 public:
  // Sets the block aside at once for a batch of up to bytes bytes, so that filling
  // it does not copy it over as it grows. False when the system has no memory for
  // it; the block is then as it was.
  bool Reserve(size_t bytes);
  // Makes room for bytes more at the end and returns the offset of that room, or
  // nothing when the system has no memory for it. The room is left uninitialised:
  // the writer fills every byte before writing it.
  std::optional<size_t> Append(size_t bytes);
  uint8_t* At(size_t offset) { return data_.get() + offset; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  // Drops the bytes from offset on.
  void CutAt(size_t offset) { size_ = std::min(size_, offset); }
  void Clear() { size_ = 0; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace vendol
