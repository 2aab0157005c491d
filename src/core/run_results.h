#pragma once
// What one run has done: the outcome of every base, the exit codes its failures
// recorded and whether the run is being cut short. The base loop writes it, applying
// what the hold and the pack of a base report (core/base_failure.h); the repair
// applies its failures the same way and records its findings and marks; the survey
// for the minimum gain and the dry run record what they find. The status panel, the
// summary and the shutdown read it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/run_options.h"
#include "platform/files/io_status.h"

namespace vendol {

enum class BaseError : uint8_t {
  None = 0,
  FilesNotFound = 1,
  NoDiskSpace = 2,
  NoMemory = 3,
  InvalidIndexEntries = 4,
  IndexDamaged = 5,
  MessageFileDamaged = 6,
  TempFilesFailed = 7,
  AlreadyPacked = 8,
  CloseFailed = 9,
  // Another program held the base locked, or changed it while it was packed: the
  // pack is dropped and the base left as that program made it.
  BaseInUse = 10,
};

// What a failure left of the base on disk, for the operator.
enum class BaseLeft : uint8_t {
  AsItWas,       // the base's files are as they were
  Packed,        // both base names lead to the packed files; what the replace left
                 // (the old files, its record) the next run removes
  RecordLeft,    // the base's files are as they were; the replace record stays, and
                 // the next run clears it
  HalfReplaced,  // the new index under the .MIX name, the old message file under the
                 // .BRD name: the next run settles the base from the replace record
};

// What a failing step acted on, as the sysop is told of it: a base file's bytes, its
// opening, a look at it, or its name given the packed file; a temporary file; the
// replace record; a directory's sync; or nothing (a cause of the program's own).
enum class FailedOn : uint8_t {
  BaseBytes,       // a read of the .MIX or .BRD, or a close of one
  OpeningBase,     // opening, locking or leasing a base file
  LookingAtBase,   // a look at a base file (its owner and mode, who it is)
  PuttingInPlace,  // a base name given the packed file, or given back the old one
  NewFile,         // a temporary file the packed base is written to
  WritingRecord,   // the replace record, as it is written
  RemovingRecord,  // the replace record, as it is removed
  Directory,       // a directory's sync
  Nothing,         // no file: memory, the index's length, the base's size
};

// Whether the next run mends what a failure left, and what the sysop does first.
enum class Mend : uint8_t {
  NotItself,           // the base's own files failed: the sysop looks (Troubleshooting)
  NextRun,             // the base's files are whole: the next run mends it, once the
                       // host's trouble that the cause names is gone
  LaterRun,            // another program held the base: a later run packs it, nothing to do
  AfterAccess,         // not until the run's user may read and write the base's files
  AfterFewerMessages,  // not until the base has fewer messages than its index can number
  AfterMemory,         // once memory is freed or the run's limit raised
  AfterRoom,           // once there is room on the file system
};

// A failure's file and mend, recorded with its error.
struct FailureAbout {
  FailedOn on = FailedOn::BaseBytes;
  Mend mend = Mend::NotItself;
};

// The mend of a failure of `error` on what `on` names, for `cause`, that left
// `left` of the base: the next run mends it where the base's files are whole (a
// step on what is not the base's bytes failed with a damage error, or with the
// host's trouble) or where a replace was left to it; else by the error.
Mend MendOf(BaseError error, FailedOn on, const IoCause& cause, BaseLeft left);

// The cause of an index that the 16-bit record positions cannot number.
inline constexpr char kIndexTooLong[] = "more than 65,535 records";

// The text of every error but None, which has the empty text.
std::string_view BaseErrorText(BaseError code);

enum class AbortState : uint8_t { None = 0, BoardsError = 1, UserAbort = 2 };

// Exit codes (DOS errorlevels).
enum class ExitCode : uint8_t {
  Ok = 0,
  Help = 1,
  NoStatusFile = 2,
  StatusUnreadable = 3,
  LogOpenFailed = 4,
  BoardsError = 5,
  UserAbort = 6,
  FilesNotFound = 7,
  NoDiskSpace = 8,
  NoMemory = 9,
  BaseIoError = 10,
  OpenFailed = 11,
  BadLogSize = 12,
  LogReduceFailed = 13,
  BadColour = 14,
  RunLocked = 15,  // another run holds the message directory
  UnknownOption = 16,  // an argument "--..." that is none of the long options
};

// The number the shell and the exit line show.
constexpr int ExitStatus(ExitCode code) { return static_cast<int>(code); }

// The exit code a base's error records; Ok for the errors that record none.
ExitCode ExitCodeFor(BaseError error);

// The exit code a failure recorded, and when: the run's code is the one recorded
// first. Only RunResults records one.
class RecordedCode final {
 public:
  ExitCode Code() const { return code_; }
  // True when this code was recorded, and the other was not or was recorded later.
  bool Before(const RecordedCode& other) const {
    return code_ != ExitCode::Ok && (other.code_ == ExitCode::Ok || order_ < other.order_);
  }

