#pragma once
// The pack of one base, from its hold to its replace: one object owns what the pack
// holds (the base's four files and their names, the base lock and its leases, the
// temporary files, the index table) and lets go of it as it ends. Its steps are
// taken in order (hold; then open, read the index, process, write, put in place),
// each ending the pack where it fails with the result made there, errors with
// their exit codes and causes; the temporary files are the pack's from their making
// to the replace or their removal. What is left to the caller is to apply the
// result, and any check, repair and retry: between the hold and the rest the base is
// held for them, and after a failed pack it still is until the object ends.
#include <cstdint>
#include <optional>
#include <string>

#include "core/progress.h"
#include "pack/base_files.h"
#include "pack/index_table.h"
#include "pack/pack_result.h"
#include "place/base_lock.h"
#include "platform/platform.h"
#include "platform/process/fault_trap.h"

namespace vendol {

class BasePack final {
 public:
  // The base fileName in messagePath (as STATUS.DAT and BOARDS.DAT spell them), its
  // names mapped once; nothing of it is looked at yet.
  BasePack(Platform& platform, Progress& progress, const std::string& messagePath, const std::string& fileName);
  // Lets go of the base: its files closed, the lock and its leases released.
  ~BasePack();
  BasePack(const BasePack&) = delete;
  BasePack& operator=(const BasePack&) = delete;

  // Both files there, the disk with room for the pack, and the base held against
  // other programs. Nothing: held; otherwise how the pack ends before anything of
  // the base was read (Failed, the error's report: in use, too little space, ...).
  std::optional<PackResult> Hold();
  // The steps after the hold, in order: open, read the index, process, write, put
  // in place. The temporary files are removed as the pack ends unless the replace
  // put them in place or its record answers for them.
  PackResult Pack(uint16_t messageLimit);

  // The base's files, for a check or repair while the base is held, and for where
  // the base lies.
  BaseFiles& files() { return files_; }
  const BaseLock& lock() const { return lock_; }

 private:
  PackResult Steps(uint16_t messageLimit);
  std::optional<PackResult> OpenFiles();
  // The index's record count, or how the pack ends.
  std::optional<PackResult> CountRecords(int32_t& count);
  std::optional<PackResult> MakeTable(int32_t count, uint16_t messageLimit);
  std::optional<PackResult> ReadIndex(int32_t count);
  std::optional<PackResult> Process(int32_t count);
  std::optional<PackResult> Write();
  PackResult Replace();
  // A failure before anything of the base was read: it has no count to show.
  // `on`: what the failing step acted on (core/base_failure.h).
  PackResult FailedEarly(BaseError error, IoCause cause, FailedFile file = FailedFile::Other,
                         FailedOn on = FailedOn::BaseBytes);
  PackResult NoMemoryForIndex(int32_t count, IoCause cause);

  Platform& platform_;
  Progress& progress_;
  BaseFiles files_;
  BaseLock lock_;  // after files_: let go of before them, once they closed
  // Until the replace record answers for them, a fault that ends the run removes the
  // temporary files; their discard at the pack's end leaves nothing for it to remove.
  TempFilesAtFault atFault_;
  std::optional<IndexTable> table_;
  // What the steps found so far: the messages the processing removed (-1: none
  // counted) and the messages written.
  std::optional<int32_t> removed_;
  std::optional<int32_t> written_;
};

}  // namespace vendol
