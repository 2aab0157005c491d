#pragma once
// A look at one base that changes nothing: its two files opened for reading only,
// the index read into a table and processed as the pack processes it, and the
// headers of the messages that would survive read for their lengths. It tells what
// a pack would remove and keep and how large the packed files would be, without a
// temporary file, a lock or a lease; so a dry run can show it and a run can leave a
// base alone when its pack would free too little.
#include <cstdint>
#include <functional>
#include <string>

#include "core/run_results.h"
#include "pack/index_table.h"
#include "platform/files/file_system.h"
#include "platform/files/io_status.h"
#include "platform/files/record_file.h"
#include "platform/process/memory_budget.h"

namespace vendol {

// The bad-message check as the survey runs it: on the filled table and the open
// message file (textFileSize bytes), it marks the bad messages deleted in the table
// (never on disk) and returns how many it found; -1 when reading the message file
// failed (the file keeps the cause).
using TableCheck = std::function<int64_t(IndexTable& table, RecordFile& text, int64_t textFileSize)>;

struct BaseSurvey {
  // None: the survey ran to its end. Otherwise the error a pack would meet, with
  // its cause; the counts hold what was learnt before it.
  BaseError error = BaseError::None;
  IoCause cause;
  int32_t messages = 0;                               // whole records in the index
  int32_t deleted = 0;                                // marked deleted, by a node or by the check
  int32_t overLimit = 0;                              // removed to bring the base to its message limit
  int32_t protectedCount = 0;                         // protected and not deleted
  int64_t bad = -1;                                   // found by the check; -1: no check ran
  int32_t kept = 0;                                   // the messages a pack would write
  bool packable = false;                              // a pack would rewrite the base (false: already packed)
  int64_t indexBytes = 0, textBytes = 0;              // the files as they are
  int64_t packedIndexBytes = 0, packedTextBytes = 0;  // as a pack would leave them

  // What a pack would free, both files together (0 for a base already packed).
  int64_t Gain() const { return packable ? indexBytes + textBytes - packedIndexBytes - packedTextBytes : 0; }
};

// indexPath and textPath are the base's host paths (BaseFiles); check, when given,
// runs on the table before it is processed.
BaseSurvey SurveyBase(FileSystem& fs, MemoryBudget& memory, const std::string& indexPath, const std::string& textPath,
                      uint16_t messageLimit, const TableCheck* check);

}  // namespace vendol
