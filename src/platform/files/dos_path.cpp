#include "platform/files/dos_path.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/files/case_blind.h"

namespace vendol {
namespace {

// A path whose query fails counts as missing: the directory listing decides then.
bool Exists(FileSystem& fs, const std::string& path) {
  FileInfo info;
  return fs.Stat(path, &info) && info.exists;
}

// The first entry of `entries` that is `name` but for case, in byte order; null when
// none is.
const std::string* FirstCaseBlindMatch(const std::vector<DirEntry>& entries, const std::string& name) {
  const std::string* first = nullptr;
  for (const DirEntry& entry : entries) {
    if (SameIgnoringCase(entry.name, name) && (first == nullptr || entry.name < *first)) first = &entry.name;
  }
  return first;
}

// The on-disk spelling of `name` inside `dir`: the exact name when it exists,
// else the first case-blind match in byte order, else the name as given.
std::string MatchComponent(FileSystem& fs, const std::string& dir, const std::string& name) {
  if (name == "." || name == ".." || Exists(fs, PathIn(dir, name))) return name;
  std::vector<DirEntry> entries;
  if (!fs.ListDirectory(dir.empty() ? "." : dir, &entries)) return name;
  const std::string* first = FirstCaseBlindMatch(entries, name);
  return first != nullptr ? *first : name;
}

std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '/') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

bool HasDrive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// The host directory of the path's drive; empty when none stands for it.
std::string DriveRoot(FileSystem& fs, const std::string& path) {
  std::string root;
  if (!fs.DriveDirectory(path[0], &root)) root.clear();
  return root;
}

// Replaces a drive prefix by its host directory and unifies the separators.
std::string UnixSpelling(FileSystem& fs, const std::string& dosPath) {
  std::string path = dosPath;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (HasDrive(path)) {
    const std::string root = DriveRoot(fs, path);
    path = (root.empty() ? std::string("/") : root) + "/" + path.substr(2);
  }
  return path;
}

// The directory a host path is taken from: the root for an absolute one, else the
// current directory; empty when that cannot be had.
std::string BaseOf(FileSystem& fs, const std::string& hostPath) {
  if (!hostPath.empty() && hostPath.front() == '/') return "/";
  std::string directory;
  return fs.CurrentDirectory(&directory) ? directory : "";
}

// The absolute path with "." and ".." resolved.
std::string Resolved(const std::string& absolutePath) {
  std::vector<std::string> kept;
  for (const std::string& part : SplitComponents(absolutePath)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string result;
  for (const std::string& part : kept) result += "/" + part;
  return result.empty() ? "/" : result;
}

}  // namespace

std::string PathIn(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string HostPath(FileSystem& fs, const std::string& dosPath) {
  const std::string path = UnixSpelling(fs, dosPath);
  if (path.empty()) return path;
  const bool absolute = path.front() == '/';
  const bool trailingSlash = path.back() == '/';
  std::string result = absolute ? "/" : "";
  for (const std::string& part : SplitComponents(path)) {
    result = PathIn(result, MatchComponent(fs, result, part));
  }
  if (trailingSlash && !result.empty() && result.back() != '/') result += '/';
  return result;
}

std::string FullPath(FileSystem& fs, const std::string& dosPath) {
  const std::string host = HostPath(fs, dosPath);
  const std::string base = BaseOf(fs, host);
  return Resolved(PathIn(base.empty() ? "/" : base, host));
}

IoResult AbsolutePath(FileSystem& fs, const std::string& dosPath, std::string* full) {
  const std::string host = HostPath(fs, dosPath);
  std::string base = "/";
  if (host.empty() || host.front() != '/') {
    if (const IoResult known = fs.CurrentDirectory(&base); !known) return known;
  }
  *full = Resolved(PathIn(base, host));
  return {};
}

std::string UnsetDriveVariable(FileSystem& fs, const std::string& dosPath) {
  return HasDrive(dosPath) && DriveRoot(fs, dosPath).empty() ? DriveVariable(dosPath[0]) : "";
}

DriveMapping DriveMappingOf(FileSystem& fs, const std::string& dosPath) {
  if (!HasDrive(dosPath)) return {};
  return {DriveVariable(dosPath[0]), DriveRoot(fs, dosPath)};
}

std::string DirectoryOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

std::string NameOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

std::string DriveVariable(char drive) {
  return std::string("VENDOL_DRIVE_") + static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
}

FileKind KindOf(FileSystem& fs, const std::string& path) {
  FileInfo info;
  if (!fs.Stat(HostPath(fs, path), &info) || !info.exists) return FileKind::Missing;
  return info.isRegular ? FileKind::Regular : FileKind::Other;
}

std::string ListedSpelling(FileSystem& fs, const std::string& path) {
  const std::string dir = DirectoryOf(path), name = NameOf(path);
  std::vector<DirEntry> entries;
  if (!fs.ListDirectory(dir, &entries)) return path;
  for (const DirEntry& entry : entries) {
    if (entry.name == name) return path;
  }
  const std::string* listed = FirstCaseBlindMatch(entries, name);
  return listed != nullptr ? PathIn(dir, *listed) : path;
}

}  // namespace vendol
