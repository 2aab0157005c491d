#include "place/carry_late_writes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pack/base_files.h"
#include "pack/base_records.h"
#include "place/file_digest.h"

namespace vendol {
namespace {

// Where each of the four files ends.
struct Ends {
  int64_t oldIndex = 0, oldText = 0, newIndex = 0, newText = 0;
};

bool Measure(FileSystem& fs, IoStatus& io, const SwapNames& names, BaseLock& lock, NewFileLeases& fresh,
             Ends* ends) {
  return io.Passed(fs.Size(lock.IndexFd(), &ends->oldIndex), "stat", names.index) &&
         io.Passed(fs.Size(lock.TextFd(), &ends->oldText), "stat", names.text) &&
         io.Passed(fs.Size(fresh.IndexFd(), &ends->newIndex), "stat", names.index) &&
         io.Passed(fs.Size(fresh.TextFd(), &ends->newText), "stat", names.text);
}

// `length` bytes of `from` at `fromAt` written to `to` at `toAt`.
IoResult CopyRange(FileSystem& fs, int from, int64_t fromAt, int to, int64_t toAt, int64_t length) {
  std::string block(64 * 1024, '\0');
  for (int64_t done = 0, got = 0; done < length; done += got) {
    const auto want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), length - done));
    if (IoResult read = fs.ReadAt(from, block.data(), want, fromAt + done, &got); !read) return read;
    if (got <= 0) return IoResult::Failure("read", "", "the file ended before what was to be carried");
    if (IoResult wrote = fs.WriteAt(to, block.data(), static_cast<size_t>(got), toAt + done); !wrote) return wrote;
  }
  return {};
}

class Carry {
 public:
  Carry(FileSystem& fs, IoStatus& io, const SwapNames& names, BaseLock& lock, NewFileLeases& fresh,
        const Ends& before, const Ends& after)
      : fs_(fs), io_(io), names_(names), lock_(lock), fresh_(fresh), before_(before), after_(after) {}

  // What was appended to the old .BRD, after the end of the new one.
  bool Text() {
    textCarried_ = after_.oldText > before_.oldText;
    if (!textCarried_) return true;
    return io_.Passed(CopyRange(fs_, lock_.TextFd(), before_.oldText, fresh_.TextFd(), after_.newText,
                                after_.oldText - before_.oldText),
                      "carry", names_.text);
  }

  // The records written meanwhile, moved with the text they point into: those
  // appended to the old .MIX go after the end of the new one, those appended to
  // the new one stay where they are. Their headers move at once; the records are
  // only gathered here and written once the text they point into is on disk
  // (Sync), so no crash leaves a record durable before its message.
  bool Records(bool fromOld) {
    const int fd = fromOld ? lock_.IndexFd() : fresh_.IndexFd();
    const int64_t first = fromOld ? before_.oldIndex : before_.newIndex;
    const int64_t last = fromOld ? after_.oldIndex : after_.newIndex;
    const int64_t to = fromOld ? after_.newIndex - first : 0;
    constexpr auto kSize = static_cast<int64_t>(kIndexRecordSize);
    for (int64_t at = first; at + kSize <= last; at += kSize) {
      IndexRecordBytes bytes;
      int64_t got = 0;
      if (!io_.Passed(fs_.ReadAt(fd, bytes.data(), bytes.size(), at, &got), "read", names_.index)) return false;
      IndexRecord record = DecodeIndexRecord(bytes);
      if (got != kSize || !Move(record)) return false;
      moved_.push_back({to + at, EncodeIndexRecord(record)});
    }
    return true;
  }

  // The carried text and moved headers made durable, then the records that point
  // into them written and made durable.
  bool Sync() {
    if (!io_.Passed(fs_.Sync(fresh_.TextFd()), "sync", names_.text)) return false;
    for (const auto& [at, bytes] : moved_) {
      if (!io_.Passed(fs_.WriteAt(fresh_.IndexFd(), bytes.data(), bytes.size(), at), "carry", names_.index)) {
        return false;
      }
    }
    return io_.Passed(fs_.Sync(fresh_.IndexFd()), "sync", names_.index);
  }

 private:
  bool Carried(int64_t position) const {
    return textCarried_ && position >= before_.oldText && position < after_.oldText;
  }
  int64_t Shift() const { return after_.newText - before_.oldText; }

