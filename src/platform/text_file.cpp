/*
 * Reads and writes text files through FileSystem, in chunks and at offsets the classes track
 * themselves. On the reading side Fill loads the next chunk, AtEnd adds the end-of-file mark to
 * what counts as the end, and ReadLine builds on both. On the writing side text gathers in
 * pending_ until Flush puts it at offset_. Failures go to the shared I/O status as well as into
 * the results.
 */
#include "platform/text_file.h"

#include <cerrno>

#include "platform/dos_path.h"
#include "platform/io_status.h"

namespace vendol {
namespace {
constexpr size_t kChunk = size_t{64} << 10;
constexpr size_t kLineLimit = 255;
constexpr char kEndOfFile = 26;
constexpr size_t kEofMarkWindow = 128;

// Opens the host file the path maps to, mapped once so that a failure is kept under
// the very name that was tried.
int OpenMapped(FileSystem& fs, const std::string& path, OpenKind kind, const char* operation) {
  const std::string hostPath = HostPath(fs, path);
  const int fd = fs.Open(hostPath, kind);
  if (fd < 0) SetIoFailed(operation, hostPath, errno);
  return fd;
}
}  // namespace

TextReader::TextReader(FileSystem& fs) : fs_(fs) {}

TextReader::~TextReader() {
  if (fd_ >= 0) (void)fs_.Close(fd_);
}

bool TextReader::Open(const std::string& path) {
  if (fd_ >= 0) (void)fs_.Close(fd_);
  offset_ = 0;
  buffer_.clear();
  next_ = 0;
  ended_ = false;
  fd_ = OpenMapped(fs_, path, OpenKind::ReadOnly, "open");
  if (fd_ < 0) return false;
  return true;
}

// Makes at least one unread byte available; false at the end or on a failure.
bool TextReader::Fill() {
  if (next_ < buffer_.size()) return true;
  if (ended_ || fd_ < 0) return false;
  buffer_.resize(kChunk);
  next_ = 0;
  const int64_t got = fs_.ReadAt(fd_, buffer_.data(), kChunk, offset_);
  // A failed read ends the text just as the real end does; only the I/O status tells them apart.
  if (got <= 0) {
    if (got < 0) SetIoFailed();
    buffer_.clear();
    ended_ = true;
    return false;
  }
  buffer_.resize(static_cast<size_t>(got));
  offset_ += got;
  return true;
}

bool TextReader::AtEnd() {
  if (!Fill()) return true;
  if (buffer_[next_] == kEndOfFile) {
    // ended_ keeps Fill from loading more, so nothing behind the mark is ever read as text.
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
      // Fill comes first because the CR may be the last byte of a chunk, with its LF in the next.
      if (Fill() && buffer_[next_] == '\n') ++next_;
      return true;
    }
    // Characters past the limit are consumed but dropped, so a 300-character line yields its first
    // 255 and the next call starts on the following line.
    if (line->size() < kLineLimit) line->push_back(c);
  }
  return true;  // a last line without a line end
}

bool TextReader::Close() {
  if (fd_ < 0) return true;
  const bool ok = fs_.Close(fd_);
  fd_ = -1;
  if (!ok) SetIoFailed();
  return ok;
}

TextWriter::TextWriter(FileSystem& fs) : fs_(fs) {}

TextWriter::~TextWriter() {
  if (fd_ < 0) return;
  // Results are dropped here; a caller that must know whether the last text was written calls
  // Close itself.
  if (!pending_.empty()) (void)fs_.WriteAt(fd_, pending_.data(), pending_.size(), offset_);
  (void)fs_.Close(fd_);
}

bool TextWriter::Create(const std::string& path) {
  // Close writes out what the previous file still has pending, before the clear below discards it.
  if (fd_ >= 0) Close();
  pending_.clear();
  offset_ = 0;
  fd_ = OpenMapped(fs_, path, OpenKind::CreateFresh, "create");
  if (fd_ < 0) return false;
  return true;
}

bool TextWriter::OpenAppend(const std::string& path) {
  if (fd_ >= 0) Close();
  pending_.clear();
  fd_ = OpenMapped(fs_, path, OpenKind::ReadWrite, "open");
  if (fd_ < 0) return false;
  const int64_t size = fs_.Size(fd_);
  bool ok = size >= 0;
  offset_ = ok ? size : 0;
  if (ok && size > 0) {
    // An end-of-file mark near the end is cut off, so new text replaces it.
    const int64_t from = size > static_cast<int64_t>(kEofMarkWindow) ? size - static_cast<int64_t>(kEofMarkWindow) : 0;
    std::string tail(static_cast<size_t>(size - from), '\0');
    ok = fs_.ReadAt(fd_, tail.data(), tail.size(), from) == static_cast<int64_t>(tail.size());
    const size_t mark = tail.find(kEndOfFile);
    if (ok && mark != std::string::npos) {
      // The first mark in the window counts: with 1000 bytes the window starts at 872, and a mark
      // at index 100 cuts the file to 972.
      offset_ = from + static_cast<int64_t>(mark);
      ok = fs_.Truncate(fd_, offset_);
    }
  }
  if (!ok) {
    (void)fs_.Close(fd_);
    fd_ = -1;
    SetIoFailed();
  }
  return ok;
}

bool TextWriter::Write(const std::string& text) {
  if (fd_ < 0) {
    SetIoFailed();
    return false;
  }
  pending_ += text;
  return pending_.size() < kChunk || Flush();
}

bool TextWriter::WriteLine(const std::string& text) { return Write(text + "\r\n"); }

bool TextWriter::Flush() {
  if (fd_ < 0 || pending_.empty()) return fd_ >= 0;
  const bool ok = fs_.WriteAt(fd_, pending_.data(), pending_.size(), offset_);
  if (ok) offset_ += static_cast<int64_t>(pending_.size());
  // Cleared after a failure too, so Close does not try the same bytes again.
  pending_.clear();
  if (!ok) SetIoFailed();
  return ok;
}

bool TextWriter::Close() {
  if (fd_ < 0) return true;
  const bool flushed = Flush();
  // Closed even when the flush failed, so the descriptor is released either way.
  const bool closed = fs_.Close(fd_);
  fd_ = -1;
  if (!closed) SetIoFailed();
  return flushed && closed;
}

}  // namespace vendol
