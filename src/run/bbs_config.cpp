/*
 * Turns the two configuration files into plain structs, and their failures into console messages
 * or a kept cause. ReadStatusFile runs in one go: it opens STATUS.DAT, reads one record, closes
 * the file and decodes the bytes. The data path it yields is what BoardsFile::Open needs, so it
 * has to come first. BoardsFile then stays open between calls, and a failed count or read closes
 * it, so later reads fail at once.
 */
#include "run/bbs_config.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/run_results.h"
#include "platform/files/dos_path.h"
#include "support/little_endian.h"
#include "support/operator_notes.h"
#include "support/text_helpers.h"

namespace vendol {
namespace {

constexpr const char* kStatusFileName = "STATUS.DAT";
constexpr const char* kBoardsFileName = "BOARDS.DAT";
// A length byte may claim more than the field holds; the text is cut to the field.
constexpr size_t kStatusPathCapacity = 255;

// The capacity leaves out the length byte itself. With a capacity of 40, a length byte of 200
// gives 40 characters, 12 gives 12, and 0 gives an empty string.
std::string LengthPrefixedText(const unsigned char* field, size_t capacity) {
  const size_t length = std::min<size_t>(field[0], capacity);
  return std::string(reinterpret_cast<const char*>(field + 1), length);
}

// A regular file named STATUS.DAT in the current directory; a directory of that
// name does not count.
bool StatusFilePresent(FileSystem& fs) {
  return IsRegularFile(fs, kStatusFileName);
}

}  // namespace

StatusRecord DecodeStatusRecord(const unsigned char* record) {
  StatusRecord status;
  status.dataPath = LengthPrefixedText(record + kStatusDataPathOffset, kStatusPathCapacity);
  status.messagePath = LengthPrefixedText(record + kStatusMessagePathOffset, kStatusPathCapacity);
  return status;
}

BoardRecord DecodeBoardRecord(const unsigned char* record) {
  BoardRecord board;
  // The field is cut to its 40 bytes before the colour codes go, so the name shown can be shorter
  // than its length byte says.
  board.name = StripColourCodes(LengthPrefixedText(record + kBoardNameOffset, kBoardNameCapacity));
  board.fileName = LengthPrefixedText(record + kBoardFileNameOffset, kBoardFileNameCapacity);
  board.messageLimit = LoadU16(record + kBoardMessageLimitOffset);
  return board;
}

std::optional<ExitCode> ReadStatusFile(FileSystem& fs, Console& console, StatusRecord& status) {
  if (!StatusFilePresent(fs)) {
    console.WriteLine("Can't find STATUS.DAT");
    console.Note(FullPath(fs, kStatusFileName) + ": no such file (start Vendol in the BBS's main directory)");
    console.NewLine();
    return ExitCode::NoStatusFile;
  }
  IoStatus io;
  RecordFile file(fs, kStatusRecordSize, io);
  std::vector<unsigned char> record(kStatusRecordSize);
  // A file shorter than a record fails the read.
  if (!file.OpenExisting(kStatusFileName) || !file.ReadRecord(record.data())) {
    console.NewLine();
    console.WriteLine("Error reading STATUS.DAT  Program aborted!");
    const IoCause cause = io.TakeCause();
    NoteCause(fs, console, cause, FullPath(fs, kStatusFileName) + ": unreadable");
    NoteWriteAccessHint(fs, console, kStatusFileName);
    NoteOwnerHint(fs, console, cause, kStatusFileName);
    console.NewLine();
    file.CloseQuietly();
    return ExitCode::StatusUnreadable;
  }
  file.CloseQuietly();
  // Assigned only after a whole record was read; on either error return the caller's status is
  // left as it was.
  status = DecodeStatusRecord(record.data());
  return std::nullopt;
}

// io_ is declared before file_ in the class, so it is already built when file_ receives it; the
// order of the members matters.
BoardsFile::BoardsFile(FileSystem& fs) : fs_(fs), file_(fs, kBoardRecordSize, io_) {}

bool BoardsFile::Open(const std::string& dataPath, Console& console) {
  if (!file_.OpenExisting(dataPath + kBoardsFileName)) {
    file_.CloseQuietly();
    console.NewLine();
    console.WriteLine("Error reading BOARDS.DAT.  Program aborted!");
    // The cause is spent on the message here and not kept, so LastFailure does not tell of a
    // failed Open.
    NoteCause(fs_, console, io_.TakeCause(), FullPath(fs_, dataPath + kBoardsFileName) + ": unreadable");
    NoteWriteAccessHint(fs_, console, dataPath + kBoardsFileName);
    NoteDriveHint(fs_, console, "STATUS.DAT's data path", dataPath);
    console.NewLine();
    return false;
  }
  return true;
}

bool BoardsFile::BaseCount(int32_t* count) {
  *count = 0;
  // A closed file counts as success with 0 records, while ReadBoardRecord returns false for it and
  // leaves LastFailure unchanged.
  if (!file_.IsOpen()) return true;
  int64_t records = 0;
  if (!file_.SizeInRecords(&records)) return Failed();
  *count = static_cast<int32_t>(std::min<int64_t>(records, std::numeric_limits<int32_t>::max()));
  return true;
}

bool BoardsFile::Failed() {
  // Taken before the close, so the cause kept is that of the failed step.
  failure_ = io_.TakeCause();
  file_.CloseQuietly();
  return false;
}

bool BoardsFile::ReadBoardRecord(int base, BoardRecord& board) {
  if (!file_.IsOpen()) return false;
  unsigned char record[kBoardRecordSize];
  // The record is read into a local buffer, so a failure leaves the caller's board untouched.
  if (!file_.Seek(base) || !file_.ReadRecord(record)) return Failed();
  board = DecodeBoardRecord(record);
  return true;
}

}  // namespace vendol
