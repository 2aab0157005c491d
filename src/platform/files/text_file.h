#pragma once
// Plain text files: read line by line, write lines ended by CR LF. Every failing
// operation returns its failure and keeps its cause as the first of its group,
// unless one is kept already (io_status.h).
#include <string>

#include "platform/files/file_system.h"
#include "platform/files/io_status.h"

namespace vendol {

// Reads lines: a line ends at CR LF, CR or LF; byte 26 ends the file. A line is
// kept to its first 255 characters; the rest of a longer line is skipped.
class TextReader final {
 public:
  TextReader(FileSystem& fs, IoStatus& status);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  IoResult Open(const std::string& path);  // DOS or host path
  // Reads the next line into *line. False at the end of the file or on a read
  // failure.
  [[nodiscard]] bool ReadLine(std::string* line);
  // True when no further line can be read.
  [[nodiscard]] bool AtEnd();
  // True when a read failed since the file was opened, for a caller that reports by
  // result and must tell a failure from the end of the file.
  bool ReadFailed() const { return readFailed_; }
  IoResult Close();

 private:
  [[nodiscard]] bool Fill();
  IoResult Fail(const char* operation, const IoResult& result);
  FileSystem& fs_;
  IoStatus& status_;
  std::string hostPath_;
  int fd_ = -1;
  int64_t offset_ = 0;
  std::string buffer_;
  size_t next_ = 0;
  bool ended_ = false;
  bool readFailed_ = false;
};

// Writes lines ended by CR LF.
class TextWriter final {
 public:
  TextWriter(FileSystem& fs, IoStatus& status);
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Creates the file empty (an existing file or link of that name is replaced),
  // mode 0640 less the umask: a log is read by the BBS's people, not by everyone.
  IoResult Create(const std::string& path);
  // Opens an existing file at its end; a byte 26 within its last 128 bytes cuts
  // the file there first, so new text replaces the end-of-file mark. Given `seen`
  // (the file as a look at its name found it), the file opened must be that one, or
  // it is closed untouched: a name changed between the look and the open.
  IoResult OpenAppend(const std::string& path, const FileInfo* seen = nullptr);
  // Opens an existing file for writing that others append to as well (and `seen`
  // as OpenAppend takes it): where to write is found later (CutEndOfFileMark,
  // MoveToEnd), while no other writes.
  IoResult OpenShared(const std::string& path, const FileInfo* seen = nullptr);
  // Places the write position at the end of the file; a byte 26 within its last
  // 128 bytes cuts the file there first.
  IoResult CutEndOfFileMark();
  // Places the write position at the end of the file as it is now.
  IoResult MoveToEnd();
  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // Where the next text goes: the end of what was written, pending text aside.
  int64_t Offset() const { return offset_; }
  IoResult Write(const std::string& text);
  IoResult WriteLine(const std::string& text);  // text, then CR LF
  // Writes what is pending. A failure loses the pending text and leaves the file
  // as it was before it: whole lines only.
  IoResult Flush();
  IoResult Close();
  // Writes what is pending and forces it to stable storage.
  IoResult Sync();
  // Information on the open file, and its permissions given as `like`'s
  // (FileSystem::CopyPermissions), on its own descriptor.
  IoResult Describe(FileInfo* info);
  IoResult TakePermissions(const FileInfo& like);

 private:
  IoResult OpenAs(const std::string& path, OpenKind kind, const char* operation);
  IoResult OpenedWhatWasSeen(const FileInfo& seen);
  IoResult WritePending();
  IoResult Fail(const char* operation, const char* reason);
  IoResult Fail(const char* operation, const IoResult& result);
  FileSystem& fs_;
  IoStatus& status_;
  std::string hostPath_;
  int fd_ = -1;
  int64_t offset_ = 0;
  std::string pending_;
};

}  // namespace vendol
