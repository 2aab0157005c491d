/*
 * Keeps the small text file that says a replace is under way, so that a later run can finish it.
 * It has six lines: heading, index path, text path, the two sizes and an end mark.
 * WriteReplaceRecord must succeed before the first rename, CompleteReplace removes the record
 * after the renames, and ReadReplaceRecord tells a later run whether there is one and whether it
 * is whole.
 */
#include "run/replace_record.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "platform/dos_path.h"
#include "platform/io_status.h"
#include "platform/record_file.h"

namespace vendol {
namespace {

constexpr char kHeading[] = "VENDOL REPLACE 2";
constexpr char kEnd[] = "END";
constexpr size_t kMaxRecordBytes = 8192;

// Only whole absolute paths are followed: nothing in the record is taken relative
// to wherever the next run happens to start.
bool IsUsablePath(const std::string& path) {
  return !path.empty() && path.front() == '/' && path.find('\0') == std::string::npos;
}

// Takes digits alone, so a sign or a space is refused. Eighteen digits stay below the int64_t
// limit of about 9.2e18, so value cannot overflow; "407" builds up as 4, 40, 407.
bool ParseSize(const std::string& text, int64_t* size) {
  if (text.empty() || text.size() > 18) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *size = value;
  return true;
}

// A record the crash cut short while it was written: the start of one, with no end.
bool IsCutShort(const std::string& bytes) {
  const std::string heading = std::string(kHeading) + "\n";
  // Comparing over the shorter length lets an empty file or a bare "VENDOL REP" count as cut
  // short.
  const size_t n = std::min(bytes.size(), heading.size());
  return bytes.compare(0, n, heading, 0, n) == 0 && bytes.find(std::string("\n") + kEnd + "\n") == std::string::npos;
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
  // A final newline adds no empty line, so a whole record gives exactly six.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

bool WriteReplaceRecord(FileSystem& fs, const std::string& directory, const ReplaceRecord& record) {
  const std::string text = std::string(kHeading) + "\n" + record.indexPath + "\n" + record.textPath + "\n" +
                           std::to_string(record.indexSize) + "\n" + std::to_string(record.textSize) + "\n" +
                           kEnd + "\n";
  RecordFile file(fs, 1, IoReport::ByResult);
  bool ok = file.Create(PathIn(directory, kReplaceRecordName));
  ok = ok && file.WriteBlock(text.data(), text.size());
  ok = ok && file.Sync();
  // Close runs even when an earlier step failed. The directory sync below then makes the new name
  // itself last through a crash.
  ok = file.Close() && ok;
  return ok && fs.SyncDirectory(directory);
}

bool RemoveReplaceRecord(FileSystem& fs, const std::string& directory) {
  return fs.Remove(PathIn(directory, kReplaceRecordName)) && fs.SyncDirectory(directory);
}

bool CompleteReplace(FileSystem& fs, const std::string& directory, const std::string& indexPath,
                     const std::string& textPath) {
  // The renames must be on disk before the record goes: after a crash in between, nothing would
  // tell the next run to finish them.
  for (const std::string& renamed : {DirectoryOf(indexPath), DirectoryOf(textPath)}) {
    if (!NotedIo(fs.SyncDirectory(renamed), "sync", renamed)) return false;
  }
  return NotedIo(RemoveReplaceRecord(fs, directory), "remove", PathIn(directory, kReplaceRecordName));
}

RecordState ReadReplaceRecord(FileSystem& fs, const std::string& directory, ReplaceRecord* record) {
  FileInfo info;
  const std::string path = PathIn(directory, kReplaceRecordName);
  // A failed Stat is not taken as "no record", which could hide a replace left half done.
  if (!fs.Stat(path, &info)) return RecordState::Unreadable;
  if (!info.exists) return RecordState::Absent;
  RecordFile file(fs, 1, IoReport::ByResult);
  std::string bytes(kMaxRecordBytes, '\0');
  int64_t got = file.OpenForReading(path) ? file.ReadBlock(bytes.data(), bytes.size()) : -1;
  file.CloseQuietly();
  if (got < 0) return RecordState::Unreadable;
  bytes.resize(static_cast<size_t>(got));
  if (IsCutShort(bytes)) return RecordState::Incomplete;
  // Anything else that is not a whole record is left for the operator to look at.
  const std::vector<std::string> lines = SplitLines(bytes);
  if (lines.size() != 6 || lines[0] != kHeading || lines[5] != kEnd) return RecordState::Unreadable;
  if (!IsUsablePath(lines[1]) || !IsUsablePath(lines[2])) return RecordState::Unreadable;
  // The first size may already be stored when the second is refused, so the contents of record
  // count only on Complete.
  if (!ParseSize(lines[3], &record->indexSize) || !ParseSize(lines[4], &record->textSize)) {
    return RecordState::Unreadable;
  }
  record->indexPath = lines[1];
  record->textPath = lines[2];
  return RecordState::Complete;
}

}  // namespace vendol
