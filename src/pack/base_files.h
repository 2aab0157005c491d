#pragma once
// The four files of the base being packed: its index (.MIX, 25-byte records), its
// message file (.BRD, a byte stream) and the two temporary files the pack writes,
// and the host names they are found by.
#include <string>

#include "platform/files/file_system.h"
#include "platform/files/record_file.h"

namespace vendol {

// The temporary files every base is written to, in the message directory, and the
// record that names the base while they are renamed into place.
inline constexpr char kTempIndexName[] = "TEMP$$$$.IDX";
inline constexpr char kTempTextName[] = "TEMP$$$$.MSG";
inline constexpr char kReplaceRecordName[] = "TEMP$$$$.RPL";

constexpr size_t kIndexRecordSize = 25;
constexpr size_t kHeaderSize = 344;

// Every host name the pack of one base uses, mapped once when the base is begun
// from its BOARDS.DAT record; nothing later maps a DOS name of the base again.
// The base's own names may need a case-blind search of their directory (a DOS BBS
// spells them as it likes); the temporary files and the replace record are this
// program's own names and are joined to the message directory as they are.
struct BasePaths {
  // The message directory, absolute with every link resolved where it exists (as
  // mapped otherwise): the temporary files and the replace record lie here, and the
  // files a base name leads to are compared with it by this spelling.
  std::string directory;
  std::string index, text;  // the base's .MIX and .BRD, host paths (links not followed)
  std::string tempIndex, tempText, record;  // in directory
};

// messagePath is the message directory from STATUS.DAT (DOS or host spelling,
// ending in a separator or empty); fileName is the base's name without extension.
BasePaths MapBasePaths(FileSystem& fs, const std::string& messagePath, const std::string& fileName);

// What holds the base against other programs while it is packed (the base lock):
// the descriptors it keeps the base's files open by, -1 for none.
class BaseHolder {
 public:
  virtual int IndexFd() const = 0;
  virtual int TextFd() const = 0;

 protected:
  ~BaseHolder() = default;
};

struct BaseFiles {
  explicit BaseFiles(FileSystem& fs)
      : index(fs, kIndexRecordSize, io),
        text(fs, 1, io),
        tempIndex(fs, kIndexRecordSize, io),
        tempText(fs, 1, io),
        fs_(fs) {}

  // messagePath + fileName + ".MIX" / ".BRD", mapped to host names once
  // (MapBasePaths); the temporary files in the message directory. A fresh base: no
  // failure of the one before belongs to it.
  void SetPaths(const std::string& messagePath, const std::string& fileName) {
    io.Forget();
    basePath = messagePath + fileName;
    const BasePaths paths = MapBasePaths(fs_, messagePath, fileName);
    directory = paths.directory;
    indexPath = paths.index;
    textPath = paths.text;
    tempIndexPath = paths.tempIndex;
    tempTextPath = paths.tempText;
    held = nullptr;
  }

  // Opens the base's .MIX for reading and writing and its .BRD: through the base
  // lock's descriptors while it holds the base, as a leased file may have only one.
  // Both are attempted; false when either fails.
  [[nodiscard]] bool OpenBase(bool textForReading) {
    if (held != nullptr && held->IndexFd() >= 0 && held->TextFd() >= 0) {
      index.Borrow(held->IndexFd(), indexPath);
      text.Borrow(held->TextFd(), textPath);
      return true;
    }
    const bool indexOpen = index.OpenExisting(indexPath).ok();
    const bool textOpen = (textForReading ? text.OpenForReading(textPath) : text.OpenExisting(textPath)).ok();
    return indexOpen && textOpen;
  }

  // Every buffer the pack of the base will use, taken at once: false when the
  // system refuses the memory, before anything was read.
  bool ReserveBuffers() {
    return index.ReserveBuffers(false) && text.ReserveBuffers(false) && tempIndex.ReserveBuffers(true) &&
           tempText.ReserveBuffers(true);
  }

  std::string basePath;   // messagePath + fileName, without an extension (DOS spelling)
  std::string directory;  // the message directory, resolved (BasePaths)
  // Host paths: the base's files as its names lead to them, the temporary files in
  // the message directory.
  std::string indexPath, textPath, tempIndexPath, tempTextPath;
  // The failures of every step on this base, from its lock to its replace: the four
  // files report to it, and so does each step that works on their names.
  IoStatus io;
  RecordFile index, text, tempIndex, tempText;
  // The base lock that holds the base, whose descriptors the base's files are read
  // and written through (none: not held).
  const BaseHolder* held = nullptr;

 private:
  FileSystem& fs_;
};

}  // namespace vendol
