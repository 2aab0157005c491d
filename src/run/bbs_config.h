#pragma once
// The BBS's own configuration: STATUS.DAT (data and message directories) and
// BOARDS.DAT (one record per message base). Both are opened for reading and
// writing, like every record file of the program, and neither is ever written; a
// file that cannot be opened for writing therefore fails to open.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/run_results.h"
#include "platform/files/file_system.h"
#include "platform/files/io_status.h"
#include "platform/files/record_file.h"
#include "platform/terminal/console.h"

namespace vendol {

// STATUS.DAT, one record of 5666 bytes; only two fields are read:
//   offset   0: length byte + text  dataPath     (directory of BOARDS.DAT, ends in "\")
//   offset 320: length byte + text  messagePath  (directory of the base files, ends in "\")
// Both are used as prefixes by plain concatenation.
constexpr size_t kStatusRecordSize = 5666;
constexpr size_t kStatusDataPathOffset = 0;
constexpr size_t kStatusMessagePathOffset = 320;

struct StatusRecord {
  std::string dataPath;
  std::string messagePath;
};

// BOARDS.DAT, records of 223 bytes; record k describes base k:
//   offset   0: length byte (0..40) + 40 bytes  name (may hold colour codes)
//   offset  41: length byte + up to 112 bytes   fileName (no extension)
//   offset 154: u16                             messageLimit (0: no limit)
constexpr size_t kBoardRecordSize = 223;
constexpr size_t kBoardNameOffset = 0;
constexpr size_t kBoardNameCapacity = 40;
constexpr size_t kBoardFileNameOffset = 41;
constexpr size_t kBoardMessageLimitOffset = 154;
constexpr size_t kBoardFileNameCapacity = kBoardMessageLimitOffset - kBoardFileNameOffset - 1;

struct BoardRecord {
  std::string name;  // colour codes removed, at most 40 characters
  std::string fileName;
  uint16_t messageLimit = 0;
};

// Reads STATUS.DAT from the current directory. Returns nothing, or after
// writing its message the exit code the program ends with: NoStatusFile when the file
// is not there, StatusUnreadable when it cannot be opened or holds less than one
// whole record.
std::optional<ExitCode> ReadStatusFile(FileSystem& fs, Console& console, StatusRecord& status);

// The open BOARDS.DAT, from start-up until the base loop ends.
class BoardsFile final {
 public:
  explicit BoardsFile(FileSystem& fs);

  // Opens dataPath + "BOARDS.DAT"; on failure writes the message and returns false
  // (the caller records the BoardsError abort).
  bool Open(const std::string& dataPath, Console& console);
  bool IsOpen() const { return file_.IsOpen(); }
  // Whole records in the file, asked of the open file each time; 0 when closed. On
  // failure the file is closed, and the caller records the BoardsError abort.
  [[nodiscard]] bool BaseCount(int32_t* count);
  // Reads the record of a base. On failure the file is closed, nothing is written,
  // and the caller records the BoardsError abort.
  bool ReadBoardRecord(int base, BoardRecord& board);
  // The file was only read, so closing it cannot lose anything.
  void Close() { file_.CloseQuietly(); }
  // Why the last failed BaseCount or ReadBoardRecord failed.
  const IoCause& LastFailure() const { return failure_; }

 private:
  // Keeps the cause of the failure just seen and closes the file; false.
  bool Failed();
  FileSystem& fs_;  // also asked when a failure is explained
  IoStatus io_;
  RecordFile file_;
  IoCause failure_;
};

// Decoding of the two records, exposed for tests of the field limits.
StatusRecord DecodeStatusRecord(const unsigned char* record);
BoardRecord DecodeBoardRecord(const unsigned char* record);

}  // namespace vendol
