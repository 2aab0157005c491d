#include "place/window_changes.h"

#include <string>

#include "pack/base_files.h"
#include "pack/base_records.h"

namespace vendol {
namespace {

constexpr size_t kBlockBytes = 64 * 1024;

// A descriptor closed as its holder ends; only for files that are read, or synced
// before they are let go.
class OpenedFile final {
 public:
  OpenedFile(FileSystem& fs, IoStatus& io, const std::string& path, OpenKind kind) : fs_(fs) {
    opened_ = io.Passed(fs.Open(path, kind, &fd_), "open", path);
  }
  ~OpenedFile() {
    if (opened_) (void)fs_.Close(fd_);
  }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  bool opened() const { return opened_; }
  int fd() const { return fd_; }

 private:
  FileSystem& fs_;
  int fd_ = -1;
  bool opened_ = false;
};

}  // namespace

bool HoldsDeletionMark(FileSystem& fs, IoStatus& io, const std::string& path, bool* marked) {
  *marked = false;
  const OpenedFile index(fs, io, path, OpenKind::ReadOnly);
  if (!index.opened()) return false;
  constexpr auto kRecord = static_cast<int64_t>(kIndexRecordSize);
  std::string block(kBlockBytes, '\0');
  for (int64_t offset = 0, got = 1; got > 0 && !*marked; offset += got) {
    if (!io.Passed(fs.ReadAt(index.fd(), block.data(), block.size(), offset, &got), "read", path)) return false;
    // A record's status is its last byte: a record whose status was read is whole.
    for (int64_t at = offset + kRecord - 1 - offset % kRecord; at < offset + got; at += kRecord) {
      if ((static_cast<uint8_t>(block[static_cast<size_t>(at - offset)]) & kStatusDeleted) != 0) *marked = true;
    }
  }
  return true;
}

bool CarryTextTail(FileSystem& fs, IoStatus& io, const std::string& oldText, int64_t from,
                   const std::string& newText) {
  const OpenedFile source(fs, io, oldText, OpenKind::ReadOnly);
  const OpenedFile target(fs, io, newText, OpenKind::ReadWrite);
  if (!source.opened() || !target.opened()) return false;
  std::string block(kBlockBytes, '\0');
  for (int64_t offset = from, got = 1; got > 0; offset += got) {
    if (!io.Passed(fs.ReadAt(source.fd(), block.data(), block.size(), offset, &got), "read", oldText)) return false;
    if (got > 0 && !io.Passed(fs.WriteAt(target.fd(), block.data(), static_cast<size_t>(got), offset), "write",
                              newText)) {
      return false;
    }
  }
  return io.Passed(fs.Sync(target.fd()), "sync", newText);
}

}  // namespace vendol
