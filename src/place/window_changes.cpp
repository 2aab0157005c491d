#include "place/window_changes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pack/base_files.h"
#include "pack/base_records.h"

namespace vendol {
namespace {

constexpr size_t kBlockBytes = 64 * 1024;
constexpr auto kRecord = static_cast<int64_t>(kIndexRecordSize);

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

// Every whole record of the index at `path` among its first `count`, in order, as
// `seen` takes them (number, status); false, with the cause kept, where a read fails.
template <typename Seen>
bool EachStatus(FileSystem& fs, IoStatus& io, const std::string& path, int64_t count, Seen seen) {
  const OpenedFile index(fs, io, path, OpenKind::ReadOnly);
  if (!index.opened()) return false;
  std::string block(kBlockBytes, '\0');
  const int64_t end = count * kRecord;
  for (int64_t offset = 0, got = 1; got > 0 && offset < end; offset += got) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(end - offset, static_cast<int64_t>(block.size())));
    if (!io.Passed(fs.ReadAt(index.fd(), block.data(), want, offset, &got), "read", path)) return false;
    // A record's status is its last byte: a record whose status was read is whole.
    for (int64_t at = offset + kRecord - 1 - offset % kRecord; at < offset + got; at += kRecord) {
      seen(at / kRecord, static_cast<uint8_t>(block[static_cast<size_t>(at - offset)]));
    }
  }
  return true;
}

// The old record each of `packed` records came from, as the pack chose them
// (process_index.h): those not marked deleted, less the first unprotected ones
// while more remain than were packed (the message limit). Empty where the old
// records cannot have given that many.
std::vector<int64_t> PackedFrom(const std::vector<uint8_t>& oldStatus, int64_t packed) {
  std::vector<int64_t> kept;
  for (size_t k = 0; k < oldStatus.size(); ++k) {
    if ((oldStatus[k] & kStatusDeleted) == 0) kept.push_back(static_cast<int64_t>(k));
  }
  for (auto k = kept.begin(); k != kept.end() && static_cast<int64_t>(kept.size()) > packed;) {
    k = (oldStatus[static_cast<size_t>(*k)] & kStatusProtected) != 0 ? k + 1 : kept.erase(k);
  }
  if (static_cast<int64_t>(kept.size()) != packed) kept.clear();
  return kept;
}

// PackedFrom, of the old index at `oldIndex` as the pack read it (its `oldSize`
// first bytes).
bool ReadPackedFrom(FileSystem& fs, IoStatus& io, const std::string& oldIndex, int64_t oldSize, int64_t packed,
                    std::vector<int64_t>* from) {
  std::vector<uint8_t> status;
  const bool read = EachStatus(fs, io, oldIndex, oldSize / kRecord,
                               [&status](int64_t, uint8_t byte) { status.push_back(byte); });
  if (read) *from = PackedFrom(status, packed);
  return read;
}

// The index record at `at` of `records`.
IndexRecord RecordAt(const std::string& records, size_t at) {
  IndexRecordBytes bytes{};
  std::memcpy(bytes.data(), records.data() + at, bytes.size());
  return DecodeIndexRecord(bytes);
}

std::string NumberList(const std::vector<int64_t>& numbers) {
  std::string list;
  for (size_t i = 0; i < numbers.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + std::to_string(numbers[i]);
  }
  return list;
}

}  // namespace

bool MarkedRecords(FileSystem& fs, IoStatus& io, const std::string& path, int64_t packed,
                   std::vector<int64_t>* marked) {
  marked->clear();
  return EachStatus(fs, io, path, packed, [marked](int64_t record, uint8_t status) {
    if ((status & kStatusDeleted) != 0) marked->push_back(record);
  });
}

bool LostMarksNote(FileSystem& fs, IoStatus& io, const std::string& oldIndex, int64_t oldSize, int64_t packed,
                   const std::vector<int64_t>& marked, std::string* note) {
  std::vector<int64_t> from;
  if (!ReadPackedFrom(fs, io, oldIndex, oldSize, packed, &from)) return false;
  std::vector<int64_t> lost;
  for (int64_t record : marked) lost.push_back(from.empty() ? record : from[static_cast<size_t>(record)]);
  const bool one = lost.size() == 1;
  const std::string which =
      from.empty() ? std::string(one ? "the message that was record " : "the messages that were records ") +
                         NumberList(lost) + " of the packed index"
                   : std::string(one ? "record " : "records ") + NumberList(lost);
  *note = "the replace went back to the old index, which has no place for what a node marked deleted in the "
          "packed one meanwhile: " + which + " (counted from 0) " + (one ? "is" : "are") +
          " live again; delete " + (one ? "it" : "them") + " again";
  return true;
}

bool HoldsReply(const std::string& records) {
  for (size_t at = 0; at + kIndexRecordSize <= records.size(); at += kIndexRecordSize) {
    if (RecordAt(records, at).refIndex >= 0) return true;
  }
  return false;
}

bool RenumberCarriedReferences(FileSystem& fs, IoStatus& io, const std::string& oldIndex, int64_t oldSize,
                               int64_t oldNow, int64_t packed, std::string* records) {
  if (records->empty()) return true;
  std::vector<int64_t> from;
  if (!ReadPackedFrom(fs, io, oldIndex, oldSize, packed, &from)) return false;
  for (size_t at = 0; at + kIndexRecordSize <= records->size(); at += kIndexRecordSize) {
    IndexRecord record = RecordAt(*records, at);
    const int64_t ref = record.refIndex;
    if (ref < 0 || (ref < packed && from.empty())) continue;  // none, or not to be found again
    const int64_t old = ref < packed ? from[static_cast<size_t>(ref)] : oldNow / kRecord + (ref - packed);
    if (old > INT16_MAX) {  // beyond what a reference can number: cut, as a pack cuts one
      record.refIndex = -1;
      record.refData.fill(0);
    } else {
      record.refIndex = static_cast<int16_t>(old);
    }
    const IndexRecordBytes bytes = EncodeIndexRecord(record);
    std::memcpy(records->data() + at, bytes.data(), bytes.size());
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