 private:
  friend class RunResults;
  ExitCode code_ = ExitCode::Ok;
  uint32_t order_ = 0;
};

// A base's count of messages written before it is worked on, and once it was worked
// on without one.
inline constexpr int32_t kNotWorkedOn = -1;
inline constexpr int32_t kNoCount = -2;

struct BaseResult {
  std::string name;  // up to 40 characters, colour codes removed
  bool alreadyPacked = false;
  BaseError firstError = BaseError::None;
  BaseError secondError = BaseError::None;
  int32_t elapsedSeconds = -1;
  int32_t removedCount = -1;
  int32_t writtenCount = kNotWorkedOn;  // or kNoCount: worked on without a count
  int32_t markedBadCount = -1;
  // Why each error came about, for the operator (write, MSGS/TRADE.BRD, No space
  // left on device); empty when nothing more is known than the error itself. The
  // path stays as the program named it; the report makes it absolute.
  IoCause firstCause;
  IoCause secondCause;
  // What each error's failure acted on and whether the next run mends it, as the
  // failure said.
  FailureAbout firstAbout;
  FailureAbout secondAbout;
  // The packed base replaced the old one (false for a base already packed).
  bool replaced = false;
  // What the last failure left of the base's files.
  BaseLeft left = BaseLeft::AsItWas;
  // Not packed, as its pack would have freed fewer bytes than the run's minimum
  // gain: gainBytes, what it would have freed.
  bool leftAlone = false;
  int64_t gainBytes = 0;
  // The code of the base's first failure that has one (RunResults records it).
  RecordedCode exitCode;
  // Found in use on its first try and queued to be tried once more after the other
  // bases: until that try, which starts the base over, its failure is none of the
  // run's. A retry that never comes leaves it so.
  bool retryQueued = false;
};

// How every error of a base is recorded. The error goes into firstError if that is
// unset, else into secondError, with its cause (empty when none is known) and what
// its failure says of itself (by default: one on the base's bytes).
void RecordBaseError(BaseResult& base, BaseError code, IoCause cause);
void RecordBaseError(BaseResult& base, BaseError code, IoCause cause, FailureAbout about);
// A failure before anything of the base was read: its error is the base's first
// one, also on a retry, where it replaces the error that led to the retry.
void RecordEarlyBaseError(BaseResult& base, BaseError code, IoCause cause);
void RecordEarlyBaseError(BaseResult& base, BaseError code, IoCause cause, FailureAbout about);

class RunResults final {
 public:
  RunResults() { Init(); }
  // Every base to its initial values, no code recorded, no abort.
  void Init();

  BaseResult& Base(int number) { return bases_.at(static_cast<size_t>(number)); }
  const BaseResult& Base(int number) const { return bases_.at(static_cast<size_t>(number)); }
  // The base being processed: the base loop applies what its steps report to its
  // entry, and the repair writes its findings there.
  int currentBase = 0;
  BaseResult& Current() { return Base(currentBase); }

  // The first cause: the code recorded first, by a base's failure or by one of the
  // run's own, leaving out the bases queued for a retry; Ok when there is none.
  ExitCode Code() const;
  // The code the run ends with: an abort's, else the first cause.
  ExitCode RunCode() const;
  // A failure of base (one of this run's): its code is kept unless the base has one.
  // Goes through ApplyBaseFailure (base_failure.h).
  void RecordBaseCode(BaseResult& base, ExitCode code);
  // A failure that belongs to no base (a bad option, a failed sync of the message
  // directory): its code is kept unless one such is.
  void RecordRunFailure(ExitCode code);

  AbortState abort = AbortState::None;
  // The base whose pack Esc (or a termination request) broke off; -1 when the run
  // was stopped between bases.
  int stoppedBase = -1;
  // Why bases were held without write leases (the first refusal; empty: none), for
  // the operator, once.
  std::string leaseRefusal;
  // A base was replaced by renames (the file system cannot swap two names) without
  // leases: nothing made a node that opened it meanwhile wait, told once.
  bool renamedWithoutLeases = false;

 private:
  void Record(RecordedCode& slot, ExitCode code);

  std::array<BaseResult, kBaseCount> bases_{};
  RecordedCode runCode_;  // the run's own first failure
  uint32_t recorded_ = 0;  // codes recorded so far, the order of the next
};

}  // namespace vendol
