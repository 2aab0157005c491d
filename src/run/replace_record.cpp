#include "run/replace_record.h"

#include <algorithm>
#include <vector>

#include "platform/io_status.h"
#include "platform/record_file.h"

namespace vendol {
namespace {

constexpr char kHeading[] = "VENDOL REPLACE 1";
constexpr char kEnd[] = "END";
constexpr size_t kMaxRecordBytes = 4096;

// A name must stay below the record's directory.
bool IsNameBelow(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t slash = std::min(name.find('/', start), name.size());
    const std::string part = name.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = slash + 1;
  }
  return true;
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
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::string PathIn(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

bool NameBelow(const std::string& directory, const std::string& path, std::string* name) {
  const std::string prefix = directory.empty() || directory.back() == '/' ? directory : directory + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  *name = path.substr(prefix.size());
  return IsNameBelow(*name);
}

bool WriteReplaceRecord(FileSystem& fs, const std::string& directory, const ReplaceRecord& record) {
  const std::string text =
      std::string(kHeading) + "\n" + record.indexName + "\n" + record.textName + "\n" + kEnd + "\n";
  RecordFile file(fs, 1);
  bool ok = file.Create(PathIn(directory, kReplaceRecordName));
  ok = ok && file.WriteBlock(text.data(), text.size());
  ok = ok && file.Sync();
  ok = file.Close() && ok;
  (void)LastIoFailed();  // judged by the results above
  return ok && fs.SyncDirectory(directory);
}

bool RemoveReplaceRecord(FileSystem& fs, const std::string& directory) {
  return fs.Remove(PathIn(directory, kReplaceRecordName)) && fs.SyncDirectory(directory);
}

RecordState ReadReplaceRecord(FileSystem& fs, const std::string& directory, ReplaceRecord* record) {
  FileInfo info;
  const std::string path = PathIn(directory, kReplaceRecordName);
  if (!fs.Stat(path, &info)) return RecordState::Unreadable;
  if (!info.exists) return RecordState::Absent;
  RecordFile file(fs, 1);
  std::string bytes(kMaxRecordBytes, '\0');
  int64_t got = file.OpenForReading(path) ? file.ReadBlock(bytes.data(), bytes.size()) : -1;
  file.CloseQuietly();
  (void)LastIoFailed();
  if (got < 0) return RecordState::Unreadable;
  bytes.resize(static_cast<size_t>(got));
  const std::vector<std::string> lines = SplitLines(bytes);
  if (lines.size() != 4 || lines[0] != kHeading || lines[3] != kEnd) return RecordState::Incomplete;
  if (!IsNameBelow(lines[1]) || !IsNameBelow(lines[2])) return RecordState::Incomplete;
  record->indexName = lines[1];
  record->textName = lines[2];
  return RecordState::Complete;
}

}  // namespace vendol
