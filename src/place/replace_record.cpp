/*
 * Keeps the on-disk note of a replace: eight lines of text giving a heading, the two base paths,
 * the identities of the new and then the old files, and an end mark. Writing returns true only
 * once the note and its name are synced, and ReplaceBaseFiles starts no swap before that. Reading
 * goes the other way, from the trust checks on the name and the open file to the parsing of the
 * text, and sorts what it finds into a RecordState. The removals take the temporary files first
 * and the record last. Nothing is held between calls; the state is what lies in the directory.
 */
#include "place/replace_record.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "place/record_trust.h"
#include "platform/files/dos_path.h"
#include "platform/files/io_status.h"
#include "platform/files/record_file.h"

namespace vendol {
namespace {

// The heading written now. The two below are only read, and the heading found decides which
// digests the identity lines may carry.
constexpr char kHeading[] = "VENDOL REPLACE 5";
// Digests of every byte, the indexes' too.
constexpr char kWholeDigestsHeading[] = "VENDOL REPLACE 4";
constexpr char kEarlierHeading[] = "VENDOL REPLACE 3";
constexpr char kEnd[] = "END";
constexpr size_t kMaxRecordBytes = 8192;

// Only whole absolute paths are followed: nothing in the record is taken relative
// to wherever the next run happens to start.
bool IsUsablePath(const std::string& path) {
  return !path.empty() && path.front() == '/' && path.find('\0') == std::string::npos;
}

// Digits only, so a sign, a space or an empty field is refused; *number is set only on success.
bool ParseNumber(const std::string& text, uint64_t* number) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, as the product could wrap. With value 1844674407370955161, a
    // digit 5 gives exactly UINT64_MAX and passes, while for 6 the limit drops to
    // 1844674407370955160 and the number is refused.
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *number = value;
  return true;
}

// "size device inode birth [digest]", or "size device inode" from a run that kept
// no birth time (the birth time is then unknown). Digests only in records of this
// version and the one before (digests == Bytes there), of `digestOf`.
bool ParseIdentity(const std::string& line, std::optional<DigestOf> digests, FileIdentity* identity) {
  std::vector<uint64_t> numbers;
  size_t start = 0;
  // Fields are parted by exactly one space. The bound is <= so that a space at the end yields one
  // more, empty field, which ParseNumber refuses.
  for (size_t space = line.find(' '); start <= line.size(); space = line.find(' ', start)) {
    const size_t end = space == std::string::npos ? line.size() : space;
    uint64_t number = 0;
    if (!ParseNumber(line.substr(start, end - start), &number)) return false;
    numbers.push_back(number);
    if (space == std::string::npos) break;
    start = space + 1;
  }
  const bool digested = digests.has_value() && numbers.size() == 5;
  if (numbers.size() != 3 && numbers.size() != 4 && !digested) return false;
  // The size is kept signed, so a larger one would turn negative. A digest is taken only where
  // there is no birth time: "4096 20 77 0 123" is accepted, "4096 20 77 5 123" is not.
  if (numbers[0] > static_cast<uint64_t>(INT64_MAX) || (digested && numbers[3] != 0)) return false;
  *identity = {static_cast<int64_t>(numbers[0]), numbers[1], numbers[2], numbers.size() >= 4 ? numbers[3] : 0,
               digested, digested ? numbers[4] : 0, digested ? *digests : DigestOf::Bytes};
  return true;
}

// The birth time is written even when it is 0, which keeps the digest the fifth number, where
// ParseIdentity expects it.
std::string IdentityLine(const FileIdentity& identity) {
  return std::to_string(identity.size) + " " + std::to_string(identity.device) + " " +
         std::to_string(identity.inode) + " " + std::to_string(identity.bornNs) +
         (identity.digested ? " " + std::to_string(identity.digest) : std::string()) + "\n";
}

// A record the crash cut short while it was written: the start of one, with no end.
bool IsCutShort(const std::string& bytes) {
  if (bytes.find(std::string("\n") + kEnd + "\n") != std::string::npos) return false;
  for (const char* version : {kHeading, kWholeDigestsHeading, kEarlierHeading}) {
    const std::string heading = std::string(version) + "\n";
    // Only the shorter length is compared, so "VENDOL RE" counts as a start, and so does an empty
    // file.
    const size_t n = std::min(bytes.size(), heading.size());
    if (bytes.compare(0, n, heading, 0, n) == 0) return true;
  }
  return false;
}

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : bytes) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // Text that ends in a newline gives no extra empty line, so a whole record comes to exactly
  // eight.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

bool WriteReplaceRecord(FileSystem& fs, IoStatus& io, const std::string& directory, const ReplaceRecord& record,
                        FailedOn* failedOn) {
  // ReadReplaceRecord takes these lines by position; a change of order or number needs a new
  // heading there too.
  const std::string text = std::string(kHeading) + "\n" + record.indexPath + "\n" + record.textPath + "\n" +
                           IdentityLine(record.newIndex) + IdentityLine(record.newText) +
                           IdentityLine(record.oldIndex) + IdentityLine(record.oldText) + kEnd + "\n";
  RecordFile file(fs, 1, io);
  // Made 0640: the next run trusts only a record that nobody but its owner can write.
  bool ok = file.CreateExactly(PathIn(directory, kReplaceRecordName), OpenKind::CreatePrivate).ok();
  ok = ok && file.WriteBlock(text.data(), text.size());
  ok = ok && file.Sync();
  // Close comes first in the expression so that the file is closed even after a failed write. On
  // failure the file may still be there, which is why the caller withdraws it.
  ok = file.Close() && ok;
  if (!ok) return false;  // the record's own failure (failedOn as it came)
  if (failedOn != nullptr) *failedOn = FailedOn::Directory;
  return io.Passed(fs.SyncDirectory(directory), "sync", directory);
}