  // A record that points into the carried text points where it went, and so does
  // its header.
  bool Move(IndexRecord& record) {
    if (!Carried(record.headerPos)) return true;
    record.headerPos = static_cast<int32_t>(record.headerPos + Shift());
    MessageHeaderBytes bytes;
    int64_t got = 0;
    if (!io_.Passed(fs_.ReadAt(fresh_.TextFd(), bytes.data(), bytes.size(), record.headerPos, &got), "read",
                    names_.text)) {
      return false;
    }
    if (got != static_cast<int64_t>(bytes.size())) return true;  // no whole header: nothing to move in it
    MessageHeader header = DecodeMessageHeader(bytes);
    if (!Carried(header.textPos)) return true;
    header.textPos = static_cast<int32_t>(header.textPos + Shift());
    bytes = EncodeMessageHeader(header);
    return io_.Passed(fs_.WriteAt(fresh_.TextFd(), bytes.data(), bytes.size(), record.headerPos), "carry",
                      names_.text);
  }

  FileSystem& fs_;
  IoStatus& io_;
  const SwapNames& names_;
  BaseLock& lock_;
  NewFileLeases& fresh_;
  const Ends before_, after_;
  bool textCarried_ = false;
  std::vector<std::pair<int64_t, IndexRecordBytes>> moved_;  // where each record goes, as it is to be
};

// Lets the openers of old files go on and waits a short while for them to close
// those files; false when one still has it open. A refusal is kept as no cause:
// the base was replaced.
bool WaitForOpeners(IoStatus& io, BaseLock& lock) {
  const bool hadCause = io.HasCause();
  const bool closed = lock.Rehold() == BaseLockOutcome::Held;
  if (!closed && !hadCause) (void)io.TakeCause();
  return closed;
}

// The digest of the old .MIX's first `size` bytes, where a program holds it: a
// record it changed rather than appended is not carried.
bool DigestOldIndex(FileSystem& fs, IoStatus& io, const SwapNames& names, BaseLock& lock, bool held, int64_t size,
                    uint64_t* digest) {
  return !held || io.Passed(DigestOpenFile(fs, lock.IndexFd(), size, DigestOf::Bytes, digest), "read", names.index);
}

// One carry of what the openers seen now wrote; false as CarryLateWrites.
bool CarryOnce(FileSystem& fs, IoStatus& io, const SwapNames& names, BaseLock& lock, NewFileLeases& fresh) {
  const bool indexLate = lock.IndexBroken(), textLate = lock.TextBroken();
  Ends before, after;
  uint64_t kept = 0, now = 0;
  if (!Measure(fs, io, names, lock, fresh, &before) ||
      !DigestOldIndex(fs, io, names, lock, indexLate, before.oldIndex, &kept)) {
    return false;
  }
  // The program goes on to the other base file, under its name now: the new one.
  if (!indexLate) fresh.LetIndexGo();
  if (!textLate) fresh.LetTextGo();
  const bool closed = WaitForOpeners(io, lock);
  if (!Measure(fs, io, names, lock, fresh, &after)) return false;
  Carry carry(fs, io, names, lock, fresh, before, after);
  return carry.Text() && carry.Records(indexLate) && carry.Sync() &&
         DigestOldIndex(fs, io, names, lock, indexLate, before.oldIndex, &now) && closed && kept == now;
}

// How often openers are carried for before the run gives up on the base's late
// openers: each carry takes moments in which another may come.
constexpr int kCarries = 3;

}  // namespace

std::string NotCarriedNote(const SwapNames& names, const char* reached, const char* other, const char* step) {
  return names.index + ", " + names.text + ": another program opened an old file of the base " + reached +
         ", and not all it writes there can be carried into the packed base: it kept the file open past the run's "
         "wait for it, " + other + ". What it wrote after the " + step +
         " is lost, and a message it posts may be indexed past the end of the .BRD: look at the base once that "
         "program is done";
}

bool CarryLateWrites(FileSystem& fs, IoStatus& io, const SwapNames& names, BaseLock& lock, NewFileLeases& fresh,
                     Answer answer) {
  for (int carries = 0;; ++carries) {
    // An answer of the file system first: where it serves requests in turn (a FUSE
    // file system's process), an opener's request sent before this one is answered
    // first, and the opener is at its lease check moments after.
    if (answer == Answer::First && !io.Passed(fs.SyncDirectory(names.directory), "sync", names.directory)) {
      return false;
    }
    if (!lock.Broken()) return true;
    if (carries == kCarries || !CarryOnce(fs, io, names, lock, fresh)) return false;
  }
}

}  // namespace vendol
