#pragma once
// One run of the bad-message check over one base. Every file operation is followed
// by the I/O check, which either lets the check go on or ends it through the
// truncation (truncateOnError) or the failure path.
#include <cstdint>

#include "repair/check_and_repair.h"
#include "engine/index_record.h"

namespace vendol {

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

}  // namespace vendol
