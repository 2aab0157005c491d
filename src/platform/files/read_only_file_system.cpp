/*
 * Answers a dry run by keeping two maps beside the list of planned steps. paths_ ties an open
 * descriptor to its name, so that a later write or cut can be told by path. moved_ follows names
 * through removes, renames and swaps, and WouldHold reads it back. The steps must arrive in the
 * order they would be carried out, since a rename looks up what the earlier ones left.
 */
#include "platform/files/read_only_file_system.h"

#include <cerrno>
#include <utility>

namespace vendol {
namespace {

constexpr char kNotHere[] = "not done in a dry run";

}  // namespace

IoResult ReadOnlyFileSystem::Open(const std::string& path, OpenKind kind, int* fd) {
  if (kind != OpenKind::ReadOnly && kind != OpenKind::ReadWrite) {  // every kind that makes a file
    Plan("create " + path);
    return IoResult::Failure("create", path, kNotHere);
  }
  if (kind == OpenKind::ReadWrite) Plan("open " + path + " for writing");
  const IoResult opened = inner().Open(path, OpenKind::ReadOnly, fd);
  if (opened) paths_[*fd] = path;
  return opened;
}

std::string ReadOnlyFileSystem::PathOf(int fd) const {
  const auto found = paths_.find(fd);
  return found == paths_.end() ? "descriptor " + std::to_string(fd) : found->second;
}

std::string ReadOnlyFileSystem::WouldHold(const std::string& path) const {
  const auto found = moved_.find(path);
  return found == moved_.end() ? path : found->second;
}

IoResult ReadOnlyFileSystem::WriteAt(int fd, const void*, size_t n, int64_t offset) {
  Plan("write " + std::to_string(n) + " bytes at " + std::to_string(offset) + " of " + PathOf(fd));
  return {};
}

IoResult ReadOnlyFileSystem::Truncate(int fd, int64_t length) {
  Plan("cut " + PathOf(fd) + " to " + std::to_string(length) + " bytes");
  return {};
}

IoResult ReadOnlyFileSystem::Close(int fd) {
  // The system hands descriptor numbers out again, so the name must not outlive the descriptor.
  paths_.erase(fd);
  return inner().Close(fd);
}

IoResult ReadOnlyFileSystem::Remove(const std::string& path) {
  FileInfo info;
  // Removing what is not there changes nothing, and is no step to tell of.
  if (inner().Stat(path, &info) && info.exists) Plan("remove " + path);
  // Marked even where nothing was found, so that WouldHold answers empty for it.
  moved_[path] = "";
  return {};
}

IoResult ReadOnlyFileSystem::Rename(const std::string& from, const std::string& to) {
  Plan("rename " + from + " to " + to);
  // Looked up before from is emptied. After T to G and then G to H, H holds T, while T and G are
  // empty.
  moved_[to] = WouldHold(from);
  moved_[from] = "";
  return {};
}

IoResult ReadOnlyFileSystem::CopyPermissions(int fd, const FileInfo&) {
  Plan("set the permissions of " + PathOf(fd));
  return {};
}

IoResult ReadOnlyFileSystem::LockDirectory(const std::string& dir, int*) {
  return IoResult::Failure("lock", dir, kNotHere);
}

IoResult ReadOnlyFileSystem::LockFile(int fd) { return IoResult::Failure("lock", PathOf(fd), kNotHere); }

IoResult ReadOnlyFileSystem::Exchange(const std::string& a, const std::string& b) {
  Plan("swap " + a + " with " + b);
  // Kept aside, as the next line overwrites the entry of a.
  const std::string atA = WouldHold(a);
  moved_[a] = WouldHold(b);
  moved_[b] = atA;
  return {};
}

IoResult ReadOnlyFileSystem::Preallocate(int fd, int64_t, int64_t) {
  // RecordFile::Preallocate hands a NotHere refusal back without noting it as a failure.
  return IoResult::System("allocate", PathOf(fd), EOPNOTSUPP, Refusal::NotHere);
}

IoResult ReadOnlyFileSystem::TakeLease(int fd, Lease*) { return IoResult::Failure("lease", PathOf(fd), kNotHere); }

}  // namespace vendol
