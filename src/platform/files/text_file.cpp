/*
 * Turns positioned reads and writes on a descriptor into lines of text. The reader pulls chunks
 * into buffer_ through Fill(), and AtEnd() and ReadLine() work from next_ on; the writer gathers
 * text in pending_ until WritePending() puts it at offset_. Both keep their own file offset, so
 * the position of the descriptor plays no part. An IoResult tests true on success, and failures
 * pass through Fail(), which names the operation and path to status_.
 */
#include "platform/files/text_file.h"

#include "platform/files/dos_path.h"
#include "platform/files/io_status.h"

namespace vendol {
namespace {
// Both the size of one read and the amount of pending text at which Write() flushes.
constexpr size_t kChunk = size_t{64} << 10;
constexpr size_t kLineLimit = 255;
constexpr char kEndOfFile = 26;
constexpr size_t kEofMarkWindow = 128;
}  // namespace

TextReader::TextReader(FileSystem& fs, IoStatus& status) : fs_(fs), status_(status) {}

TextReader::~TextReader() {
  if (fd_ >= 0) (void)fs_.Close(fd_);
}

IoResult TextReader::Open(const std::string& path) {
  if (fd_ >= 0) (void)fs_.Close(fd_);
  offset_ = 0;
  buffer_.clear();
  next_ = 0;
  ended_ = false;
  readFailed_ = false;
  hostPath_ = HostPath(fs_, path);
  const IoResult opened = fs_.Open(hostPath_, OpenKind::ReadOnly, &fd_);
  return opened ? opened : Fail("open", opened);
}

IoResult TextReader::Fail(const char* operation, const IoResult& result) {
  return status_.Failed(result, operation, hostPath_);
}

// Makes at least one unread byte available; false at the end or on a failure.
bool TextReader::Fill() {
  // A refill overwrites the buffer, so it waits until every byte in it was taken.
  if (next_ < buffer_.size()) return true;
  if (ended_ || fd_ < 0) return false;
  buffer_.resize(kChunk);
  next_ = 0;
  int64_t got = 0;
  const IoResult read = fs_.ReadAt(fd_, buffer_.data(), kChunk, offset_, &got);
  if (!read || got == 0) {
    if (!read) {
      readFailed_ = true;
      (void)Fail("read", read);
    }
    buffer_.clear();
    ended_ = true;
    return false;
  }
  // A short read is not taken for the end: the buffer shrinks to what came and the next read goes
  // on behind it. Only a read of 0 bytes or a failure sets ended_.
  buffer_.resize(static_cast<size_t>(got));
  offset_ += got;
  return true;
}

// Looks at the next byte without taking it. At a byte 26 the rest of the buffer is dropped and
// ended_ stops further reads, so text behind the mark stays out of reach until Open().
bool TextReader::AtEnd() {
  if (!Fill()) return true;
  if (buffer_[next_] == kEndOfFile) {
    ended_ = true;
    buffer_.clear();
    next_ = 0;
    return true;
  }
  return false;
}

bool TextReader::ReadLine(std::string* line) {
  line->clear();
  if (AtEnd()) return false;
  while (Fill()) {
    const char c = buffer_[next_];
    if (c == kEndOfFile) return true;  // AtEnd() reports it next time
    ++next_;
    if (c == '\n') return true;
    if (c == '\r') {
      // The CR may be the last byte of a chunk, so Fill() fetches the next one before the LF is
      // looked for; otherwise that LF would count as an empty line.
      if (Fill() && buffer_[next_] == '\n') ++next_;
      return true;
    }
    if (line->size() < kLineLimit) line->push_back(c);
  }
  // A read that fails within a line also ends here, with the part read so far; ReadFailed() tells
  // the two apart.
  return true;  // a last line without a line end
}

IoResult TextReader::Close() {
  if (fd_ < 0) return {};
  const IoResult closed = fs_.Close(fd_);
  // Cleared even when the close failed, so the destructor does not close the same number again.
  fd_ = -1;
  return closed ? closed : Fail("close", closed);
}

TextWriter::TextWriter(FileSystem& fs, IoStatus& status) : fs_(fs), status_(status) {}

// Calls WritePending() rather than Flush(), so a failure here leaves no cause in status_.
TextWriter::~TextWriter() {
  if (fd_ < 0) return;
  (void)WritePending();
  (void)fs_.Close(fd_);
}

IoResult TextWriter::Create(const std::string& path) { return OpenAs(path, OpenKind::CreatePrivate, "create"); }

// Leaves offset_ at 0: text written before MoveToEnd() or CutEndOfFileMark() would go over the
// start of the file.
IoResult TextWriter::OpenShared(const std::string& path, const FileInfo* seen) {
  const IoResult opened = OpenAs(path, OpenKind::ReadWrite, "open");
  if (!opened || seen == nullptr) return opened;
  const IoResult same = OpenedWhatWasSeen(*seen);
  if (same) return same;
  (void)fs_.Close(fd_);
  fd_ = -1;
  return same;
}

IoResult TextWriter::OpenAs(const std::string& path, OpenKind kind, const char* operation) {
  // Closed before hostPath_ changes, so pending text reaches the old file and a failure names the
  // old path.
  if (fd_ >= 0) (void)Close();  // a failure keeps its cause
  pending_.clear();
  offset_ = 0;
  hostPath_ = HostPath(fs_, path);
  const IoResult opened = fs_.Open(hostPath_, kind, &fd_);
  return opened ? opened : Fail(operation, opened);
}

IoResult TextWriter::Fail(const char* operation, const char* reason) {
  return status_.Failed(operation, hostPath_, reason);
}

IoResult TextWriter::Fail(const char* operation, const IoResult& result) {
  return status_.Failed(result, operation, hostPath_);
}

IoResult TextWriter::OpenAppend(const std::string& path, const FileInfo* seen) {
  if (fd_ >= 0) (void)Close();  // a failure keeps its cause
  pending_.clear();
  hostPath_ = HostPath(fs_, path);
  if (const IoResult opened = fs_.Open(hostPath_, OpenKind::ReadWrite, &fd_); !opened) return Fail("open", opened);
  // The identity is checked first, because cutting the mark may already change the file.
  IoResult cut = seen != nullptr ? OpenedWhatWasSeen(*seen) : IoResult{};
  if (cut) cut = CutEndOfFileMark();
  if (cut) return cut;
  (void)fs_.Close(fd_);
  fd_ = -1;
  return cut;
}

IoResult TextWriter::OpenedWhatWasSeen(const FileInfo& seen) {
  FileInfo opened;
  if (const IoResult known = fs_.StatOpen(fd_, &opened); !known) return Fail("stat", known);
  if (SameFile(opened, seen)) return {};
  return Fail("open", "changed by another program while it was opened");
}

IoResult TextWriter::Sync() {
  if (const IoResult flushed = Flush(); !flushed) return flushed;
  const IoResult synced = fs_.Sync(fd_);
  return synced ? synced : Fail("sync", synced);
}

IoResult TextWriter::Describe(FileInfo* info) {
  if (fd_ < 0) return Fail("stat", "the file is not open");
  const IoResult known = fs_.StatOpen(fd_, info);
  return known ? known : Fail("stat", known);
}

IoResult TextWriter::TakePermissions(const FileInfo& like) {
  if (fd_ < 0) return Fail("chmod", "the file is not open");
  const IoResult given = fs_.CopyPermissions(fd_, like);
  return given ? given : Fail("chmod", given);
}

IoResult TextWriter::MoveToEnd() {
  if (fd_ < 0) return Fail("size", "the file is not open");
  int64_t size = 0;
  const IoResult known = fs_.Size(fd_, &size);
  if (!known) return Fail("size", known);
  // Text still pending goes to this place too, as offset_ is only used when it is written.
  offset_ = size;
  return known;
}

// An end-of-file mark near the end is cut off, so new text replaces it.
IoResult TextWriter::CutEndOfFileMark() {
  if (const IoResult known = MoveToEnd(); !known) return known;
  const int64_t size = offset_;
  if (size == 0) return {};
  // With 1000 bytes the search starts at 872; with 50 it starts at 0. A mark at index 100 of the
  // tail then cuts the first file at 972.
  const int64_t from = size > static_cast<int64_t>(kEofMarkWindow) ? size - static_cast<int64_t>(kEofMarkWindow) : 0;
  std::string tail(static_cast<size_t>(size - from), '\0');
  int64_t got = 0;
  if (const IoResult read = fs_.ReadAt(fd_, tail.data(), tail.size(), from, &got); !read) return Fail("read", read);
  // The file shrank after its size was taken, and the end of tail would be filler rather than file
  // content.
  if (got != static_cast<int64_t>(tail.size())) return Fail("read", "unexpected end of file");
  // The first mark counts, so whatever follows it, further marks included, is cut off with it.
  const size_t mark = tail.find(kEndOfFile);
  if (mark == std::string::npos) return {};
  offset_ = from + static_cast<int64_t>(mark);
  const IoResult cut = fs_.Truncate(fd_, offset_);
  return cut ? cut : Fail("truncate", cut);
}

IoResult TextWriter::Write(const std::string& text) {
  if (fd_ < 0) return Fail("write", "the file is not open");
  pending_ += text;
  return pending_.size() < kChunk ? IoResult{} : Flush();
}

IoResult TextWriter::WriteLine(const std::string& text) { return Write(text + "\r\n"); }

// The pending text goes out in one write, whole or not at all: a disk that fills
// up in the middle of it may have taken a part, which is cut off again, so the
// file ends where it ended before and never with a part of a line.
IoResult TextWriter::WritePending() {
  const IoResult written = pending_.empty() ? IoResult{} : fs_.WriteAt(fd_, pending_.data(), pending_.size(), offset_);
  if (written) offset_ += static_cast<int64_t>(pending_.size());
  // Emptied after a failure as well, so no later flush or the destructor tries the same text
  // again.
  pending_.clear();
  if (!written) (void)fs_.Truncate(fd_, offset_);
  return written;
}

IoResult TextWriter::Flush() {
  if (fd_ < 0) return IoResult::Failure("write", hostPath_, "the file is not open");  // nothing to keep
  const IoResult written = WritePending();
  return written ? written : Fail("write", written);
}

IoResult TextWriter::Close() {
  if (fd_ < 0) return {};
  // The descriptor is closed even if this fails. When both fail, the close's failure is returned,
  // while the flush's cause was told to status_ first.
  const IoResult flushed = Flush();
  const IoResult closed = fs_.Close(fd_);
  fd_ = -1;
  if (!closed) return Fail("close", closed);
  return flushed;
}

}  // namespace vendol
