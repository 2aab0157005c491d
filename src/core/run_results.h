#pragma once
// What one run has done: the outcome of every base, the exit code and whether the
// run is being cut short. The base loop, the engine and the repair write into it;
// the status panel, the summary and the shutdown read it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

// The text of codes 1..10; the empty text for any other code.
std::string_view BaseErrorText(int code);
inline std::string_view BaseErrorText(BaseError code) { return BaseErrorText(static_cast<int>(code)); }

struct BaseResult {
  std::string name;  // up to 40 characters, colour codes removed
  bool alreadyPacked = false;
  BaseError firstError = BaseError::None;
  BaseError secondError = BaseError::None;
  int32_t elapsedSeconds = -1;
  int32_t removedCount = -1;
  int32_t writtenCount = -1;  // -1 never worked on, -2 worked on without a count
  int32_t markedBadCount = -1;
  // Why each error came about, for the operator ("MSGS/TRADE.BRD: write: No space
  // left on device"); empty when nothing more is known than the error itself.
  std::string firstCause;
  std::string secondCause;
};

enum class AbortState : uint8_t { None = 0, BoardsError = 1, UserAbort = 2 };

// Exit codes (DOS errorlevels).
enum ExitCodes : uint8_t {
  kExitOk = 0,
  kExitHelp = 1,
  kExitNoStatusFile = 2,
  kExitStatusUnreadable = 3,
  kExitLogOpenFailed = 4,
  kExitBoardsError = 5,
  kExitUserAbort = 6,
  kExitFilesNotFound = 7,
  kExitNoDiskSpace = 8,
  kExitNoMemory = 9,
  kExitBaseIoError = 10,
  kExitOpenFailed = 11,
  kExitBadLogSize = 12,
  kExitLogReduceFailed = 13,
  kExitBadColour = 14,
  kExitRunLocked = 15,  // another run holds the message directory
};

class RunResults final {
 public:
  RunResults() { Init(); }
  // Every base to its initial values, exit code 0, no abort.
  void Init();

  BaseResult& Base(int number) { return bases_.at(static_cast<size_t>(number)); }
  const BaseResult& Base(int number) const { return bases_.at(static_cast<size_t>(number)); }
  // The base being processed; the engine and the repair write into its entry.
  int currentBase = 0;
  BaseResult& Current() { return Base(currentBase); }

  uint8_t ExitCode() const { return exitCode_; }
  // Sets the exit code only when none is recorded yet: the first cause wins.
  void RecordExitCode(uint8_t code);
  // Replaces the exit code (aborts at the end of the run).
  void SetExitCode(uint8_t code) { exitCode_ = code; }
  // Stores the error in the current base's firstError if that is unset, else in
  // its secondError, with its cause: the first I/O failure since the cause was
  // last taken, unless one is given.
  void RecordBaseError(BaseError code);
  void RecordBaseError(BaseError code, std::string cause);

  AbortState abort = AbortState::None;

 private:
  std::array<BaseResult, 256> bases_{};
  uint8_t exitCode_ = 0;
};

}  // namespace vendol
