/*
 * Reads and writes a file of fixed-size records through one byte position, pos_, that reads and
 * writes share. Small writes gather in a single buffer and small reads are served from two
 * windows; large blocks bypass both. The two sides are kept in step by order: a read, a size
 * query, a cut or a sync flushes the write buffer first, and a write empties the windows. Failures
 * are passed to status_ with the path of the file, except those met while closing quietly.
 */
#include "platform/files/record_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/files/dos_path.h"
#include "platform/files/io_status.h"

namespace vendol {
namespace {
// Large enough that a sequential walk over a base costs few system calls, small
// enough to stay a constant beside the memory budget.
constexpr size_t kBufferBytes = size_t{256} << 10;
// What a jump reads: a header and a typical text.
constexpr size_t kJumpReadBytes = size_t{16} << 10;
// Written data is handed to the disk in steps of this size while writing goes on,
// so the disk works alongside the program instead of all at the final sync.
constexpr int64_t kWritebackStep = int64_t{8} << 20;
// What a reader leaves behind is let go of in steps of this size.
constexpr int64_t kDropStep = int64_t{8} << 20;
}  // namespace

RecordFile::RecordFile(FileSystem& fs, size_t recordSize, IoStatus& status)
    : fs_(fs), status_(status), recordSize_(recordSize) {}

RecordFile::~RecordFile() { CloseQuietly(); }

IoResult RecordFile::Fail(const char* operation, const char* reason) {
  return status_.Failed(operation, hostPath_, reason);
}

IoResult RecordFile::Fail(const char* operation, const IoResult& result) {
  return status_.Failed(result, operation, hostPath_);
}

IoResult RecordFile::FailClosed(const char* operation) { return Fail(operation, "the file is not open"); }

// The old file is let go of first, while its buffer and descriptor still belong together. A
// negative dropFrom_ keeps NoteRead from dropping anything.
void RecordFile::Begin(const std::string& hostPath) {
  CloseQuietly();
  hostPath_ = hostPath;
  pos_ = 0;
  dropFrom_ = -1;
  DropReadWindows();
  writeBuffer_.clear();
}

// The path is set by Begin before the open is tried, so that a failure names the new file.
IoResult RecordFile::OpenWith(const std::string& path, OpenKind kind, bool hostPath) {
  Begin(hostPath ? path : vendol::HostPath(fs_, path));
  const IoResult opened = fs_.Open(hostPath_, kind, &fd_);
  const bool create = kind == OpenKind::CreateFresh || kind == OpenKind::CreatePrivate;
  return opened ? opened : Fail(create ? "create" : "open", opened);
}

void RecordFile::Borrow(int fd, const std::string& hostPath) {
  Begin(hostPath);
  fd_ = fd;
  // Set after Begin, whose quiet close clears it. A borrowed descriptor is still flushed on
  // closing but stays open for its owner.
  borrowed_ = true;
}

IoResult RecordFile::OpenExisting(const std::string& path) { return OpenWith(path, OpenKind::ReadWrite); }
IoResult RecordFile::OpenForReading(const std::string& path) { return OpenWith(path, OpenKind::ReadOnly); }
IoResult RecordFile::Create(const std::string& path) { return OpenWith(path, OpenKind::CreateFresh); }
IoResult RecordFile::CreateExactly(const std::string& hostPath, OpenKind kind) {
  return OpenWith(hostPath, kind, true);
}

// Only moves pos_: record 3 of 128 bytes is byte 384. Buffered writes stay where they are until
// the next write finds that it does not continue them.
IoResult RecordFile::Seek(int64_t record) {
  if (fd_ < 0) return FailClosed("seek");
  if (record < 0) return Fail("seek", "position before the start of the file");
  pos_ = record * static_cast<int64_t>(recordSize_);
  return {};
}

// Rounds down inside a record: byte 300 with records of 128 bytes gives 2.
int64_t RecordFile::Position() const { return pos_ / static_cast<int64_t>(recordSize_); }

IoResult RecordFile::Flush() {
  if (writeBuffer_.empty()) return {};
  if (fd_ < 0) {
    writeBuffer_.clear();
    return FailClosed("write");
  }
  const IoResult written = fs_.WriteAt(fd_, writeBuffer_.data(), writeBuffer_.size(), writeStart_);
  if (written) NoteWritten(writeStart_, static_cast<int64_t>(writeBuffer_.size()));
  // Emptied after a failure too, so the lost bytes are reported once and not tried again by a
  // later call.
  writeBuffer_.clear();
  return written ? written : Fail("write", written);
}

// Tracks one unbroken run of written bytes; a write elsewhere starts a new run. With back-to-back
// writes of 256 KiB, the 32nd brings the run to 8 MiB and starts the writeback.
void RecordFile::NoteWritten(int64_t offset, int64_t length) {
  if (writebackFrom_ < 0 || offset != writebackEnd_) writebackFrom_ = offset;
  writebackEnd_ = offset + length;
  if (writebackEnd_ - writebackFrom_ >= kWritebackStep) {
    fs_.StartWriteback(fd_, writebackFrom_, writebackEnd_ - writebackFrom_);
    writebackFrom_ = writebackEnd_;
  }
}

// Lets go of what lies before offset, which is about to be read and so is kept. A step backwards
// gives a negative distance and drops nothing.
void RecordFile::NoteRead(int64_t offset) {
  if (dropFrom_ < 0 || offset - dropFrom_ < kDropStep) return;
  fs_.DropCache(fd_, dropFrom_, offset - dropFrom_);
  dropFrom_ = offset;
}

void RecordFile::DropReadWindows() {
  // The memory stays allocated for the next fill.
  for (ReadWindow& window : windows_) window.length = 0;
}

// Tells a sequential reader from a jump. For a window ending at byte 16384, a position from there
// up to 81919 continues it and reads 256 KiB; one further off counts as a jump and reads 16 KiB
// into the window used longest ago. Two windows let two places in the file be read in turn without
// pushing each other out.
IoResult RecordFile::FillWindow() {
  ReadWindow* target = nullptr;
  size_t size = kJumpReadBytes;
  for (ReadWindow& window : windows_) {
    const bool continues = window.length > 0 && pos_ >= window.End() &&
                           pos_ < window.End() + static_cast<int64_t>(kBufferBytes / 4);
    if (continues) {
      target = &window;
      size = kBufferBytes;
      break;
    }
  }
  if (target == nullptr) target = windows_[0].lastUse <= windows_[1].lastUse ? &windows_[0] : &windows_[1];
  // Full size even for a jump, since the same window may be continued later with a large read.
  if (!target->data) target->data.reset(new unsigned char[kBufferBytes]);
  target->start = pos_;
  // Emptied before the read, so that a failure does not leave old bytes standing under the new
  // start.
  target->length = 0;
  target->lastUse = ++useCount_;
  NoteRead(pos_);
  int64_t got = 0;
  if (const IoResult read = fs_.ReadAt(fd_, target->data.get(), size, pos_, &got); !read) return Fail("read", read);
  target->length = static_cast<size_t>(got);
  return {};
}

// Copies from the windows, refilling them as needed. Reading 100 bytes at 16300 from a window that
// ends at 16384 takes 84 bytes, refills at 16384 and takes the other 16. The end of the file gives
// a short count, not a failure; on a failure the count stays 0, though pos_ may have moved.
IoResult RecordFile::ReadBlock(void* buffer, size_t bytes, int64_t* got) {
  *got = 0;
  if (fd_ < 0) return FailClosed("read");
  // Bytes still in the write buffer would otherwise be missing from what is read.
  if (const IoResult flushed = Flush(); !flushed) return flushed;
  auto* out = static_cast<unsigned char*>(buffer);
  size_t copied = 0;
  while (copied < bytes) {
    const size_t wanted = bytes - copied;
    ReadWindow* hit = windows_[0].Holds(pos_) ? &windows_[0] : windows_[1].Holds(pos_) ? &windows_[1] : nullptr;
    if (hit != nullptr) {
      const size_t offset = static_cast<size_t>(pos_ - hit->start);
      const size_t take = std::min(wanted, hit->length - offset);
      std::memcpy(out + copied, hit->data.get() + offset, take);
      hit->lastUse = ++useCount_;
      copied += take;
      pos_ += static_cast<int64_t>(take);
      continue;
    }
    if (wanted >= kBufferBytes) {  // large blocks go straight to the caller's buffer
      NoteRead(pos_);
      int64_t read = 0;
      if (const IoResult result = fs_.ReadAt(fd_, out + copied, wanted, pos_, &read); !result) {
        return Fail("read", result);
      }
      if (read == 0) break;
      copied += static_cast<size_t>(read);
      pos_ += read;
      continue;
    }
    if (const IoResult filled = FillWindow(); !filled) return filled;
    if (!windows_[0].Holds(pos_) && !windows_[1].Holds(pos_)) break;  // end of file
  }
  *got = static_cast<int64_t>(copied);
  return {};
}

// Reads past the windows and leaves them as they are. It repeats after a short read until the
// block is full or the file ends, and counts as it goes, so a failure leaves the bytes read so far
// in got.
IoResult RecordFile::ReadStraight(int64_t record, void* buffer, size_t bytes, int64_t* got) {
  *got = 0;
  if (const IoResult sought = Seek(record); !sought) return sought;
  if (const IoResult flushed = Flush(); !flushed) return flushed;
  NoteRead(pos_);
  auto* out = static_cast<unsigned char*>(buffer);
  while (*got < static_cast<int64_t>(bytes)) {
    int64_t read = 0;
    const IoResult result = fs_.ReadAt(fd_, out + *got, bytes - static_cast<size_t>(*got), pos_, &read);
    if (!result) return Fail("read", result);
    if (read == 0) break;
    *got += read;
    pos_ += read;
  }
  return {};
}

IoResult RecordFile::ReadRecord(void* record) {
  int64_t got = 0;
  if (const IoResult read = ReadBlock(record, recordSize_, &got); !read) return read;
  // Part of a record at the end of the file counts as a failure, as does reading at the very end.
  if (got == static_cast<int64_t>(recordSize_)) return {};
  return Fail("read", "unexpected end of file");
}

IoResult RecordFile::WriteBlock(const void* buffer, size_t bytes) {
  if (fd_ < 0) return FailClosed("write");
  DropReadWindows();  // what was read ahead may now be stale
  // The buffer holds one unbroken run. With 100 bytes buffered from 1000, a write at 1100 is
  // appended, while one at 1050 sends the buffer out first.
  if (!writeBuffer_.empty() && pos_ != writeStart_ + static_cast<int64_t>(writeBuffer_.size())) {
    if (const IoResult flushed = Flush(); !flushed) return flushed;
  }
  if (bytes >= kBufferBytes) {
    // Older bytes go out before the large block, so that writes reach the file in the order they
    // were made.
    if (const IoResult flushed = Flush(); !flushed) return flushed;
    if (const IoResult written = fs_.WriteAt(fd_, buffer, bytes, pos_); !written) return Fail("write", written);
    NoteWritten(pos_, static_cast<int64_t>(bytes));
    pos_ += static_cast<int64_t>(bytes);
    return {};
  }
  if (writeBuffer_.empty()) {
    writeBuffer_.reserve(kBufferBytes);
    writeStart_ = pos_;
  }
  const auto* in = static_cast<const unsigned char*>(buffer);
  writeBuffer_.insert(writeBuffer_.end(), in, in + bytes);
  pos_ += static_cast<int64_t>(bytes);
  if (writeBuffer_.size() >= kBufferBytes) return Flush();
  return {};
}

IoResult RecordFile::WriteRecord(const void* record) { return WriteBlock(record, recordSize_); }

IoResult RecordFile::SizeInBytes(int64_t* bytes) {
  *bytes = -1;
  if (fd_ < 0) return FailClosed("size");
  if (const IoResult flushed = Flush(); !flushed) return flushed;
  const IoResult known = fs_.Size(fd_, bytes);
  return known ? known : Fail("size", known);
}

IoResult RecordFile::SizeInRecords(int64_t* records) {
  const IoResult known = SizeInBytes(records);
  // Part of a record at the end is not counted. A failure skips the division, which would turn -1
  // into 0, the size of an empty file.
  if (known) *records /= static_cast<int64_t>(recordSize_);
  return known;
}

// Takes the memory ahead of the work, so that running out shows here as false. Clearing the
// buffers later keeps what was reserved.
bool RecordFile::ReserveBuffers(bool forWriting) {
  try {
    if (forWriting) {
      // A buffer below its limit takes one more block short of the limit at most.
      writeBuffer_.reserve(2 * kBufferBytes);
    } else {
      for (ReadWindow& window : windows_) {
        if (!window.data) window.data.reset(new unsigned char[kBufferBytes]);
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

IoResult RecordFile::Describe(FileInfo* info) {
  if (fd_ < 0) return FailClosed("stat");
  if (const IoResult flushed = Flush(); !flushed) return flushed;
  const IoResult described = fs_.StatOpen(fd_, info);
  return described ? described : Fail("stat", described);
}

IoResult RecordFile::TakePermissions(const FileInfo& like) {
  if (fd_ < 0) return FailClosed("chmod");
  const IoResult given = fs_.CopyPermissions(fd_, like);
  return given ? given : Fail("chmod", given);
}

// Cuts at pos_. Flushing comes first, or buffered bytes past the cut would be written afterwards
// and lengthen the file again; the windows may hold bytes that are now gone.
IoResult RecordFile::Truncate() {
  if (fd_ < 0) return FailClosed("truncate");
  if (const IoResult flushed = Flush(); !flushed) return flushed;
  DropReadWindows();
  const IoResult cut = fs_.Truncate(fd_, pos_);
  return cut ? cut : Fail("truncate", cut);
}

IoResult RecordFile::Preallocate(int64_t offset, int64_t length) {
  if (fd_ < 0) return FailClosed("allocate");
  const IoResult set = fs_.Preallocate(fd_, offset, length);
  // A refusal of this kind goes back to the caller without reaching status_.
  if (set || set.refusal() == Refusal::NotHere) return set;
  return Fail("allocate", set);
}

IoResult RecordFile::Sync() {
  if (fd_ < 0) return FailClosed("sync");
  if (const IoResult flushed = Flush(); !flushed) return flushed;
  const IoResult synced = fs_.Sync(fd_);
  return synced ? synced : Fail("sync", synced);
}

// A failed close is told before a failed flush, as the close was asked for.
IoResult RecordFile::Close() {
  if (fd_ < 0) return {};
  const IoResult flushed = Flush();
  const IoResult closed = borrowed_ ? IoResult{} : fs_.Close(fd_);
  // Given up even if the close failed, so that the same number is not closed a second time.
  fd_ = -1;
  borrowed_ = false;
  DropReadWindows();
  if (!closed) return Fail("close", closed);
  return flushed;
}

// Discards only what is still buffered; bytes flushed earlier remain in the file.
IoResult RecordFile::Abandon() {
  writeBuffer_.clear();
  return Close();
}

// Serves the destructor and Begin, which have nobody to hand a result to. Buffered bytes are still
// written, but a failure is lost; a caller who must know calls Close first.
void RecordFile::CloseQuietly() {
  if (fd_ < 0) return;
  if (!writeBuffer_.empty()) (void)fs_.WriteAt(fd_, writeBuffer_.data(), writeBuffer_.size(), writeStart_);
  writeBuffer_.clear();
  if (!borrowed_) (void)fs_.Close(fd_);
  fd_ = -1;
  borrowed_ = false;
  DropReadWindows();
}

}  // namespace vendol
