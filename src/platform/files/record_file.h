#pragma once
// A file of fixed-size records (25, 1, 223 or 5666 bytes) over the host file system.
// Every failing operation, a short read or write of a whole record included, returns
// its failure (the counts, -1), told as the file's operation on its path, and keeps
// its cause as the first of the group of operations the file is given, unless one is
// kept already (io_status.h). Writes are buffered in
// user space. Reads are served from two read-ahead windows: a walk that goes on
// where a window ends refills it in large blocks, a jump elsewhere reads a small
// block into the window used least recently. So a base whose headers and texts lie
// in two separate runs streams both, and one in scattered order reads little more
// than it needs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/files/io_status.h"

namespace vendol {

class RecordFile final {
 public:
  RecordFile(FileSystem& fs, size_t recordSize, IoStatus& status);
  ~RecordFile();  // closes quietly
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens an existing file (DOS or host path) for reading and writing.
  IoResult OpenExisting(const std::string& path);
  // Opens an existing file for reading only (files the program never writes).
  IoResult OpenForReading(const std::string& path);
  // Creates a new empty file; an existing file or link of that name is replaced.
  IoResult Create(const std::string& path);
  // Create for a name of the program's own, given as the host path to use: it is
  // never searched for under another spelling, so a name that does not exist yet
  // costs no listing of its directory.
  // kind: CreateFresh or CreatePrivate.
  IoResult CreateExactly(const std::string& hostPath, OpenKind kind = OpenKind::CreateFresh);
  // Works through a descriptor that someone else opened and keeps (the base lock's,
  // as a lease allows a file one descriptor only): closing flushes and lets go of
  // it but leaves it open.
  void Borrow(int fd, const std::string& hostPath);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& HostPath() const { return hostPath_; }
  size_t RecordSize() const { return recordSize_; }

  // Positions at a record (0-based). Positions past the end are allowed.
  IoResult Seek(int64_t record);
  int64_t Position() const;  // in records
  // Reads / writes one whole record at the position and advances it.
  IoResult ReadRecord(void* record);
  IoResult WriteRecord(const void* record);
  // Reads up to `bytes` bytes; *got is how many were read (fewer at the end of the
  // file, which is not a failure).
  IoResult ReadBlock(void* buffer, size_t bytes, int64_t* got);
  // ReadBlock at a record, straight into buffer, the read-ahead windows left as
  // they are: for a caller that reads into the place the bytes are wanted.
  IoResult ReadStraight(int64_t record, void* buffer, size_t bytes, int64_t* got);
  IoResult WriteBlock(const void* buffer, size_t bytes);
  // The whole records in the file, and its size in bytes (-1 on failure).
  IoResult SizeInRecords(int64_t* records);
  IoResult SizeInBytes(int64_t* bytes);
  // Sets the buffers aside now, for reading or for writing, so that no later read or
  // write needs memory. False when the system refuses it.
  [[nodiscard]] bool ReserveBuffers(bool forWriting);
  // Information on the open file (its buffer written out first); a failure keeps
  // its cause, as every failure below does.
  IoResult Describe(FileInfo* info);
  // Gives the open file the permission bits, owner and group of `like` (as
  // FileSystem::CopyPermissions).
  IoResult TakePermissions(const FileInfo& like);
  // Cuts the file at the current position.
  IoResult Truncate();
  // From now on, what a forward-moving reader has left behind is let go of from
  // memory in steps (FileSystem::DropCache), for a file read once from start to end.
  void DropBehindReads() { dropFrom_ = 0; }
  // Sets disk space aside for bytes [offset, offset + length) without changing the
  // file's size. A refusal by the file system (NotHere) is returned and not kept as
  // the file's failure; any other failure is.
  IoResult Preallocate(int64_t offset, int64_t length);
  // Writes out the user-space buffer; Sync also forces it to stable storage.
  IoResult Flush();
  IoResult Sync();
  // Flushes and closes; the first failure of the two. Closing a closed file succeeds.
  IoResult Close();
  // Closes a file that is about to be removed: what its buffers still hold is
  // dropped, not written; the close's failure, if any.
  IoResult Abandon();
  // Closes without testing anything and without keeping a cause.
  void CloseQuietly();

 private:
  struct ReadWindow {
    // Left uninitialised: only the bytes read into it are ever touched, so a small
    // file costs no more memory than it needs.
    std::unique_ptr<unsigned char[]> data;
    int64_t start = 0;
    size_t length = 0;
    uint64_t lastUse = 0;
    int64_t End() const { return start + static_cast<int64_t>(length); }
    bool Holds(int64_t pos) const { return length > 0 && pos >= start && pos < End(); }
  };

  // Closes what is open and starts afresh on the file at hostPath.
  void Begin(const std::string& hostPath);
  // hostPath: the path is used as it is, not mapped from a DOS name.
  IoResult OpenWith(const std::string& path, OpenKind kind, bool hostPath = false);
  // Keep the cause of a failure: what went wrong, or what the system said.
  IoResult Fail(const char* operation, const char* reason);
  IoResult Fail(const char* operation, const IoResult& result);
  IoResult FailClosed(const char* operation);
  // Reads a window's worth at the position; the read's failure, if any.
  IoResult FillWindow();
  void DropReadWindows();
  // Hands long runs of written data to the disk early.
  void NoteWritten(int64_t offset, int64_t length);
  // Lets go of what lies behind a read at offset, once that is a step's worth.
  void NoteRead(int64_t offset);

  FileSystem& fs_;
  IoStatus& status_;
  size_t recordSize_;
  int fd_ = -1;
  bool borrowed_ = false;  // fd_ belongs to someone else
  std::string hostPath_;
  int64_t pos_ = 0;  // byte position
  ReadWindow windows_[2];
  uint64_t useCount_ = 0;
  std::vector<unsigned char> writeBuffer_;
  int64_t writeStart_ = 0;  // file offset of writeBuffer_[0]
  int64_t writebackFrom_ = -1;  // start of the written range not yet handed to the disk
  int64_t writebackEnd_ = -1;
  int64_t dropFrom_ = -1;  // start of what a reader left behind and was not let go of (-1: kept)
};

}  // namespace vendol