bool RemoveReplaceRecord(FileSystem& fs, IoStatus& io, const std::string& directory) {
  const std::string path = PathIn(directory, kReplaceRecordName);
  return io.Passed(fs.Remove(path), "remove", path) && io.Passed(fs.SyncDirectory(directory), "sync", directory);
}

IoResult SyncSwap(FileSystem& fs, const std::string& directory, const std::string& indexPath,
                  const std::string& textPath) {
  std::vector<std::string> synced;
  // The base names may lead into other directories than the record's. With all three the same, one
  // sync is made; with /a, /b and /c, three.
  for (const std::string& changed : {DirectoryOf(indexPath), DirectoryOf(textPath), directory}) {
    if (std::find(synced.begin(), synced.end(), changed) != synced.end()) continue;
    if (const IoResult done = fs.SyncDirectory(changed); !done) return done.As("sync", changed);
    synced.push_back(changed);
  }
  return {};
}

bool RemoveTempFiles(FileSystem& fs, IoStatus& io, const std::string& directory) {
  for (const char* name : {kTempIndexName, kTempTextName}) {
    const std::string path = PathIn(directory, name);
    FileInfo info;
    if (!io.Passed(fs.Stat(path, &info), "stat", path)) return false;
    // A file already gone counts as removed, so a removal broken off midway can be run again.
    if (info.exists && !io.Passed(fs.Remove(path), "remove", path)) return false;
  }
  return true;
}

// The record goes last: while a temporary file is left, the record still tells whose it is.
// Nothing is synced here; that is left to the caller.
bool RemoveOldFiles(FileSystem& fs, IoStatus& io, const std::string& directory, FailedOn* failedOn) {
  if (!RemoveTempFiles(fs, io, directory)) return false;
  if (failedOn != nullptr) *failedOn = FailedOn::RemovingRecord;
  const std::string record = PathIn(directory, kReplaceRecordName);
  return io.Passed(fs.Remove(record), "remove", record);
}

bool DropOldFiles(FileSystem& fs, IoStatus& io, const std::string& directory) {
  return RemoveOldFiles(fs, io, directory) && io.Passed(fs.SyncDirectory(directory), "sync", directory);
}

// *record is to be used only on Complete, as a later bad line can leave it partly filled.
RecordState ReadReplaceRecord(FileSystem& fs, IoStatus& io, const std::string& directory, ReplaceRecord* record) {
  FileInfo info;
  const std::string path = PathIn(directory, kReplaceRecordName);
  if (!fs.Stat(path, &info)) return RecordState::Unreadable;
  if (!info.exists) return RecordState::Absent;
  // Judged before it is opened (a FIFO is never opened), and again on what was.
  if (!RecordNameTrusted(fs, io, path, info)) return RecordState::Untrusted;
  RecordFile file(fs, 1, io);
  std::string bytes(kMaxRecordBytes, '\0');
  int64_t got = 0;
  FileInfo opened;
  if (!file.OpenForReading(path) || !file.Describe(&opened)) {
    file.CloseQuietly();
    return RecordState::Unreadable;
  }
  if (!RecordFileTrusted(fs, io, path, info, opened)) {
    file.CloseQuietly();
    return RecordState::Untrusted;
  }
  const bool read = file.ReadBlock(bytes.data(), bytes.size(), &got).ok();
  file.CloseQuietly();
  if (!read) return RecordState::Unreadable;
  // Cut to what was read, or the zero bytes left over would make a ninth line.
  bytes.resize(static_cast<size_t>(got));
  // Asked before the lines are counted, since a short record would otherwise come out as
  // Unreadable.
  if (IsCutShort(bytes)) return RecordState::Incomplete;
  // Anything else that is not a whole record is left for the operator to look at.
  const std::vector<std::string> lines = SplitLines(bytes);
  if (lines.size() != 8 || lines[7] != kEnd) return RecordState::Unreadable;
  const bool current = lines[0] == kHeading, whole = lines[0] == kWholeDigestsHeading;
  if (!current && !whole && lines[0] != kEarlierHeading) return RecordState::Unreadable;
  if (!IsUsablePath(lines[1]) || !IsUsablePath(lines[2])) return RecordState::Unreadable;
  // Left empty for the earliest heading, which makes ParseIdentity refuse a fifth number.
  std::optional<DigestOf> index, text;
  if (current || whole) {
    index = current ? DigestOf::IndexRecords : DigestOf::Bytes;
    text = DigestOf::Bytes;
  }
  if (!ParseIdentity(lines[3], index, &record->newIndex) || !ParseIdentity(lines[4], text, &record->newText) ||
      !ParseIdentity(lines[5], index, &record->oldIndex) || !ParseIdentity(lines[6], text, &record->oldText)) {
    return RecordState::Unreadable;
  }
  record->indexPath = lines[1];
  record->textPath = lines[2];
  return RecordState::Complete;
}

}  // namespace vendol
