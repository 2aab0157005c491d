/*
 * Decides whether a replace record found on disk may be followed. One check judges the record's
 * name from the file information taken for it, the next holds that against the opened file's and
 * repeats the owner and mode tests on it, and the last looks at the paths the record holds. Each
 * refusal notes its cause in the IoStatus and gives false.
 */
#include "place/record_trust.h"

#include "platform/files/dos_path.h"
#include "support/text_helpers.h"

namespace vendol {
namespace {

bool Untrusted(IoStatus& io, const std::string& path, const std::string& why) {
  io.Note("trust", path, 0, (why + "; a record is followed only where this run's user wrote it and nobody else "
                             "could, so nothing it names was touched").c_str());
  return false;
}

// Directories are compared as strings, so another spelling of the same directory does not match.
bool OwnName(const std::string& directory, const std::string& path) {
  const std::string name = NameOf(path);
  return DirectoryOf(path) == directory && !name.empty() && name != "." && name != "..";
}

}  // namespace

namespace {

// A regular file of this run's user that nobody else may write.
bool OwnRecord(FileSystem& fs, IoStatus& io, const std::string& path, const FileInfo& info) {
  if (!info.isRegular) return Untrusted(io, path, "not a regular file");
  const uint32_t user = fs.RunUser();
  if (info.uid != user) {
    return Untrusted(io, path, "owned by user " + std::to_string(info.uid) + ", not by this run's user " +
                                   std::to_string(user));
  }
  // Octal 022 is the write bits of group and others: 0644 passes, 0664 leaves 020 and is refused.
  if ((info.mode & 022) != 0) {
    return Untrusted(io, path, "writable by others than its owner (mode " + OctalMode(info.mode) + ")");
  }
  return true;
}

}  // namespace

bool RecordNameTrusted(FileSystem& fs, IoStatus& io, const std::string& path, const FileInfo& named) {
  if (named.isSymlink) return Untrusted(io, path, "a symbolic link");
  return OwnRecord(fs, io, path, named);
}

bool RecordFileTrusted(FileSystem& fs, IoStatus& io, const std::string& path, const FileInfo& named,
                       const FileInfo& opened) {
  // The name can lead to another file between the look and the open, so the tests below use the
  // opened file's information.
  if (!SameFile(named, opened)) return Untrusted(io, path, "replaced while it was opened");
  return OwnRecord(fs, io, path, opened);
}

// One path outside the directory is enough to refuse, unless the caller found that the record
// names a base.
bool RecordNamesItsOwnFiles(IoStatus& io, const std::string& directory, const ReplaceRecord& record,
                            bool namesABase) {
  if (OwnName(directory, record.indexPath) && OwnName(directory, record.textPath)) return true;
  // A base whose names are links elsewhere is recorded as the files they lead to.
  if (namesABase) return true;
  return Untrusted(io, PathIn(directory, kReplaceRecordName),
                   "it names files outside its directory (" + record.indexPath + ", " + record.textPath + ")");
}

}  // namespace vendol
